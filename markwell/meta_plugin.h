// MetaAttributeHook: keeps a META element consistent when one of its attributes is edited, and
// IntFromText, the integer reading its refresh rule relies on.
#ifndef KPX_MARKWELL_META_PLUGIN_H_
#define KPX_MARKWELL_META_PLUGIN_H_

#include <cstdint>
#include <string_view>

#include "common/host_contract.h"

namespace kpx {

// Reads a signed 32-bit integer from `text`, or answers `default_value` when the text does not
// hold exactly one. After leading spaces (byte 32 only) the text is one of: an optional "-" or
// "+" and decimal digits within the 32-bit range; "$", "x", "X", "0x" or "0X" and hexadecimal
// digits with at most eight significant ones, whose 32 bits read as a signed number. A sign
// never combines with a hexadecimal prefix, and nothing may follow the digits.
int32_t IntFromText(std::string_view text, int32_t default_value);

// The attribute hook registered for the META attributes "http-equiv", "name", "content" and
// "url". Stores the module's constant empty text through `reply` first, applies the edit of
// `attribute_name` to `new_value` (null pointers count as empty texts), folds the url of a
// refresh instruction into its content and rewrites `tag_text_buffer` with the normalised tag
// text, unless that would not fit in KPX_HOST_BUFFER_CAPACITY bytes, in which case the buffer
// keeps its text. Always answers true. REQUIRES: `tag_text_buffer` and `reply` are not null.
KpxBool KPX_CALL MetaAttributeHook(const char* attribute_name, const char* new_value,
                                   char* tag_text_buffer, const char** reply);

}  // namespace kpx

#endif  // KPX_MARKWELL_META_PLUGIN_H_
