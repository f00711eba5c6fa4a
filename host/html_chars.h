// Character classes of HTML's tokenizer over 16-bit units, shared by the page reader's stages.
#ifndef KPX_HOST_HTML_CHARS_H_
#define KPX_HOST_HTML_CHARS_H_

#include <string_view>

namespace kpx::host {

constexpr bool IsAsciiAlpha(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char32_t AsciiLower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// The blanks of HTML's tokenizer: tab, line feed, form feed, carriage return, space.
constexpr bool IsHtmlSpace(char32_t c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

constexpr bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

constexpr std::u16string_view TrimHtmlSpace(std::u16string_view text) {
  while (!text.empty() && IsHtmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsHtmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace kpx::host

#endif  // KPX_HOST_HTML_CHARS_H_
