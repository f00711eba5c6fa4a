// String functions shared by both modules: blank trimming and the locale comparisons.
#ifndef KPX_COMMON_TEXT_H_
#define KPX_COMMON_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kpx {

// A blank: the character codes 1 to 32 (space, tab, line breaks, the other control codes).
constexpr bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }
constexpr bool IsBlank(char16_t c) { return c >= 1 && c <= 32; }

// The text without its leading and trailing bytes of value 32 or less (space and every control
// byte); bytes inside the text are not touched.
std::string_view TrimBlanks(std::string_view text);

// Equality ignoring letter case under the user's default locale. For printable ASCII texts it is
// equality after folding A-Z onto a-z.
bool LocaleSameText(std::string_view a, std::string_view b);

// The same comparison with letter case counting.
bool LocaleSameStr(std::string_view a, std::string_view b);

// The number of code units before the NUL that ends `text`. Each unit is read only once the one
// before it is known not to be the NUL, so nothing past the text is touched.
std::size_t UnitsBeforeNul(const char16_t* text);

}  // namespace kpx

#endif  // KPX_COMMON_TEXT_H_
