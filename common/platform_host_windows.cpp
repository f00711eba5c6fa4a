// Windows implementation of the host's part of the platform layer (platform_host.h). Kept apart
// from platform_windows.cpp so that the plug-ins, which never use it, do not carry it.
//
// - Command line and file names: UTF-8 texts in, wide-character system calls out.
// - File replacement for --write: an exclusive new file beside the target, flushed, moved over
//   it with write-through; Ctrl-C or closing the console during the write removes the new file.
//   The new file inherits the folder's access rules, as every new file there does; the target's
//   read-only attribute makes it refused before.
// - Standard output and error on a console or NUL: unbuffered, so that the C runtime writes each
//   call's bytes whole instead of its tail one byte at a time.
// - Crash report: an unhandled-exception filter (access violations and every other structured
//   exception nobody handles) and a SIGABRT handler (the C runtime's abort, which a plug-in's own
//   C++ runtime calls when an exception finds no handler; the modules share the C runtime's
//   signal table).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>
// winbase.h keeps a 16-bit era macro of this name; the platform layer has a function of it.
#undef FreeModule

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform_host.h"
#include "common/platform_windows_shared.h"

namespace kpx::platform {

// ---- Command line and file names ----

namespace {

using windows::Length;
using windows::ModuleFileName;
using windows::Utf8ToWide;

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = Length(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

// True when `name` matches the wildcard `pattern` ("*": any run, "?": any one character),
// ignoring the case of ASCII letters as the file system does. The system's own search also
// matches the short 8.3 names ("*.htm" finds "index.html"); this check keeps what the names
// themselves match, as a shell's expansion does. One pass with a single way back: to the
// last "*", which then takes one more character.
bool WildcardMatch(std::wstring_view pattern, std::wstring_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::wstring_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == L'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::wstring_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

// The files and folders that one argument with wildcards names, sorted; empty when none.
std::vector<std::string> Expand(const std::string& argument) {
  const std::wstring wide = Utf8ToWide(argument);
  const std::size_t cut = wide.find_last_of(L"\\/:");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : wide.substr(0, cut + 1);
  const std::wstring pattern = wide.substr(folder.size());
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {};
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if (name.front() == L'.' && pattern.front() != L'.') continue;
    if (WildcardMatch(pattern, name)) names.emplace_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  std::vector<std::string> paths;
  for (const std::wstring& name : names) paths.push_back(WideToUtf8(folder + name));
  return paths;
}

// The C runtime's own splitting of the wide command line into arguments (msvcrt exports it; it
// is what fills the argument vector of a wide-character main). No wildcard expansion here.
struct StartupInfo {
  int new_mode;
};
extern "C" __declspec(dllimport) int __cdecl __wgetmainargs(int* argc, wchar_t*** argv,
                                                            wchar_t*** env, int expand_wildcards,
                                                            StartupInfo* info);

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** arguments = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo info{0};
  std::vector<std::string> out;
  if (__wgetmainargs(&count, &arguments, &environment, 0, &info) < 0 || arguments == nullptr) {
    for (int i = 1; i < argc; ++i) out.push_back(WideToUtf8(Utf8ToWide(argv[i])));
    return out;
  }
  for (int i = 1; i < count; ++i) out.push_back(WideToUtf8(arguments[i]));
  return out;
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
  std::vector<std::string> out;
  for (const std::string& argument : arguments) {
    const std::size_t cut = argument.find_last_of("\\/:");
    const std::size_t last = cut == std::string::npos ? 0 : cut + 1;
    std::vector<std::string> matches;
    if (argument.find_first_of("*?", last) != std::string::npos) matches = Expand(argument);
    if (matches.empty()) {
      out.push_back(argument);
    } else {
      out.insert(out.end(), matches.begin(), matches.end());
    }
  }
  return out;
}

std::string EnvironmentValue(const char* name) {
  const wchar_t* value = _wgetenv(Utf8ToWide(name).c_str());
  return value == nullptr ? std::string() : WideToUtf8(value);
}

std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(Utf8ToWide(name));
}

std::string PathToUtf8(const std::filesystem::path& path) { return WideToUtf8(path.native()); }

std::filesystem::path ProcessExecutableFile() {
  return std::filesystem::path(ModuleFileName<wchar_t>(nullptr));
}

// ---- File replacement ----

namespace {

// The new file that an interruption removes, or empty.
wchar_t g_new_file[32768];
std::atomic<bool> g_new_file_exists{false};

BOOL WINAPI OnConsoleEvent(DWORD) {
  if (g_new_file_exists.exchange(false)) DeleteFileW(g_new_file);
  return FALSE;  // the default handling then ends the process
}

std::string SystemError(const std::string& what) {
  return what + " (error " + std::to_string(GetLastError()) + ")";
}

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// The new file for the length of one replacement; removed unless the move took it.
class NewFile {
 public:
  explicit NewFile(std::wstring path) : path_(std::move(path)) {
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
    handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    error_ = GetLastError();
    if (handle_ != INVALID_HANDLE_VALUE && path_.size() < sizeof g_new_file / sizeof(wchar_t)) {
      path_.copy(g_new_file, path_.size());
      g_new_file[path_.size()] = L'\0';
      g_new_file_exists = true;
    }
    exists_ = handle_ != INVALID_HANDLE_VALUE;
  }
  ~NewFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (exists_) DeleteFileW(path_.c_str());
    g_new_file_exists = false;
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool exists() const { return exists_; }
  DWORD error() const { return error_; }
  HANDLE handle() const { return handle_; }
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }
  bool MoveOver(const std::filesystem::path& target) {
    if (!MoveFileExW(path_.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return false;
    }
    exists_ = false;
    g_new_file_exists = false;
    return true;
  }

 private:
  std::wstring path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD error_ = 0;
  bool exists_ = false;
};

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), piece, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::wstring NewFileName(const std::filesystem::path& target) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  wchar_t hex[17];
  swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(random()));
  return (target.parent_path() /
          (L"." + target.filename().wstring() + L".kpxhost-" + hex + L".tmp"))
      .wstring();
}

}  // namespace

