// A reader of the initialization-file format, as the Windows profile functions read it. The
// POSIX platform layer answers its INI questions with it; on Windows the system reads the file.
//
// What it does: section and key names match ignoring ASCII case; only the first section of a
// name counts; spaces and tabs around keys and values are trimmed; lines beginning with ";" are
// comments; lines without "=" are ignored; a value whose first and last characters are a
// matching pair of double or single quotes loses them; keys are listed in file order with
// duplicates kept; a lookup gives the first line with that key. The key list ends early at a
// line with an empty key, as the system's list of NUL-ended names does. A missing file or
// section reads as empty; nothing is reported.
#ifndef KPX_COMMON_INI_TEXT_H_
#define KPX_COMMON_INI_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace kpx {

// The whole content of a file, or the empty text when it cannot be read.
std::string ReadIniFile(const std::string& path);

// The keys of `section` in `ini_text`, in file order, duplicates kept.
std::vector<std::string> IniSectionKeys(std::string_view ini_text, std::string_view section);
// The value of the first line of `section` with `key`, or `default_value` when there is none.
std::string IniValue(std::string_view ini_text, std::string_view section, std::string_view key,
                     const std::string& default_value);

}  // namespace kpx

#endif  // KPX_COMMON_INI_TEXT_H_
