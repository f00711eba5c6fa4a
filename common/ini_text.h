// A reader of the initialization-file format, as the Windows profile functions read it. The
// POSIX platform layer answers its INI questions with it; on Windows the system reads the file.
//
// What it does: section and key names match ignoring ASCII case; only the first section of a
// name counts; spaces and tabs around keys and values are trimmed; lines beginning with ";" are
// comments; lines without "=" are ignored; a value whose first and last characters are a
// matching pair of double or single quotes loses them; keys are listed in file order with
// duplicates kept; a lookup gives the first line with that key.
#ifndef KPX_COMMON_INI_TEXT_H_
#define KPX_COMMON_INI_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace kpx {

// The whole content of a file, or the empty text when it cannot be read.
std::string ReadIniFile(const std::string& path);

std::vector<std::string> IniSectionKeys(std::string_view ini_text, std::string_view section);
std::string IniValue(std::string_view ini_text, std::string_view section, std::string_view key,
                     const std::string& default_value);

}  // namespace kpx

#endif  // KPX_COMMON_INI_TEXT_H_
