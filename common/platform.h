// The one narrow interface in front of the operating system.
//
// Everything that differs between Windows and POSIX lives behind these functions; there is one
// complete implementation per platform (platform_windows.cpp, platform_posix.cpp) and the build
// compiles exactly one of them; the host's part at the end has its own pair
// (platform_host_windows.cpp, platform_host_posix.cpp, library kpx_host_platform), so that the
// plug-ins do not carry it. No other file tests the platform.
//
// The plug-ins use it from their load notification, from AutoRegister and from hooks, all on the
// host's thread; the reference host and the tests use it too. Nothing here keeps state.
#ifndef KPX_COMMON_PLATFORM_H_
#define KPX_COMMON_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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

// ---- Files that the host rewrites ----
// What tells one state of a file from another: which file it is, how long and when it last
// changed, and what may be done with it.
struct FileState {
  std::uint64_t device = 0;  // POSIX: device and inode; Windows: volume serial and file index
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // the last modification, in the system's finest unit
  std::uint64_t links = 0;    // names (hard links) the file has
  bool regular = false;       // a regular file: no folder, pipe, device or socket
  bool read_only = false;     // POSIX: no write permission for anyone, or not for this process;
                              // Windows: the read-only attribute
  // The same file, unchanged since: identity, size and modification time.
  bool SameAs(const FileState& other) const {
    return device == other.device && file == other.file && size == other.size &&
           modified == other.modified;
  }
};
// The state of the file at `path`, symbolic links followed; nullopt when there is none.
std::optional<FileState> StateOfFile(const std::filesystem::path& path);

// Replaces the contents of the regular file `target` (no symbolic link) by `bytes` so that a
// reader sees all of the old bytes or all of the new ones, even across a crash: a new file in
// the same folder is created exclusively with the target's permissions (never wider), given the
// target's owner and group where the process may (POSIX), written and synced; then, if the
// target is still in state `expected`, it is renamed over the target and the folder is synced.
// An interruption while the new file exists (POSIX: SIGINT, SIGTERM, SIGHUP; Windows: Ctrl-C,
// Ctrl-Break, closing the console) removes it before the process ends. False with `error` set
// when a step fails or the target changed; the target is then unchanged and no new file is left.
bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           const FileState& expected, std::string* error);

// ---- Crash reports of the host ----
// After InstallCrashReport, a fatal fault of the process (POSIX: SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT; Windows: an unhandled exception or an abort) that happens while a crash note is set
// writes that note to standard error and ends the process with `exit_status`. Without a note
// the fault takes its ordinary course. The host sets the note, one line naming the plug-in,
// around every call into a module. Installing twice changes nothing.
void InstallCrashReport(int exit_status);
// Sets the crash note: a NUL-terminated line that stays valid while it is set, or null for none.
// Answers the note it replaces.
const char* SetCrashNote(const char* note);

// ---- The reference host's command line and file names ----
// kpxhost keeps every argument and every file name as UTF-8 text on both platforms (POSIX: the
// bytes as the system gives them, which are UTF-8 on any current system), so that each line it
// writes is in one encoding. These functions convert at the system's edge; the plug-ins, which
// live in the 8-bit code page, do not use them (they are in the library kpx_host_platform).

// The arguments of main() after the program name, as UTF-8. Windows: taken from the process's
// wide-character command line, which holds every character, not from `argv`, which the C
// runtime has converted to the code page.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// File arguments as a shell hands them over: an argument whose last component holds "*" or "?"
// stands for the matching files and folders (in file-name order; names beginning with "." only
// when the pattern does), and stays as it is when nothing matches, so that reading it reports
// the missing file. POSIX: the shell has done this already, and the arguments stay as they are.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments);

// The value of an environment variable as UTF-8; empty when it is not set.
std::string EnvironmentValue(const char* name);

// A path for the file system functions from a UTF-8 file name, and the UTF-8 text of a path.
// Windows: through the wide-character name, so that any file name opens.
std::filesystem::path PathFromUtf8(const std::string& name);
std::string PathToUtf8(const std::filesystem::path& path);

// Full path of the running process's executable file, for the host's own file names (UTF-8).
std::filesystem::path ProcessExecutableFile();

}  // namespace kpx::platform

#endif  // KPX_COMMON_PLATFORM_H_
