// How the texts of the plug-in boundary travel inside JSON.
//
// 8-bit texts (tag texts, names, values, labels, messages) are JSON strings whose code points
// U+0001 to U+00FF each stand for the byte of the same value: a lossless Latin-1 view that keeps
// every byte of the ANSI code page visible. 16-bit texts are JSON strings read as Unicode and
// held as UTF-16 code units.
//
// The functions work on the UTF-8 form in which the JSON library holds its strings.
#ifndef KPX_HOST_JSON_TEXT_H_
#define KPX_HOST_JSON_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace kpx::host {

// The UTF-8 string whose code points are the bytes of `bytes`. NUL bytes are kept as U+0000.
std::string BytesToJsonText(std::string_view bytes);

// The bytes that a JSON string stands for; nullopt when it holds U+0000 or a code point above
// U+00FF (or is not UTF-8 at all).
std::optional<std::string> BytesFromJsonText(std::string_view utf8);

// The UTF-16 code units of a JSON string; nullopt when it holds U+0000 (or is not UTF-8).
std::optional<std::u16string> UnitsFromJsonText(std::string_view utf8);

// The UTF-8 form of 16-bit text. A lone surrogate, which no JSON string can carry through a
// conforming library, becomes U+FFFD and clears `*lossless` (when given).
std::string UnitsToJsonText(std::u16string_view units, bool* lossless = nullptr);

}  // namespace kpx::host

#endif  // KPX_HOST_JSON_TEXT_H_
