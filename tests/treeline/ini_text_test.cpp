// The POSIX reader of initialization files, held to what the system's profile reader answers.
#include "common/ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/platform.h"
#include "tests/platform/ini_cases.h"

namespace kpx {
namespace {

TEST(IniText, SectionKeysInFileOrder) {
  std::vector<testing::IniKeysCase> cases = testing::IniKeysCases();
  // Added to this copy of the shared table only, so the platform layer is not held to it: a key
  // before any header, blanks around the header and a last line without a line end.
  cases.push_back({"other sections before it", "X=0\n[Other]\nB=2\n  [ScriptNames]  \nA=1", {"A"}});
  for (const testing::IniKeysCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IniSectionKeys(IniTextFromBytes(c.text), "ScriptNames"), c.keys);
  }
}

// Keys match in any letter case and the first line wins. One matching pair of quotes is taken off,
// so a lone quote or a mixed pair stays. A second section of the same name is never searched,
// hence the fallback for "Later".
TEST(IniText, ValueOfTheFirstLineWithTheKey) {
  const std::string text =
      "[Other]\nJS=wrong\n"
      "[ScriptNames]\n"
      "JS = JavaScript \t\n"
      "js=second\n"
      "Dq=\"VBScript\"\n"
      "Sq='PHP'\n"
      "Mixed=\"PHP'\n"
      "One=\"\n"
      "Inner=a \"b\" c\n"
      "Empty=\n"
      "Eq=a=b\n"
      "[ScriptNames]\nLater=1\n";
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {"JS", "JavaScript"}, {"jS", "JavaScript"},  {"Dq", "VBScript"},      {"Sq", "PHP"},
      {"Mixed", "\"PHP'"},  {"One", "\""},         {"Inner", "a \"b\" c"},  {"Empty", ""},
      {"Eq", "a=b"},        {"Later", "fallback"}, {"Missing", "fallback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(IniValue(text, "ScriptNames", c.key, "fallback"), c.value);
  }
}

TEST(IniText, MissingFileReadsAsEmpty) {
  EXPECT_TRUE(
      platform::IniSectionEntries("/nonexistent/folder/Treeline.ini", "ScriptNames").empty());
}

// The one-pass form answers exactly what the key list and a lookup of each key answer.
TEST(IniText, EntriesAreTheKeysWithTheirValues) {
  std::vector<testing::IniKeysCase> cases = testing::IniKeysCases();
  // The empty key ends the list, so "C" and "b" give no entries. "a" gets the value 1 of the line
  // "A", not its own 2.
  cases.push_back({"values of the first line of a key, after the list's end too",
                   "[ScriptNames]\nA=\"1\"\na=2\nB = x \n=end\nC=3\nb=4\n",
                   {"A", "a", "B"}});
  for (const testing::IniKeysCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = IniTextFromBytes(c.text);
    std::vector<platform::IniEntry> expected;
    for (const std::string& key : IniSectionKeys(text, "ScriptNames")) {
      // The key is its own default, so a lookup that finds nothing shows up as a value equal to
      // the key.
      expected.push_back({key, IniValue(text, "ScriptNames", key, key)});
    }
    const std::vector<platform::IniEntry> entries = IniSectionEntries(text, "ScriptNames");
    // Must stop the test on a mismatch, since the loop indexes both lists by the size of one.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].key, expected[i].key);
      EXPECT_EQ(entries[i].value, expected[i].value);
    }
  }
}

}  // namespace
}  // namespace kpx