std::optional<FileState> StateOfFile(const std::filesystem::path& path) {
  const ScopedHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  FileState state;
  state.device = info.dwVolumeSerialNumber;
  state.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  state.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  state.modified =
      static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
  state.links = info.nNumberOfLinks;
  state.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                  GetFileType(file.get()) == FILE_TYPE_DISK;
  state.read_only = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return state;
}

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           const FileState& expected, std::string* error) {
  std::unique_ptr<NewFile> file;
  for (int attempt = 0; attempt < 100; ++attempt) {
    file = std::make_unique<NewFile>(NewFileName(target));
    if (file->exists() || file->error() != ERROR_FILE_EXISTS) break;
  }
  if (!file->exists()) {
    *error = SystemError("cannot create a new file in its folder");
    return false;
  }
  if (!WriteAll(file->handle(), bytes) || !FlushFileBuffers(file->handle()) || !file->Close()) {
    *error = SystemError("writing the new file failed");
    return false;
  }
  const std::optional<FileState> now = StateOfFile(target);
  if (!now || !now->SameAs(expected)) {
    *error = "changed on disk while the new contents were written; not replaced";
    return false;
  }
  if (!file->MoveOver(target)) {
    *error = SystemError("cannot move the new file over it");
    return false;
  }
  return true;
}

// ---- Memory ----

// Private memory has no request that provides its pages before they are written: they come as
// they are written.
void PopulateForWriting(void* /*begin*/, std::size_t /*size*/) {}

// ---- Standard output and error ----

void WriteStandardStreamsWhole() {
  for (FILE* stream : {stdout, stderr}) {
    if (_isatty(_fileno(stream))) setvbuf(stream, nullptr, _IONBF, 0);
  }
}

// ---- Crash report ----

namespace {

std::atomic<const char*> g_note{nullptr};
UINT g_exit_status = 1;

// Writes the note and ends the process; false when no note is set.
bool ReportAndEnd() {
  const char* note = g_note.load();
  if (note == nullptr) return false;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), note, static_cast<DWORD>(std::strlen(note)), &written,
            nullptr);
  TerminateProcess(GetCurrentProcess(), g_exit_status);
  return true;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
  return ReportAndEnd() ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal_number) {
  if (ReportAndEnd()) return;
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void InstallCrashReport(int exit_status) {
  g_exit_status = static_cast<UINT>(exit_status);
  SetUnhandledExceptionFilter(&OnUnhandledException);
  std::signal(SIGABRT, &OnAbort);
}

// The host calls hooks from one thread, and the handler runs on that thread: a plain load and a
// release store, not an exchange, whose locked instruction costs more than many a short hook call.
const char* SetCrashNote(const char* note) {
  const char* previous = g_note.load(std::memory_order_relaxed);
  g_note.store(note, std::memory_order_release);
  return previous;
}

}  // namespace kpx::platform
