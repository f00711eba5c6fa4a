// Helpers that both Windows implementation files of the platform layer use: the plug-ins' part
// (platform_windows.cpp) and the host's part (platform_host_windows.cpp). Only those two files
// include it; it needs <windows.h> before it.
#ifndef KPX_COMMON_PLATFORM_WINDOWS_SHARED_H_
#define KPX_COMMON_PLATFORM_WINDOWS_SHARED_H_

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

namespace kpx::platform::windows {

// A text length as the system's conversion functions take it.
inline int Length(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

// UTF-8 text as the system's wide characters; empty when it is empty or does not convert.
inline std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int length = Length(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), n);
  return out;
}

inline DWORD ModuleFileNameInto(HMODULE module, char* buffer, DWORD size) {
  return GetModuleFileNameA(module, buffer, size);
}
inline DWORD ModuleFileNameInto(HMODULE module, wchar_t* buffer, DWORD size) {
  return GetModuleFileNameW(module, buffer, size);
}

// The file name of a loaded module (null: the process's executable), in the code page (char)
// or in wide characters (wchar_t), taken whole however long it is: the buffer grows until the
// name fits. The empty text when the system cannot tell.
template <typename Char>
std::basic_string<Char> ModuleFileName(HMODULE module) {
  std::basic_string<Char> path(MAX_PATH, Char{});
  for (;;) {
    const DWORD n = ModuleFileNameInto(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A name that fills the whole buffer may have been cut; try again with more room.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace kpx::platform::windows

#endif  // KPX_COMMON_PLATFORM_WINDOWS_SHARED_H_
