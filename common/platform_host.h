// The host's part of the platform interface: everything in platform.h, and what only the
// reference host needs of the operating system (rewriting files safely, crash reports, the
// command line and UTF-8 file names). One implementation per platform, platform_host_windows.cpp
// and platform_host_posix.cpp, in the library kpx_host_platform; the plug-ins never link it.
#ifndef KPX_COMMON_PLATFORM_HOST_H_
#define KPX_COMMON_PLATFORM_HOST_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"

namespace kpx::platform {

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

// ---- Memory ----

// Asks the system to provide the pages that lie wholly inside [begin, begin + size) now, ready
// for writing, in one request instead of one fault per page as each is first written: for the
// part of a large buffer that is about to be filled. The contents of the memory do not change.
// Only a hint: where the system has no such request (Windows, Linux before 5.14) or refuses it,
// the pages come as they are written, as before.
void PopulateForWriting(void* begin, std::size_t size);

// ---- Standard output and error ----

// Makes each write to standard output or standard error reach the system in one piece, for the
// host's large outputs. Windows: the C runtime keeps no buffer for a stream on a character device
// (a console, or NUL) and writes whatever a call leaves beyond its last whole 4 KiB one byte per
// system call; such a stream is made unbuffered, which hands each call's bytes over whole. Files
// and pipes keep their buffers. POSIX: the C library writes whole already; nothing changes.
// Called once at the start of main, before anything is written.
void WriteStandardStreamsWhole();

// ---- Crash reports of the host ----
// After InstallCrashReport, a fatal fault of the process (POSIX: SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT; Windows: an unhandled exception or an abort) that happens while a crash note is set
// writes that note to standard error and ends the process with `exit_status`. Without a note
// the fault takes its ordinary course. The host sets the note, one line naming the plug-in,
// around every call into a module. Installing twice changes nothing.
void InstallCrashReport(int exit_status);
// Sets the crash note: a NUL-terminated line that stays valid while it is set, or null for none.
// Answers the note it replaces. Called from the one thread that calls the modules.
const char* SetCrashNote(const char* note);

// ---- The reference host's command line and file names ----
// kpxhost keeps every argument and every file name as UTF-8 text on both platforms (POSIX: the
// bytes as the system gives them, which are UTF-8 on any current system), so that each line it
// writes is in one encoding. These functions convert at the system's edge; the plug-ins, which
// live in the 8-bit code page, do not use them.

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

#endif  // KPX_COMMON_PLATFORM_HOST_H_
