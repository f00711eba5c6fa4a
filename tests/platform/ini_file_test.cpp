// Initialization files read through the platform layer from real files: on Windows the system's
// profile reader answers, on POSIX the project's own reader. Both must give the same keys and
// values, so these cases pin the system's behaviour that the POSIX reader copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/platform.h"
#include "tests/platform/ini_cases.h"
#include "tests/platform/temp_dir.h"

namespace kpx {
namespace {

using testing::ScopedTempDir;
using Keys = std::vector<std::string>;

// Writes `text` byte for byte into a file of the folder and answers its full path.
std::string WriteFile(const ScopedTempDir& dir, const std::string& text) {
  const std::filesystem::path path = dir.path() / "Treeline.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return path.string();
}

TEST(IniFile, SectionKeysInFileOrder) {
  for (const testing::IniKeysCase& c : testing::IniKeysCases()) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    EXPECT_EQ(platform::IniSectionKeys(WriteFile(dir, c.text), "ScriptNames"), c.keys);
  }
}

TEST(IniFile, ValueOfTheFirstLineWithTheKey) {
  ScopedTempDir dir;
  const std::string path = WriteFile(dir,
                                     "[Other]\r\nJS=wrong\r\n"
                                     "[ScriptNames]\r\n"
                                     "JS = JavaScript \t\r\n"
                                     "js=second\r\n"
                                     "Dq=\"VBScript\"\r\n"
                                     "Sq='PHP'\r\n"
                                     "Mixed=\"PHP'\r\n"
                                     "Inner=a \"b\" c\r\n"
                                     "Empty=\r\n"
                                     "Eq=a=b\r\n"
                                     "[ScriptNames]\r\nLater=1\r\n");
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {"JS", "JavaScript"},  {"jS", "JavaScript"},    {"Dq", "VBScript"}, {"Sq", "PHP"},
      {"Mixed", "\"PHP'"},   {"Inner", "a \"b\" c"},  {"Empty", ""},      {"Eq", "a=b"},
      {"Later", "fallback"}, {"Missing", "fallback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(platform::IniValue(path, "ScriptNames", c.key, "fallback"), c.value);
  }
}

TEST(IniFile, EntriesReadTheFileOnceWithTheSameAnswers) {
  ScopedTempDir dir;
  const std::string path =
      WriteFile(dir, "[ScriptNames]\r\nJS = JavaScript\r\njs=second\r\nDq=\"VBScript\"\r\n");
  const std::vector<platform::IniEntry> entries = platform::IniSectionEntries(path, "ScriptNames");
  ASSERT_EQ(entries.size(), 3u);
  for (const platform::IniEntry& entry : entries) {
    SCOPED_TRACE(entry.key);
    EXPECT_EQ(entry.value, platform::IniValue(path, "ScriptNames", entry.key, "fallback"));
  }
}

// Regression: a folder of that name threw out of the module's load.
TEST(IniFile, FolderOfThatNameHasNoKeys) {
  ScopedTempDir dir;
  const std::filesystem::path path = dir.path() / "Treeline.ini";
  std::filesystem::create_directory(path);
  EXPECT_EQ(platform::IniSectionKeys(path.string(), "ScriptNames"), Keys());
  EXPECT_TRUE(platform::IniSectionEntries(path.string(), "ScriptNames").empty());
}

TEST(IniFile, MissingFileHasNoKeysAndGivesTheDefault) {
  ScopedTempDir dir;
  const std::string path = (dir.path() / "Treeline.ini").string();
  EXPECT_EQ(platform::IniSectionKeys(path, "ScriptNames"), Keys());
  EXPECT_EQ(platform::IniValue(path, "ScriptNames", "JScript", "JScript"), "JScript");
}

}  // namespace
}  // namespace kpx
