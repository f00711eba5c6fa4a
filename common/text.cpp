/*
 * Trims and measures text with plain scans, and leaves both comparisons to the platform layer,
 * where they differ only in the ignore_case flag.
 */
#include "common/text.h"

#include "common/platform.h"

namespace kpx {

std::string_view TrimBlanks(std::string_view text) {
  // Without the unsigned casts, bytes above 127 would be negative where char is signed, and be
  // trimmed as blanks.
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  // A view into the caller's bytes, empty when all are blank.
  return text.substr(begin, end - begin);
}

bool LocaleSameText(std::string_view a, std::string_view b) {
  return platform::LocaleEqual(a, b, /*ignore_case=*/true);
}

bool LocaleSameStr(std::string_view a, std::string_view b) {
  return platform::LocaleEqual(a, b, /*ignore_case=*/false);
}

std::size_t UnitsBeforeNul(const char16_t* text) {
  // Four units a step, each tested before the next is read.
  for (std::size_t n = 0;; n += 4) {
    // For "abcde" the second step has n = 4 and returns 4 + 1 = 5.
    if (text[n] == 0) return n;
    if (text[n + 1] == 0) return n + 1;
    if (text[n + 2] == 0) return n + 2;
    if (text[n + 3] == 0) return n + 3;
  }
}

}  // namespace kpx
