// A byte text as a test's trace shows it: printable ASCII as it is, every other byte as \xHH.
#pragma once

#include <string>
#include <string_view>

namespace kpx {

inline std::string EscapedBytes(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace kpx
