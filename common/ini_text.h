// A reader of the initialization-file format, as the Windows profile functions read it. The
// POSIX platform layer answers its INI questions with it; on Windows the system reads the file.
//
// What it does: section and key names match ignoring ASCII case; only the first section of a
// name counts; spaces and tabs around keys and values are trimmed; lines beginning with ";" are
// comments; lines without "=" are ignored; a value whose first and last characters are a
// matching pair of double or single quotes loses them; keys are listed in file order with
// duplicates kept; a lookup gives the first line with that key. The key list ends early at a
// line with an empty key, as the system's list of NUL-ended names does. A missing file or
// section reads as empty; nothing is reported. A file that opens with a UTF-8 or UTF-16
// byte-order mark is read as that encoding and seen in the ANSI code page, as the system does.
#ifndef KPX_COMMON_INI_TEXT_H_
#define KPX_COMMON_INI_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"

namespace kpx {

// Files larger than this are not read at all: an initialization file of that size is no such
// file, and reading it would cost the host's memory for nothing.
inline constexpr std::size_t kIniFileMaxBytes = 16 * 1024 * 1024;

// The text of a file's bytes as the reader sees it: without a UTF-8 byte-order mark and with
// the UTF-8 after it converted to the ANSI code page, or converted from UTF-16 (little- or
// big-endian) when a UTF-16 mark opens it; other bytes unchanged.
std::string IniTextFromBytes(std::string bytes);

// Every key of `section` in file order, duplicates kept, each with the value of the first line
// that has its key: IniSectionKeys and IniValue of each key, in one pass over the text.
std::vector<platform::IniEntry> IniSectionEntries(std::string_view ini_text,
                                                  std::string_view section);

// The keys of `section` in `ini_text`, in file order, duplicates kept.
std::vector<std::string> IniSectionKeys(std::string_view ini_text, std::string_view section);
// The value of the first line of `section` with `key`, or `default_value` when there is none.
std::string IniValue(std::string_view ini_text, std::string_view section, std::string_view key,
                     const std::string& default_value);

}  // namespace kpx

#endif  // KPX_COMMON_INI_TEXT_H_
