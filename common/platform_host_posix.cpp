// POSIX implementation of the host's part of the platform layer (platform_host.h). Kept apart
// from platform_posix.cpp so that the plug-ins, which never use it, do not carry it.
//
// - Command line and file names: the system hands over bytes, which are the UTF-8 texts.
// - File replacement for --write: an exclusive new file beside the target, synced, renamed over
//   it, the folder synced; a signal during the write removes the new file.
// - Crash report: signal handlers that write the crash note and end the process. Everything a
//   handler does is async-signal-safe (write, _exit, sigaction, unlink, raise).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/platform_host.h"
#include "common/platform_posix_shared.h"

namespace kpx::platform {

// ---- Command line and file names ----

// The system hands over arguments and file names as bytes, and the shell has expanded the
// wildcards already.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
  return arguments;
}

std::string EnvironmentValue(const char* name) {
  const char* value = getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::filesystem::path PathFromUtf8(const std::string& name) { return std::filesystem::path(name); }

std::string PathToUtf8(const std::filesystem::path& path) { return path.native(); }

std::filesystem::path ProcessExecutableFile() {
  return std::filesystem::path(ProcessExecutablePath());
}

// ---- File replacement ----

namespace {

using posix::ScopedFd;

constexpr std::array<int, 3> kInterruptions = {SIGINT, SIGTERM, SIGHUP};

// The new file that an interruption removes: its path, and whether it exists.
char g_new_file[PATH_MAX];
volatile sig_atomic_t g_new_file_exists = 0;

void OnInterruption(int signal_number) {
  if (g_new_file_exists) unlink(g_new_file);
  // The interruption then ends the process as it would have.
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal_number, &plain, nullptr);
  raise(signal_number);
}

std::string SystemError(const std::string& what) { return what + ": " + strerror(errno); }

// The new file for the length of one replacement: created exclusively with the signals that
// remove it blocked, so that it never exists unknown to the handler; removed by the destructor
// unless the rename took it. The handlers are in place while it lives.
class NewFile {
 public:
  NewFile(std::string path, mode_t mode) : path_(std::move(path)) {
    struct sigaction action {};
    action.sa_handler = &OnInterruption;
    sigemptyset(&action.sa_mask);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (std::size_t i = 0; i < kInterruptions.size(); ++i) {
      sigaction(kInterruptions[i], &action, &previous_[i]);
      sigaddset(&blocked, kInterruptions[i]);
    }
    sigset_t before;
    sigprocmask(SIG_BLOCK, &blocked, &before);
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    open_error_ = errno;
    if (fd_ >= 0) {
      exists_ = true;
      if (path_.size() < sizeof g_new_file) {
        memcpy(g_new_file, path_.c_str(), path_.size() + 1);
        g_new_file_exists = 1;
      }
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
  }
  ~NewFile() {
    if (fd_ >= 0) close(fd_);
    if (exists_) unlink(path_.c_str());
    g_new_file_exists = 0;
    for (std::size_t i = 0; i < kInterruptions.size(); ++i) {
      sigaction(kInterruptions[i], &previous_[i], nullptr);
    }
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  bool exists() const { return exists_; }
  int open_error() const { return open_error_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the file; false when the system reports an error (a delayed write that failed).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }
  // Renames the file over `target`; from then on it is the target's and stays.
  bool RenameOver(const std::filesystem::path& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) return false;
    exists_ = false;
    g_new_file_exists = 0;
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  int open_error_ = 0;
  bool exists_ = false;
  std::array<struct sigaction, kInterruptions.size()> previous_{};
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

FileState StateFrom(const struct stat& info) {
  FileState state;
  state.device = static_cast<std::uint64_t>(info.st_dev);
  state.file = static_cast<std::uint64_t>(info.st_ino);
  state.size = static_cast<std::uint64_t>(info.st_size);
  state.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                   static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  state.links = static_cast<std::uint64_t>(info.st_nlink);
  state.regular = S_ISREG(info.st_mode);
  return state;
}

// A name beside `target` that no file has: ".NAME.kpxhost-HEX.tmp".
std::string NewFileName(const std::filesystem::path& target) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  char hex[17];
  snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random()));
  return (target.parent_path() / ("." + target.filename().string() + ".kpxhost-" + hex + ".tmp"))
      .string();
}

}  // namespace

