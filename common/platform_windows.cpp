// Windows implementation of the platform layer: kernel32 answers every question.
//
// 16-bit texts are handed to the system as its UTF-16 strings; char16_t and WCHAR have the same
// size and representation on Windows, so the casts below only change the pointer's type.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// winbase.h keeps a 16-bit era macro of this name; the platform layer's function takes it.
#undef FreeModule

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

#include "common/platform.h"
#include "common/platform_windows_shared.h"
#include "common/text.h"

namespace kpx::platform {
namespace {

using windows::Length;
using windows::ModuleFileName;
using windows::Utf8ToWide;

static_assert(sizeof(WCHAR) == sizeof(char16_t), "WCHAR is a UTF-16 code unit");

// A byte of this module; the loader names the module that holds it.
const char kOwnModuleMarker = 0;

// First sizes of the profile reader's key list and value buffers, in bytes, the terminating
// NULs included; both grow until the answer fits.
constexpr DWORD kIniKeyListBytes = 16384;
constexpr DWORD kIniValueBytes = 2048;
// Beyond this a buffer does not grow: no initialization file has such a key list.
constexpr std::size_t kIniMaxBytes = 64 * 1024 * 1024;

// A profile reader's answer into a buffer that grows until it fits. The reader cuts an answer
// that does not fit and then reports the buffer's size less `cut_mark` (2 for a key list, whose
// last name and the list both end in NUL; 1 for a value).
template <typename Read>
std::string ProfileAnswer(DWORD first_size, DWORD cut_mark, Read read) {
  std::string buffer(first_size, '\0');
  for (;;) {
    const DWORD n = read(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n + cut_mark != buffer.size() || buffer.size() >= kIniMaxBytes) {
      buffer.resize(std::min<std::size_t>(n, buffer.size()));
      return buffer;
    }
    buffer.assign(buffer.size() * 2, '\0');
  }
}

// The system's text for an error code, without its line break, or the code itself. Some texts
// hold inserts ("%1" and on) for the name of what failed; each is filled with `name`.
std::string ErrorText(DWORD code, const std::string& name) {
  std::array<char, 1024> buffer{};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  while (n > 0 && (buffer[n - 1] == '\r' || buffer[n - 1] == '\n' || buffer[n - 1] == ' ')) --n;
  std::string text = "error " + std::to_string(code);
  if (n == 0) return text;
  text += ": ";
  for (DWORD i = 0; i < n; ++i) {
    if (buffer[i] == '%' && i + 1 < n && buffer[i + 1] >= '1' && buffer[i + 1] <= '9') {
      text += name;
      while (i + 1 < n && buffer[i + 1] >= '0' && buffer[i + 1] <= '9') ++i;
    } else {
      text += buffer[i];
    }
  }
  return text;
}

// A relative path or bare name would go through the loader's search order (the executable's
// folder, the system folders); a caller that names a file means that file, so it is made
// absolute first. The path as given when the system cannot.
std::wstring FullPath(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return path;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);  // n is the room needed, the NUL included
  }
}

HMODULE AsHmodule(ModuleHandle module) { return static_cast<HMODULE>(module); }

}  // namespace

std::string ProcessExecutablePath() { return ModuleFileName<char>(nullptr); }

std::string OwnModulePath() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          &kOwnModuleMarker, &self)) {
    return std::string();
  }
  return ModuleFileName<char>(self);
}

ModuleHandle LoadModuleByName(const std::string& file_name) {
  // The loader finds an already-loaded module by its file name, the running executable
  // included, and counts one more reference to it.
  return LoadLibraryA(file_name.c_str());
}

ModuleHandle LoadModuleFromPath(const std::string& path, std::string* error) {
  HMODULE module = LoadLibraryW(FullPath(Utf8ToWide(path)).c_str());
  if (module == nullptr && error != nullptr) *error = ErrorText(GetLastError(), path);
  return module;
}

void* FindExport(ModuleHandle module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(AsHmodule(module), name));
}

void FreeModule(ModuleHandle module) {
  if (module != nullptr) FreeLibrary(AsHmodule(module));
}

bool IsModuleLoaded(const std::string& path) {
  return GetModuleHandleW(FullPath(Utf8ToWide(path)).c_str()) != nullptr;
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

std::string UnicodeToAnsi(std::u16string_view text) {
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const WCHAR*>(text.data());
  const int length = Length(text.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, length, out.data(), n, nullptr, nullptr);
  return out;
}

std::string NulTerminatedToAnsi(const char16_t* text, std::size_t* length) {
  *length = text == nullptr ? 0 : UnitsBeforeNul(text);
  return UnicodeToAnsi(std::u16string_view(text, *length));
}

std::u16string AnsiToUnicode(std::string_view text) {
  if (text.empty()) return std::u16string();
  const int length = Length(text.size());
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (n <= 0) return std::u16string();
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, reinterpret_cast<WCHAR*>(out.data()), n);
  return out;
}

bool LocaleEqual(std::string_view a, std::string_view b, bool ignore_case) {
  // Two empty texts are equal; the system is asked only when there is something to compare.
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  return CompareStringA(LOCALE_USER_DEFAULT, ignore_case ? NORM_IGNORECASE : 0, a.data(),
                        Length(a.size()), b.data(), Length(b.size())) == CSTR_EQUAL;
}

std::vector<std::string> IniSectionKeys(const std::string& path, const std::string& section) {
  // With no key name the reader lists the section's keys, each ended by a NUL, the list by a
  // second NUL.
  const std::string buffer = ProfileAnswer(kIniKeyListBytes, 2, [&](char* bytes, DWORD size) {
    return GetPrivateProfileStringA(section.c_str(), nullptr, "", bytes, size, path.c_str());
  });
  const std::size_t n = buffer.size();
  std::vector<std::string> keys;
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t end = buffer.find('\0', pos);
    // An empty name ends the list, as it does for every reader of such a list.
    if (end == pos || end == std::string::npos) break;
    keys.push_back(buffer.substr(pos, end - pos));
    pos = end + 1;
  }
  return keys;
}

std::string IniValue(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& default_value) {
  return ProfileAnswer(kIniValueBytes, 1, [&](char* bytes, DWORD size) {
    return GetPrivateProfileStringA(section.c_str(), key.c_str(), default_value.c_str(), bytes,
                                    size, path.c_str());
  });
}

std::vector<IniEntry> IniSectionEntries(const std::string& path, const std::string& section) {
  std::vector<IniEntry> entries;
  for (std::string& key : IniSectionKeys(path, section)) {
    std::string value = IniValue(path, section, key, key);
    entries.push_back({std::move(key), std::move(value)});
  }
  return entries;
}

}  // namespace kpx::platform
