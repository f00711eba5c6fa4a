// The one narrow interface in front of the operating system, as the plug-ins see it.
//
// Everything that differs between Windows and POSIX lives behind these functions; there is one
// complete implementation per platform (platform_windows.cpp, platform_posix.cpp) and the build
// compiles exactly one of them. What only the host needs (command line, UTF-8 file names, safe
// rewrites, crash reports) is in platform_host.h, with its own pair of implementations in the
// library kpx_host_platform, so that the plug-ins do not carry it. No other file tests the
// platform.
//
// The plug-ins use it from their load notification, from AutoRegister and from hooks, all on the
// host's thread; the reference host and the tests use it too. Nothing here keeps state.
#ifndef KPX_COMMON_PLATFORM_H_
#define KPX_COMMON_PLATFORM_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kpx::platform {

// An opaque handle of a loaded module (shared library or executable); null when empty.
using ModuleHandle = void*;

// Full path of the running process's executable file (the host).
std::string ProcessExecutablePath();

// Full path of the module (shared library or executable) that contains this code. In a plug-in
// it is the plug-in's own file; in the host or a test, the executable.
std::string OwnModulePath();

// Loads a module by its bare file name, the way the host binding does: when the process's own
// executable has that name, the loader hands back the already-loaded executable with one more
// reference, never a second copy. Null on failure.
ModuleHandle LoadModuleByName(const std::string& file_name);

// Loads a module from a path (the host loading a plug-in; UTF-8, as the host's file names are).
// Null on failure; `error` then says why.
ModuleHandle LoadModuleFromPath(const std::string& path, std::string* error);

// Address of an exported name in a module, or null when the module does not export it.
void* FindExport(ModuleHandle module, const char* name);

// Gives back one reference to a module; the last one unloads it.
void FreeModule(ModuleHandle module);

// True while the module loaded from `path` (the same text as given to LoadModuleFromPath) is
// still mapped in the process. Takes no lasting reference.
bool IsModuleLoaded(const std::string& path);

// Puts standard input and output into binary mode, so that bytes pass unchanged and lines end
// in "\n" alone. For command-line programs, called once at the start of main.
void UseBinaryStandardStreams();

// Code-page conversion between 16-bit text and the 8-bit ANSI code page (Windows-1252).
// UTF-16 to 8-bit gives one byte per code unit; a unit the code page cannot hold becomes "?"
// (a surrogate pair gives two). The POSIX side maps exactly the Windows-1252 table; Windows
// itself may pick a best-fit byte for some characters instead of "?".
std::string UnicodeToAnsi(std::u16string_view text);
std::u16string AnsiToUnicode(std::string_view text);
// UnicodeToAnsi of a NUL-terminated text (null counts as empty), which is read up to its NUL;
// `*length` gets the number of code units before the NUL.
std::string NulTerminatedToAnsi(const char16_t* text, std::size_t* length);

// Locale comparison under the user's default locale: true when the two texts compare equal,
// ignoring letter case when `ignore_case` is set. For printable ASCII this is equality after
// folding A-Z onto a-z (or byte equality). The POSIX side folds the Windows-1252 letter pairs;
// Windows asks CompareStringA, which also equates some ligatures and ignores the soft hyphen.
bool LocaleEqual(std::string_view a, std::string_view b, bool ignore_case);

// Initialization files, as the system's profile reader sees them. `path` must be a full path.
// On POSIX only a regular file of at most 16 MiB is read; anything else (a folder, a pipe, a
// device, a file that cannot be opened) reads as an empty file.
// The keys of a section in file order (duplicates kept); empty for a missing file or section.
std::vector<std::string> IniSectionKeys(const std::string& path, const std::string& section);
// The value of the first line with that key, or `default_value` when there is none.
std::string IniValue(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& default_value);
// One key of a section and the value of the first line with that key.
struct IniEntry {
  std::string key;
  std::string value;
};
// IniSectionKeys with IniValue of each key, the file read once (on POSIX: parsed once).
std::vector<IniEntry> IniSectionEntries(const std::string& path, const std::string& section);

}  // namespace kpx::platform

#endif  // KPX_COMMON_PLATFORM_H_