std::optional<FileState> StateOfFile(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  FileState state = StateFrom(info);
  state.read_only = (info.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0;
  return state;
}

bool ReplaceFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                           const FileState& expected, std::string* error) {
  struct stat page {};
  if (lstat(target.c_str(), &page) != 0) {
    *error = SystemError("cannot be examined");
    return false;
  }
  const mode_t mode = page.st_mode & 07777;
  std::unique_ptr<NewFile> file;
  for (int attempt = 0; attempt < 100; ++attempt) {
    file = std::make_unique<NewFile>(NewFileName(target), mode & 0777);
    if (file->exists() || file->open_error() != EEXIST) break;
  }
  if (!file->exists()) {
    errno = file->open_error();
    *error = SystemError("cannot create a new file in its folder");
    return false;
  }
  // The owner and group first, while nobody else may open the file; then the page's own mode
  // (the creation mode went through the umask and may be narrower). A process that may not give
  // the file away keeps it as its own.
  if (fchown(file->fd(), page.st_uid, page.st_gid) != 0 && errno != EPERM) {
    *error = SystemError("cannot give the new file the page's owner");
    return false;
  }
  if (fchmod(file->fd(), mode) != 0) {
    *error = SystemError("cannot give the new file the page's permissions");
    return false;
  }
  if (!WriteAll(file->fd(), bytes) || fsync(file->fd()) != 0 || !file->Close()) {
    *error = SystemError("writing the new file failed");
    return false;
  }
  const std::optional<FileState> now = StateOfFile(target);
  if (!now || !now->SameAs(expected)) {
    *error = "changed on disk while the new contents were written; not replaced";
    return false;
  }
  if (!file->RenameOver(target)) {
    *error = SystemError("cannot rename the new file over it");
    return false;
  }
  // The rename itself is durable once the folder is synced.
  const ScopedFd folder(open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) fsync(folder.get());
  return true;
}

// ---- Memory ----

void PopulateForWriting(void* begin, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || (page & (page - 1)) != 0) return;
  const auto start = reinterpret_cast<uintptr_t>(begin);
  if (size > UINTPTR_MAX - start) return;
  const uintptr_t first = (start + page - 1) & ~(page - 1);
  const uintptr_t end = (start + size) & ~(page - 1);
  // An error (EINVAL before Linux 5.14, ENOMEM under memory pressure) leaves the pages to come
  // as they are written.
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
  static_cast<void>(begin);
  static_cast<void>(size);
#endif
}

// ---- Standard output and error ----

void WriteStandardStreamsWhole() {}

// ---- Crash report ----

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

std::atomic<const char*> g_note{nullptr};
int g_exit_status = 1;

// Room for the handler when the fault is a stack overflow.
alignas(16) char g_signal_stack[64 * 1024];

void OnFatalSignal(int signal_number) {
  const char* note = g_note.load();
  if (note == nullptr) {
    // Not inside a plug-in: the fault takes its ordinary course.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
    raise(signal_number);
    return;
  }
  const ssize_t ignored = write(STDERR_FILENO, note, strlen(note));
  static_cast<void>(ignored);
  _exit(g_exit_status);
}

}  // namespace

void InstallCrashReport(int exit_status) {
  g_exit_status = exit_status;
  stack_t stack{};
  stack.ss_sp = g_signal_stack;
  stack.ss_size = sizeof g_signal_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = &OnFatalSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kFatalSignals) sigaction(signal_number, &action, nullptr);
}

// The host calls hooks from one thread, and the handler runs on that thread: a plain load and a
// release store, not an exchange, whose locked instruction costs more than many a short hook call.
const char* SetCrashNote(const char* note) {
  const char* previous = g_note.load(std::memory_order_relaxed);
  g_note.store(note, std::memory_order_release);
  return previous;
}

}  // namespace kpx::platform
