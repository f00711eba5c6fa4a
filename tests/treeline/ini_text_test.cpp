// The POSIX reader of initialization files, held to what the system's profile reader answers.
#include "common/ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kpx {
namespace {

using Keys = std::vector<std::string>;

TEST(IniText, SectionKeysInFileOrder) {
  struct Case {
    const char* what;
    std::string text;
    Keys keys;
  } cases[] = {
      {"plain", "[ScriptNames]\r\nJScript=JavaScript\r\nVBS=VBScript\r\n", {"JScript", "VBS"}},
      {"section name ignores ASCII case, LF line ends", "[scriptnames]\nA=1\nB=2", {"A", "B"}},
      {"duplicates kept", "[ScriptNames]\nA=1\na=2\nA=3\n", {"A", "a", "A"}},
      {"spaces and tabs around keys", "[ScriptNames]\n \t A \t= 1\n", {"A"}},
      {"comments and lines without = skipped, # is a key",
       "[ScriptNames]\n; C=1\n  ;D=2\nnoequals\n#E=3\n\n",
       {"#E"}},
      {"only the first section of a name",
       "[ScriptNames]\nA=1\n[Other]\nB=2\n[SCRIPTNAMES]\nC=3\n",
       {"A"}},
      {"other sections before it", "X=0\n[Other]\nB=2\n  [ScriptNames]  \nA=1", {"A"}},
      {"an empty value is still a key", "[ScriptNames]\nA=\n", {"A"}},
      {"an empty key ends the list", "[ScriptNames]\nA=1\n=2\nB=3\n", {"A"}},
      {"missing section", "[Other]\nA=1\n", {}},
      {"empty text", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IniSectionKeys(c.text, "ScriptNames"), c.keys);
  }
}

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
  EXPECT_EQ(ReadIniFile("/nonexistent/folder/Treeline.ini"), "");
  EXPECT_TRUE(
      IniSectionKeys(ReadIniFile("/nonexistent/folder/Treeline.ini"), "ScriptNames").empty());
}

}  // namespace
}  // namespace kpx
