// Helpers that both POSIX implementation files of the platform layer use: the plug-ins' part
// (platform_posix.cpp) and the host's part (platform_host_posix.cpp). Only those two files
// include it.
#ifndef KPX_COMMON_PLATFORM_POSIX_SHARED_H_
#define KPX_COMMON_PLATFORM_POSIX_SHARED_H_

#include <unistd.h>

namespace kpx::platform::posix {

// Closes a file descriptor on every path out.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace kpx::platform::posix

#endif  // KPX_COMMON_PLATFORM_POSIX_SHARED_H_
