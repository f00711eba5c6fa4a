// Key lists of a section as the system's profile reader gives them. The POSIX reader (on texts)
// and the platform layer (on real files: the system on Windows) are both held to this table.
#ifndef KPX_TESTS_PLATFORM_INI_CASES_H_
#define KPX_TESTS_PLATFORM_INI_CASES_H_

#include <string>
#include <vector>

namespace kpx::testing {

struct IniKeysCase {
  const char* what;
  std::string text;               // the whole file
  std::vector<std::string> keys;  // the keys of section "ScriptNames"
};

inline std::vector<IniKeysCase> IniKeysCases() {
  return {
      {"CRLF lines", "[ScriptNames]\r\nJScript=JavaScript\r\nVBS=VBScript\r\n", {"JScript", "VBS"}},
      {"LF lines, section name in other case, no final line end",
       "[scriptnames]\nA=1\nB=2",
       {"A", "B"}},
      {"duplicates kept", "[ScriptNames]\nA=1\na=2\nA=3\n", {"A", "a", "A"}},
      {"spaces and tabs around keys", "[ScriptNames]\n \t A \t= 1\n", {"A"}},
      {"comments and lines without = skipped, # is a key",
       "[ScriptNames]\n; C=1\n  ;D=2\nnoequals\n#E=3\n\n",
       {"#E"}},
      {"only the first section of a name",
       "[ScriptNames]\nA=1\n[Other]\nB=2\n[SCRIPTNAMES]\nC=3\n",
       {"A"}},
      {"an empty value is still a key", "[ScriptNames]\nA=\n", {"A"}},
      {"an empty key ends the list", "[ScriptNames]\nA=1\n=2\nB=3\n", {"A"}},
      {"missing section", "[Other]\nA=1\n", {}},
      {"empty file", "", {}},
  };
}

}  // namespace kpx::testing

#endif  // KPX_TESTS_PLATFORM_INI_CASES_H_
