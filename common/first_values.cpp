#include "common/first_values.h"

#include <cassert>
#include <cstddef>
#include <string>
#include <vector>

#include "common/name_key.h"
#include "common/text.h"

namespace kpx {
namespace {

// A name still looked for. A regular name is compared by its key with the regular names of the
// lines, and with the locale with the others; an irregular one with the locale throughout, as
// the list's lookup compares them.
struct Wanted {
  std::string_view name;
  std::string key;
  bool regular = false;
  bool found = false;
};

bool SameName(std::string_view line_name, bool line_regular, const Wanted& wanted) {
  if (wanted.regular && line_regular) return NameHasKey(line_name, wanted.key);
  return LocaleSameText(line_name, wanted.name);
}

// Gives the line's value to every name still looked for that the line's name equals; answers
// how many names it found.
std::size_t TakeLine(std::string_view line_name, std::string_view value,
                     std::vector<Wanted>& wanted, std::span<std::string_view> values) {
  const bool line_regular = IsRegularName(line_name);
  std::size_t found = 0;
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    if (wanted[k].found || !SameName(line_name, line_regular, wanted[k])) continue;
    wanted[k].found = true;
    values[k] = value;
    ++found;
  }
  return found;
}

}  // namespace

void FirstValuesOf(std::string_view text, std::span<const std::string_view> names,
                   std::span<std::string_view> values) {
  assert(values.size() == names.size());
  std::vector<Wanted> wanted(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    wanted[k].name = names[k];
    wanted[k].regular = NameKey(names[k], &wanted[k].key);
    values[k] = {};
  }

  // Reading ends at the first NUL, as it would in a NUL-terminated text.
  text = text.substr(0, text.find('\0'));
  std::size_t left = names.size();
  std::size_t pos = 0;
  while (pos < text.size() && left > 0) {
    // The line from `pos` up to its line end, and the first "=" in it.
    std::size_t end = pos;
    std::size_t eq = std::string_view::npos;
    for (; end < text.size(); ++end) {
      const char c = text[end];
      if (c == '\r' || c == '\n') break;
      if (c == '=' && eq == std::string_view::npos) eq = end;
    }
    // A line without "=" has no name and is never found.
    if (eq != std::string_view::npos) {
      left -=
          TakeLine(text.substr(pos, eq - pos), text.substr(eq + 1, end - eq - 1), wanted, values);
    }
    // One line end: CR, LF or CR LF. After LF a CR starts the next line end, so LF CR gives an
    // empty line between the two.
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

}  // namespace kpx
