// Generated page bytes for the differential tests of the document reader: texts drawn from pieces
// full of what the fast paths must get right (line ends of the three kinds, NULs, characters of
// two to four bytes, bytes that break UTF-8), and each text in every encoding that a page can be
// read in.
#ifndef KPX_TESTS_HOST_GENERATED_BYTES_H_
#define KPX_TESTS_HOST_GENERATED_BYTES_H_

#include <random>
#include <string>
#include <vector>

#include "host/encoding.h"

namespace kpx::host::generated {

// Pieces of input, each drawn as a whole: plain ASCII, line ends of the three kinds, NUL,
// characters of two, three and four bytes, and bytes that break UTF-8 in the ways that matter.
inline const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> pieces = {
      "a",
      "function f(x) { return x; }",
      "\t",
      " ",
      "\n",
      "\r",
      "\r\n",
      "\n\r",
      std::string(1, '\0'),
      "\xC3\xA9",          // e acute
      "\xE2\x82\xAC",      // euro sign
      "\xEF\xBF\xBD",      // a real U+FFFD
      "\xF0\x9F\x98\x80",  // outside the BMP: a surrogate pair
      "\xF4\x8F\xBF\xBF",  // U+10FFFF
      "\x80",              // a lone continuation byte
      "\xBF\x80",
      "\xC3",              // a two-byte sequence cut short
      "\xE2\x82",          // a three-byte sequence cut short
      "\xF0\x9F\x98",      // a four-byte sequence cut short
      "\xC0\xAF",          // overlong
      "\xE0\x80\x80",      // overlong
      "\xED\xA0\x80",      // an encoded surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5",
      "\xFF",
      "\xFE",
  };
  return pieces;
}

// A text of about `size` bytes. With `valid_only` the pieces that break UTF-8 are left out; with
// `ascii_lines` most pieces are plain ASCII lines, the shape that the fast paths favour.
inline std::string Generate(std::mt19937_64& random, std::size_t size, bool valid_only,
                            bool ascii_lines) {
  const std::vector<std::string>& pieces = Pieces();
  constexpr std::size_t kValidPieces = 14;  // the pieces before the first that breaks UTF-8
  std::string out;
  while (out.size() < size) {
    if (ascii_lines && random() % 8 != 0) {
      out += random() % 3 == 0 ? "\t\tvar x = 1;\n" : "if (a) { b(); }\n";
      continue;
    }
    const std::size_t count = valid_only ? kValidPieces : pieces.size();
    out += pieces[random() % count];
  }
  return out;
}

// The inputs of one round: the text as it is, behind each byte-order mark, and as UTF-16.
inline std::vector<std::string> Variants(const std::string& text) {
  std::vector<std::string> out = {text, "\xEF\xBB\xBF" + text, "\xFF\xFE" + text,
                                  "\xFE\xFF" + text};
  for (const bool big_endian : {false, true}) {
    std::string utf16 = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : Utf8ToUtf16(text)) {
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      utf16 += big_endian ? high : low;
      utf16 += big_endian ? low : high;
    }
    out.push_back(utf16);
    out.push_back(utf16 + "x");  // an odd last byte
  }
  return out;
}

}  // namespace kpx::host::generated

#endif  // KPX_TESTS_HOST_GENERATED_BYTES_H_
