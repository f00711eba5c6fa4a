// Windows implementation of the file replacement that the host's --write uses: an exclusive new
// file beside the target, flushed, moved over it with write-through; Ctrl-C or closing the
// console during the write removes the new file. The new file inherits the folder's access
// rules, as every new file there does; the target's read-only attribute makes it refused before.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// winbase.h keeps a 16-bit era macro of this name; the platform layer declares a function of it.
#undef FreeModule

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "common/platform.h"

namespace kpx::platform {
namespace {

// The new file that an interruption removes, or empty.
wchar_t g_new_file[32768];
// Set only after g_new_file holds a complete, terminated path, because Windows runs console
// handlers on a thread of their own that may read the path at any moment.
std::atomic<bool> g_new_file_exists{false};

BOOL WINAPI OnConsoleEvent(DWORD) {
  // The exchange claims the flag, so a second console event does not repeat the deletion.
  if (g_new_file_exists.exchange(false)) DeleteFileW(g_new_file);
  return FALSE;  // the default handling then ends the process
}

// The number is the calling thread's last error at the moment of this call; with error 5, "X"
// becomes "X (error 5)".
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
  // Both values count as no handle: CreateFileW reports failure as INVALID_HANDLE_VALUE, other
  // system calls as null.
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
    // Share mode 0 keeps others from opening the file while it is written. CREATE_NEW fails with
    // ERROR_FILE_EXISTS when the name is taken, which the retry loop in ReplaceFileAtomically
    // looks for.
    handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    // Saved at once, since later system calls may overwrite it; it means something only when the
    // creation failed.
    error_ = GetLastError();
    // The buffer holds 32767 characters and the terminator. A longer path still gets its file, but
    // the console handler is not told of it.
    if (handle_ != INVALID_HANDLE_VALUE && path_.size() < sizeof g_new_file / sizeof(wchar_t)) {
      path_.copy(g_new_file, path_.size());
      g_new_file[path_.size()] = L'\0';
      g_new_file_exists = true;
    }
    exists_ = handle_ != INVALID_HANDLE_VALUE;
  }
  ~NewFile() {
    // Closed before the deletion, which the unshared handle would otherwise block.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    // exists_ is false when creation failed, so a file of that name belonging to someone else is
    // left alone.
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
    // Cleared before closing, so that the destructor does not close the handle again even when
    // CloseHandle reports failure.
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }
  bool MoveOver(const std::filesystem::path& target) {
    if (!MoveFileExW(path_.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return false;
    }
    // The path no longer names a temporary file, so the destructor must not delete it. After a
    // failed move the flag stays set and the destructor cleans up.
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
    // WriteFile takes a 32-bit length, so large contents go in pieces of at most 1 GiB: 2.5 GiB is
    // requested as 1, 1 and 0.5.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
    DWORD written = 0;
    // Writing zero bytes counts as failure, as the loop would otherwise never end.
    if (!WriteFile(handle, bytes.data(), piece, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::wstring NewFileName(const std::filesystem::path& target) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Sixteen hex digits and the terminator. For target "a\b.txt" and the random value 0x1f the name
  // is "a\.b.txt.kpxhost-000000000000001f.tmp", in the same folder so that the move stays on one
  // volume.
  wchar_t hex[17];
  swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(random()));
  return (target.parent_path() /
          (L"." + target.filename().wstring() + L".kpxhost-" + hex + L".tmp"))
      .wstring();
}

}  // namespace

std::optional<FileState> StateOfFile(const std::filesystem::path& path) {
  // Asking for attributes only and sharing everything avoids conflicts with programs that have the
  // file open. Backup semantics let a folder open too, which then comes back with `regular` false
  // instead of as nullopt.
  const ScopedHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  FileState state;
  state.device = info.dwVolumeSerialNumber;
  // Joins two 32-bit halves: high 1 and low 5 give 4294967301.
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
  // Each attempt draws a fresh name; only a name clash is worth another try, and any other error
  // ends the loop.
  for (int attempt = 0; attempt < 100; ++attempt) {
    file = std::make_unique<NewFile>(NewFileName(target));
    if (file->exists() || file->error() != ERROR_FILE_EXISTS) break;
  }
  if (!file->exists()) {
    *error = SystemError("cannot create a new file in its folder");
    return false;
  }
  // The order matters: the bytes are flushed before the target's name can point to them, and the
  // handle is closed because an unshared open file cannot be moved. On this and later failures,
  // `file` going out of scope removes the new file.
  if (!WriteAll(file->handle(), bytes) || !FlushFileBuffers(file->handle()) || !file->Close()) {
    *error = SystemError("writing the new file failed");
    return false;
  }
  // Checked after the slow writing, so that changes made meanwhile are noticed; a target that has
  // vanished counts as changed.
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

}  // namespace kpx::platform
