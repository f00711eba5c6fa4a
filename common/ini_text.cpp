#include "common/ini_text.h"

#include <cstddef>
#include <fstream>
#include <iterator>

namespace kpx {
namespace {

constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
constexpr char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// A value that begins and ends with the same double or single quote loses the pair.
std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// Hands each key line of the first section named `section` to `on_entry(key, value)`, in file
// order, key and value trimmed, until it answers false. Lines before the first section header
// belong to a section with the empty name.
template <typename OnEntry>
void ForEachEntry(std::string_view ini_text, std::string_view section, OnEntry on_entry) {
  section = TrimSpaces(section);
  bool in_section = section.empty();  // the lines before any header
  std::size_t pos = 0;
  while (pos < ini_text.size()) {
    std::size_t end = pos;
    while (end < ini_text.size() && !IsLineEnd(ini_text[end])) ++end;
    const std::string_view line = TrimSpaces(ini_text.substr(pos, end - pos));
    pos = end;
    while (pos < ini_text.size() && IsLineEnd(ini_text[pos])) ++pos;

    if (line.empty()) continue;
    // A section header: "[", the name, the last "]" of the line.
    const std::size_t close = line.find_last_of(']');
    if (line.front() == '[' && close != std::string_view::npos && close > 0) {
      if (in_section) return;  // only the first section of a name counts
      in_section = SameAsciiText(line.substr(1, close - 1), section);
      continue;
    }
    if (!in_section || line.front() == ';') continue;  // another section, or a comment
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;  // not a key line
    if (!on_entry(TrimSpaces(line.substr(0, equals)), TrimSpaces(line.substr(equals + 1)))) {
      return;
    }
  }
}

}  // namespace

std::string ReadIniFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> IniSectionKeys(std::string_view ini_text, std::string_view section) {
  std::vector<std::string> keys;
  ForEachEntry(ini_text, section, [&keys](std::string_view key, std::string_view) {
    // The system's key list is a run of NUL-ended names, so an empty name ends it early.
    if (key.empty()) return false;
    keys.emplace_back(key);
    return true;
  });
  return keys;
}

std::string IniValue(std::string_view ini_text, std::string_view section, std::string_view key,
                     const std::string& default_value) {
  key = TrimSpaces(key);
  std::string value = default_value;
  ForEachEntry(ini_text, section, [&](std::string_view line_key, std::string_view line_value) {
    if (!SameAsciiText(line_key, key)) return true;
    value = StripQuotes(line_value);
    return false;
  });
  return value;
}

}  // namespace kpx
