#include "common/ini_text.h"

#include <fstream>
#include <iterator>

namespace kpx {

// Placeholder until the INI reader lands: every file reads as empty.
std::string ReadIniFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> IniSectionKeys(std::string_view, std::string_view) { return {}; }

std::string IniValue(std::string_view, std::string_view, std::string_view,
                     const std::string& default_value) {
  return default_value;
}

}  // namespace kpx
