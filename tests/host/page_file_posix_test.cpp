// Rewrites and reads of pages where POSIX shows what the portable tests cannot: permission bits,
// owners, signals during a rewrite, and files that are no regular file.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/page_file.h"
#include "tests/platform/temp_dir.h"

namespace kpx::host {
namespace {

namespace fs = std::filesystem;

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info;
}

// Sets the process's file creation mask for one test.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

TEST(PageFilePosix, RewriteKeepsTheExactPermissions) {
  // A strict mask must not narrow the result, and a loose one must not widen it.
  for (const mode_t mask : {mode_t{077}, mode_t{0}}) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", umask " + std::to_string(mask));
      const ScopedUmask scoped(mask);
      kpx::testing::ScopedTempDir folder;
      const std::string page = folder.File("page.htm", "old");
      ASSERT_EQ(chmod(page.c_str(), mode), 0);
      std::string error;
      ASSERT_TRUE(ReplaceFileContents(page, "new", &error)) << error;
      EXPECT_EQ(StatOf(page).st_mode & 07777, mode);
    }
  }
}

TEST(PageFilePosix, RewriteAsRootKeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  kpx::testing::ScopedTempDir folder;
  const std::string page = folder.File("page.htm", "old");
  ASSERT_EQ(chown(page.c_str(), 65534, 65534), 0);
  std::string error;
  ASSERT_TRUE(ReplaceFileContents(page, "new", &error)) << error;
  const struct stat info = StatOf(page);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

// A rewrite stopped by a signal while its new file exists leaves the page and no new file: a
// child process rewrites a large page, the parent interrupts it as soon as the new file shows.
TEST(PageFilePosix, InterruptedRewriteRemovesItsNewFile) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    kpx::testing::ScopedTempDir folder;
    const std::string page = folder.File("page.htm", "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string error;
      const bool written = ReplaceFileContents(page, std::string(64u << 20, 'x'), &error);
      _exit(written ? 0 : 3);
    }
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
      for (const auto& entry : fs::directory_iterator(folder.path())) {
        if (entry.path().filename().string().starts_with(".page.htm.kpxhost-")) seen = true;
      }
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (!seen || !WIFSIGNALED(status)) GTEST_SKIP() << "the rewrite ended before the signal";
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(folder.EntryCount(), 1u) << "a new file was left behind";
    std::string error;
    EXPECT_EQ(ReadFileBytes(page, &error).value_or(error), "old");
  }
}

TEST(PageFilePosix, OnlyRegularFilesAreRead) {
  kpx::testing::ScopedTempDir folder;
  const std::string fifo = (folder.path() / "pipe.htm").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero_link = folder.path() / "zero.htm";
  fs::create_symlink("/dev/zero", zero_link);
  for (const std::string& path : {fifo, std::string("/dev/zero"), zero_link.string()}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_FALSE(ReadFileBytes(path, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(ReadFileDecoded(path, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kpx::host
