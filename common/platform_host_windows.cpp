// Windows implementation of the host's part of the platform layer (platform.h: command line,
// file names): UTF-8 texts in, wide-character system calls out. Kept apart from
// platform_windows.cpp so that the plug-ins, which never use it, do not carry it.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// winbase.h keeps a 16-bit era macro of this name; the platform layer has a function of it.
#undef FreeModule

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"

namespace kpx::platform {
namespace {

int Length(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int length = Length(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), n);
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = Length(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), n, nullptr, nullptr);
  return out;
}

// The wide file name of a loaded module (null: the process's executable), as ModuleFileName.
std::wstring WideModuleFileName(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return std::wstring();
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return std::wstring();
    path.resize(path.size() * 2);
  }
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
  return std::filesystem::path(WideModuleFileName(nullptr));
}

}  // namespace kpx::platform
