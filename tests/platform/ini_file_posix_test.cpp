// Initialization files that are no regular file, or too large to be one, read through the POSIX
// platform layer: each reads as an empty file at once, never a hang, an exception or an attempt
// to read without bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/ini_text.h"
#include "common/platform.h"
#include "tests/platform/temp_dir.h"

namespace kpx {
namespace {

namespace fs = std::filesystem;
using testing::ScopedTempDir;

TEST(IniFilePosix, WhatIsNoRegularFileReadsAsEmpty) {
  ScopedTempDir dir;
  const std::string section = "[ScriptNames]\nJScript=JavaScript\n";
  struct Case {
    const char* what;
    void (*make)(const fs::path& path, const std::string& text);
  } cases[] = {
      {"a named pipe nobody writes",
       [](const fs::path& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"a link to an endless device",
       [](const fs::path& path, const std::string&) { fs::create_symlink("/dev/zero", path); }},
      {"a file beyond the size limit",
       [](const fs::path& path, const std::string& text) {
         std::ofstream(path, std::ios::binary) << text;
         fs::resize_file(path, kIniFileMaxBytes + 1);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir.path() / ("case" + std::to_string(n++)) / "Treeline.ini";
    fs::create_directory(path.parent_path());
    c.make(path, section);
    EXPECT_TRUE(platform::IniSectionKeys(path.string(), "ScriptNames").empty());
    EXPECT_TRUE(platform::IniSectionEntries(path.string(), "ScriptNames").empty());
    EXPECT_EQ(platform::IniValue(path.string(), "ScriptNames", "JScript", "d"), "d");
  }
}

TEST(IniFilePosix, LinkToARegularFileIsRead) {
  ScopedTempDir dir;
  std::ofstream(dir.path() / "real.ini", std::ios::binary) << "[ScriptNames]\nA=1\n";
  fs::create_symlink(dir.path() / "real.ini", dir.path() / "Treeline.ini");
  const auto entries =
      platform::IniSectionEntries((dir.path() / "Treeline.ini").string(), "ScriptNames");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].value, "1");
}

}  // namespace
}  // namespace kpx
