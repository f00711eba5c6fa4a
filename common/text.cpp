#include "common/text.h"

#include "common/platform.h"

namespace kpx {

std::string_view TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(begin, end - begin);
}

bool LocaleSameText(std::string_view a, std::string_view b) {
  return platform::LocaleEqual(a, b, /*ignore_case=*/true);
}

bool LocaleSameStr(std::string_view a, std::string_view b) {
  return platform::LocaleEqual(a, b, /*ignore_case=*/false);
}

}  // namespace kpx
