// POSIX implementation of the platform layer (Linux and other ELF systems).
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/ini_text.h"
#include "common/platform.h"
#include "common/platform_posix_shared.h"
#include "common/text.h"

namespace kpx::platform {
namespace {

// A byte of this module; dladdr on it names the file the code was loaded from.
const char kOwnModuleMarker = 0;

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Windows-1252 bytes 80..9F and the code points they stand for. The five bytes that the code
// page leaves undefined stand for the C1 control of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

char EncodeUnit(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == unit) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// Folds a Windows-1252 byte onto its small letter: ASCII A-Z, the letter pairs 8A/9A, 8C/9C,
// 8E/9E, 9F/FF and C0-DE/E0-FE (D7, the multiplication sign, has no pair).
constexpr unsigned char FoldCase(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
  if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<unsigned char>(b + 0x10);
  if (b == 0x9F) return 0xFF;
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 32);
  return b;
}

using posix::ScopedFd;

// Reads exactly SIZE bytes at OFFSET of the file; false when the file ends first or a read
// fails.
bool ReadExactlyAt(int fd, std::uint64_t offset, void* into, std::size_t size) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The loader maps a module's segments straight from its file, so a file cut short (an
// interrupted copy, say) has segments that reach past its end, and the first touch of such a
// page inside dlopen kills the process with SIGBUS. This checks, before dlopen sees the file,
// that the program headers and every loadable segment of an ELF file of our class lie within
// the file. Anything else that is not such a file is left for dlopen to refuse. The file is
// read with plain descriptor reads: a module that links this file and its own copy of the C++
// runtime then carries none of the stream and locale machinery.
bool SegmentsWithinFile(const std::string& path, std::string* error) {
  const ScopedFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return true;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  ElfW(Ehdr) header;
  if (!ReadExactlyAt(fd.get(), 0, &header, sizeof header)) return true;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      header.e_phentsize != sizeof(ElfW(Phdr))) {
    return true;
  }
  const auto truncated = [error] {
    if (error != nullptr) *error = "file cut short: its segments reach past its end";
    return false;
  };
  const std::uint64_t headers_end = static_cast<std::uint64_t>(header.e_phoff) +
                                    std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
  if (headers_end > size) return truncated();
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!ReadExactlyAt(fd.get(), header.e_phoff, segments.data(),
                     segments.size() * sizeof(ElfW(Phdr)))) {
    return truncated();
  }
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type == PT_LOAD &&
        static_cast<std::uint64_t>(segment.p_offset) + segment.p_filesz > size) {
      return truncated();
    }
  }
  return true;
}

// The text of an initialization file: the bytes of a regular file of at most kIniFileMaxBytes,
// read once. Anything else reads as empty: opening never waits (a pipe without a writer opens
// at once and is then refused), and a file that grows past the limit while it is read is cut
// off there and refused too.
std::string ReadIniFile(const std::string& path) {
  const ScopedFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kIniFileMaxBytes) {
    return std::string();
  }
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n < 0) return std::string();
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
    if (filled == bytes.size() && bytes.size() <= kIniFileMaxBytes) {
      bytes.resize(std::min(bytes.size() * 2, kIniFileMaxBytes + 1));
    }
  }
  if (filled > kIniFileMaxBytes) return std::string();
  bytes.resize(filled);
  return IniTextFromBytes(std::move(bytes));
}

}  // namespace

std::string ProcessExecutablePath() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return std::string();
  path.resize(static_cast<std::size_t>(n));
  return path;
}

std::string OwnModulePath() {
  Dl_info info{};
  if (dladdr(&kOwnModuleMarker, &info) == 0 || info.dli_fname == nullptr) return std::string();
  char resolved[PATH_MAX];
  if (realpath(info.dli_fname, resolved) == nullptr) return info.dli_fname;
  return resolved;
}

ModuleHandle LoadModuleByName(const std::string& file_name) {
  // The loader cannot open an executable a second time; the main program is the process's
  // own handle, and opening it counts one more reference.
  if (!file_name.empty() && file_name == BaseName(ProcessExecutablePath())) {
    return dlopen(nullptr, RTLD_NOW);
  }
  return dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

ModuleHandle LoadModuleFromPath(const std::string& path, std::string* error) {
  // A name without a slash would be searched in the system's library folders.
  const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  if (!SegmentsWithinFile(name, error)) return nullptr;
  dlerror();
  ModuleHandle module = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr && error != nullptr) {
    const char* message = dlerror();
    *error = message != nullptr ? message : "cannot be loaded";
  }
  return module;
}

void* FindExport(ModuleHandle module, const char* name) {
  return module == nullptr ? nullptr : dlsym(module, name);
}

void FreeModule(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

bool IsModuleLoaded(const std::string& path) {
  const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  ModuleHandle module = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return false;
  dlclose(module);
  return true;
}

// POSIX streams make no difference between text and binary.
void UseBinaryStandardStreams() {}

std::string UnicodeToAnsi(std::u16string_view text) {
  std::string out;
  out.resize(text.size());
  const char16_t* units = text.data();
  char* bytes = out.data();
  // A block in which every unit stands for the byte of its own value (ASCII and A0-FF, the
  // common case) converts unit for unit in one sweep without a branch per unit; a block with
  // anything else goes through EncodeUnit unit by unit. The block is tested on the text itself
  // and written through a local copy, which the text cannot alias.
  constexpr std::size_t kBlock = 32;
  std::size_t i = 0;
  for (; i + kBlock <= text.size(); i += kBlock) {
    char16_t any = 0;       // above FF when some unit is
    char16_t c1_range = 0;  // bit 15 set when the low byte of some unit lies in 80..9F
    for (std::size_t k = 0; k < kBlock; ++k) {
      const char16_t unit = units[i + k];
      any |= unit;
      // ((unit & E0) ^ 80) is 0 exactly for such a low byte and at most E0 otherwise.
      c1_range |= static_cast<char16_t>(((unit & 0xE0) ^ 0x80) - 1);
    }
    if (any <= 0xFF && (c1_range & 0x8000) == 0) {
      std::array<char, kBlock> block;
      for (std::size_t k = 0; k < kBlock; ++k) block[k] = static_cast<char>(units[i + k]);
      std::memcpy(bytes + i, block.data(), kBlock);
    } else {
      for (std::size_t k = 0; k < kBlock; ++k) bytes[i + k] = EncodeUnit(units[i + k]);
    }
  }
  for (; i < text.size(); ++i) bytes[i] = EncodeUnit(units[i]);
  return out;
}

std::string NulTerminatedToAnsi(const char16_t* text, std::size_t* length) {
  *length = text == nullptr ? 0 : UnitsBeforeNul(text);
  return UnicodeToAnsi(std::u16string_view(text, *length));
}

std::u16string AnsiToUnicode(std::string_view text) {
  std::u16string out;
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    out[i] = (b >= 0x80 && b <= 0x9F) ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

bool LocaleEqual(std::string_view a, std::string_view b, bool ignore_case) {
  if (a.size() != b.size()) return false;
  if (!ignore_case) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> IniSectionKeys(const std::string& path, const std::string& section) {
  return kpx::IniSectionKeys(ReadIniFile(path), section);
}

std::string IniValue(const std::string& path, const std::string& section, const std::string& key,
                     const std::string& default_value) {
  return kpx::IniValue(ReadIniFile(path), section, key, default_value);
}

std::vector<IniEntry> IniSectionEntries(const std::string& path, const std::string& section) {
  return kpx::IniSectionEntries(ReadIniFile(path), section);
}

}  // namespace kpx::platform
