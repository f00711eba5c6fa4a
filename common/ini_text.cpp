#include "common/ini_text.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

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

std::string AsciiFolded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldAscii(c);
  return folded;
}

// UTF-16 code units of `bytes`, two bytes each in the given order; an odd last byte is dropped.
std::u16string Utf16Units(std::string_view bytes, bool big_endian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
  }
  return units;
}

// UTF-16 code units of UTF-8 `bytes`. A byte that starts no well-formed sequence becomes
// U+FFFD, which no ANSI byte stands for.
std::u16string Utf8Units(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int trail = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    std::uint32_t code = trail <= 0 ? lead : lead & (0x3Fu >> trail);
    bool ok = trail >= 0 && lead < 0xF5 && i + static_cast<std::size_t>(trail) < bytes.size();
    for (int k = 1; ok && k <= trail; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      ok = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3Fu);
    }
    const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (ok && (code < least[trail] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
      ok = false;
    }
    if (!ok) {
      units.push_back(u'\xFFFD');
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
    i += static_cast<std::size_t>(trail) + 1;
  }
  return units;
}

}  // namespace

std::string IniTextFromBytes(std::string bytes) {
  const std::string_view view(bytes);
  if (view.starts_with("\xEF\xBB\xBF")) return platform::UnicodeToAnsi(Utf8Units(view.substr(3)));
  if (view.starts_with("\xFF\xFE"))
    return platform::UnicodeToAnsi(Utf16Units(view.substr(2), false));
  if (view.starts_with("\xFE\xFF"))
    return platform::UnicodeToAnsi(Utf16Units(view.substr(2), true));
  return bytes;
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

std::vector<platform::IniEntry> IniSectionEntries(std::string_view ini_text,
                                                  std::string_view section) {
  std::vector<platform::IniEntry> entries;
  // The value of the first line of each key, by its folded name.
  std::unordered_map<std::string, std::string> first_values;
  bool listing = true;  // until an empty key ends the list
  ForEachEntry(ini_text, section, [&](std::string_view key, std::string_view value) {
    if (key.empty()) listing = false;
    if (listing) entries.push_back({std::string(key), std::string()});
    first_values.try_emplace(AsciiFolded(key), StripQuotes(value));
    return true;
  });
  for (platform::IniEntry& entry : entries) entry.value = first_values[AsciiFolded(entry.key)];
  return entries;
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
