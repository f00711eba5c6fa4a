// MetaAttributeHook: keeps a META element consistent when one of its attributes is edited, and
// IntFromText, the integer reading its refresh rule relies on.
#ifndef KPX_MARKWELL_META_PLUGIN_H_
#define KPX_MARKWELL_META_PLUGIN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/host_contract.h"

namespace kpx {

// Reads a signed 32-bit integer from `text`, or answers `default_value` when the text does not
// hold exactly one. After leading spaces (byte 32 only) the text is one of: an optional "-" or
// "+" and decimal digits within the 32-bit range; "$", "x", "X", "0x" or "0X" and hexadecimal
// digits with at most eight significant ones, whose 32 bits read as a signed number. A sign
// never combines with a hexadecimal prefix, and nothing may follow the digits.
int32_t IntFromText(std::string_view text, int32_t default_value);

// The tag text that the META hook leaves in the host buffer: `tag_text` read as a TTag, the
// attribute `attribute_name` set to `new_value`, the url of a refresh instruction folded into its
// content, and the tag assembled again. Sets `edited` to that text and answers true when it is
// shorter than `limit` bytes; answers false otherwise (`edited` then holds no meaning). Reads
// the tag with a CompactTag, in memory that grows with the tag's distinct names rather than its
// attributes, and with no result longer than `limit`.
bool EditMetaTag(std::string_view tag_text, std::string_view attribute_name,
                 std::string_view new_value, std::size_t limit, std::string* edited);

// EditMetaTag's plain reference form, on the attribute list of a TTag: the same answers, with
// the whole edited text in `edited` whatever its length. EditMetaTag falls back on it for names
// that only the locale compares.
bool EditMetaTagPlain(std::string_view tag_text, std::string_view attribute_name,
                      std::string_view new_value, std::size_t limit, std::string* edited);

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
