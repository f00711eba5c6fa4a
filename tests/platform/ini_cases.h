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

// 1500 keys of 20 bytes: 31 500 bytes of key list, beyond a 16 KiB buffer.
inline std::vector<std::string> LongKeyListKeys() {
  std::vector<std::string> keys;
  for (int i = 0; i < 1500; ++i) {
    std::string key = "Key" + std::to_string(10000 + i);
    key.resize(20, 'x');
    keys.push_back(key);
  }
  return keys;
}
inline std::string LongKeyList() {
  std::string text = "[ScriptNames]\r\n";
  for (const std::string& key : LongKeyListKeys()) text += key + "=v\r\n";
  return text;
}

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
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[ScriptNames]\r\nA\xC3\xA9=1\r\n", {"A\xE9"}},
      {"UTF-16 little-endian byte-order mark",
       std::string("\xFF\xFE[\0S\0c\0r\0i\0p\0t\0N\0a\0m\0e\0s\0]\0\n\0A\0\xE9\0=\0"
                   "1\0\n\0",
                   40),
       {"A\xE9"}},
      {"UTF-16 big-endian byte-order mark",
       std::string("\xFE\xFF\0[\0S\0c\0r\0i\0p\0t\0N\0a\0m\0e\0s\0]\0\n\0A\0\xE9\0=\0"
                   "1\0\n",
                   40),
       {"A\xE9"}},
      {"a key list longer than the system's first buffer", LongKeyList(), LongKeyListKeys()},
      {"empty file", "", {}},
  };
}

}  // namespace kpx::testing

#endif  // KPX_TESTS_PLATFORM_INI_CASES_H_
