// Character references in attribute values, decoded as a browser decodes them.
//
// A browser reads `type="text&#47;javascript"` as text/javascript, so the values that decide how
// the host presents a SCRIPT element (its "type" and "runat") are compared after decoding. The
// rules are HTML's for attribute values:
// - "&#" and decimal digits, "&#x" (or "&#X") and hexadecimal digits, the ";" optional: the code
//   point, except that 0, surrogates and values above U+10FFFF give U+FFFD and 0x80 to 0x9F are
//   read as the Windows-1252 bytes of that value; "&#" without digits stays as written.
// - "&" and a name: the longest name of the table that follows. A name without its ";" (the few
//   that HTML accepts so: amp, lt, gt, quot and their capitals) stays as written when "=" or a
//   letter or digit follows it.
// The named references are the subset whose characters are ASCII (54 of HTML's 2,231 names,
// such as &sol; &period; &amp; &Tab;). Every name left out stands for non-ASCII characters,
// which no MIME type, language name or "server" holds, so a value decides the same with the
// subset as with the whole table; those names stay as written.
#ifndef KPX_HOST_CHAR_REFS_H_
#define KPX_HOST_CHAR_REFS_H_

#include <string>
#include <string_view>

namespace kpx::host {

// `value` (an attribute value as written, without its quotes) with its character references
// decoded. Linear in the length of the value.
std::u16string DecodeAttributeValue(std::u16string_view value);

}  // namespace kpx::host

#endif  // KPX_HOST_CHAR_REFS_H_
