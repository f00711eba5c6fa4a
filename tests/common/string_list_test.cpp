// TStringList: lookups by name, setting values, the text of lines, and a long random run of
// operations checked against a plain vector scanned from the front.
#include "common/string_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/text.h"

namespace kpx {
namespace {

using Entries = std::vector<std::string>;

TStringList ListOf(const Entries& entries) {
  TStringList list;
  for (const std::string& entry : entries) list.Append(entry);
  return list;
}

Entries EntriesOf(const TStringList& list) {
  Entries entries;
  for (int32_t i = 0; i < list.Count(); ++i) entries.push_back(list.EntryAt(i));
  return entries;
}

TEST(StringList, AppendKeepsEverythingInOrder) {
  TStringList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Append("a=1"), 0);
  EXPECT_EQ(list.Append("A=2"), 1);
  EXPECT_EQ(list.Append("a=1"), 2);
  EXPECT_EQ(list.Append(""), 3);
  EXPECT_EQ(EntriesOf(list), (Entries{"a=1", "A=2", "a=1", ""}));
}

TEST(StringList, FindNameTakesTheFirstMatchIgnoringCase) {
  struct Case {
    Entries entries;
    std::string name;
    int32_t index;
    std::string value;
  } cases[] = {
      {{}, "a", -1, ""},
      {{"LANGUAGE=VBScript"}, "language", 0, "VBScript"},
      {{"language=x"}, "LANGUAGE", 0, "x"},
      // A name followed by "=" and nothing else reads like a missing one through ValueOf.
      {{"a="}, "a", 0, ""},
      {{"b=1", "a=2", "A=3", "a=4"}, "a", 1, "2"},
      // Entries without "=" are never found by name, not even by their whole text.
      {{"a", "a=1"}, "a", 1, "1"},
      {{"a"}, "a", -1, ""},
      // The value is everything after the first "=".
      {{"url=a=b=c"}, "url", 0, "a=b=c"},
      {{"a=b=c"}, "a=b", -1, ""},
      // The empty name finds the first entry that begins with "=".
      {{"a=1", "=x", "=y"}, "", 1, "x"},
      {{"a=1"}, "", -1, ""},
      {{"ab=1"}, "a", -1, ""},
      {{"a=1"}, "ab", -1, ""},
      {{"http-equiv=refresh"}, "HTTP-EQUIV", 0, "refresh"},
      {{"  a=1"}, "a", -1, ""},
      // Letters beyond ASCII fold under the locale: É/é.
      {{"x=0", "caf\xc9=1"}, "caf\xe9", 1, "1"},
      {{"caf\xe9=1", "cafe=2"}, "cafe", 1, "2"},
      // Control bytes are part of the name.
      {{"\x01"
        "a=1",
        "a=2"},
       "\x01"
       "A",
       0,
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TStringList list = ListOf(c.entries);
    EXPECT_EQ(list.FindName(c.name), c.index);
    EXPECT_EQ(list.ValueOf(c.name), c.value);
  }
}

TEST(StringList, NameAtIsTheTextBeforeTheFirstEquals) {
  const TStringList list = ListOf({"a=1", "b", "=c", "Name=x=y", ""});
  const std::string names[] = {"a", "", "", "Name", ""};
  for (int32_t i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.NameAt(i), names[i]);
  }
}

TEST(StringList, SetValueOfReplacesInPlaceAppendsOrRemovesTheFirstMatch) {
  struct Case {
    const char* what;
    Entries before;
    std::string name, value;
    Entries after;
  } cases[] = {
      {"append to empty", {}, "a", "1", {"a=1"}},
      {"append at end", {"b=2", "c"}, "a", "1", {"b=2", "c", "a=1"}},
      {"replace keeps position", {"x=0", "a=1", "y=2"}, "a", "9", {"x=0", "a=9", "y=2"}},
      {"replace takes the new case", {"x=0", "CONTENT=1"}, "Content", "2", {"x=0", "Content=2"}},
      {"replace only the first", {"a=1", "A=2"}, "a", "3", {"a=3", "A=2"}},
      {"replace an empty value", {"a="}, "a", "1", {"a=1"}},
      {"remove the first only", {"a=1", "b=2", "A=3"}, "a", "", {"b=2", "A=3"}},
      {"remove an empty value", {"a=", "b=1"}, "A", "", {"b=1"}},
      {"remove absent changes nothing", {"b=2", "a"}, "a", "", {"b=2", "a"}},
      {"entry without = is not a match", {"a"}, "a", "1", {"a", "a=1"}},
      {"empty name", {"=x"}, "", "y", {"=y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStringList list = ListOf(c.before);
    list.SetValueOf(c.name, c.value);
    EXPECT_EQ(EntriesOf(list), c.after);
  }
}

TEST(StringList, ReplaceAtAndRemoveAtKeepLookupsRight) {
  TStringList list = ListOf({"a=1", "b=2", "a=3", "c=4"});
  list.ReplaceAt(0, "z=1");  // the first "a" is now "z": the next "a" is found
  EXPECT_EQ(list.FindName("a"), 2);
  EXPECT_EQ(list.ValueOf("Z"), "1");
  list.RemoveAt(1);
  EXPECT_EQ(EntriesOf(list), (Entries{"z=1", "a=3", "c=4"}));
  EXPECT_EQ(list.FindName("a"), 1);
  EXPECT_EQ(list.FindName("c"), 2);
  EXPECT_EQ(list.FindName("b"), -1);
  list.ReplaceAt(2, "b");  // no "=": no longer found by any name
  EXPECT_EQ(list.FindName("c"), -1);
  EXPECT_EQ(list.FindName("b"), -1);
  list.RemoveAll();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FindName("a"), -1);
  EXPECT_EQ(list.Append("a=5"), 0);
  EXPECT_EQ(list.ValueOf("a"), "5");
}

TEST(StringList, ToTextEndsEveryEntryWithCrLf) {
  struct Case {
    Entries entries;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{"a=1", "b"}, "a=1\r\nb\r\n"},
      {{""}, "\r\n"},
      {{"", ""}, "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ListOf(c.entries).ToText(), c.text);
  }
}

TEST(StringList, FromTextSplitsLines) {
  struct Case {
    std::string text;
    Entries entries;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a=1\r\nb=2\r\n", {"a=1", "b=2"}},
      {"a=1\r\nb=2", {"a=1", "b=2"}},
      {"a\rb\rc", {"a", "b", "c"}},
      {"a\nb\n", {"a", "b"}},
      // LF then CR ends two lines, with an empty one between.
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"\r\r\n", {"", ""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {" a = 1 \t", {" a = 1 \t"}},
      // Reading ends at a NUL.
      {std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
      {std::string("\0a", 2), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    TStringList list = ListOf({"old=1"});
    list.FromText(c.text);
    EXPECT_EQ(EntriesOf(list), c.entries);
  }
}

TEST(StringList, FromTextOfToTextWritesLinesBackWithCrLf) {
  TStringList list;
  list.FromText("type=HTML\rscope=PUBLIC\rdtd=x");
  EXPECT_EQ(list.ToText(), "type=HTML\r\nscope=PUBLIC\r\ndtd=x\r\n");
  TStringList again;
  again.FromText(list.ToText());
  EXPECT_EQ(EntriesOf(again), EntriesOf(list));
}

// The list must answer as a plain vector scanned from index 0 does, whatever the sequence of
// operations: the run below mixes every operation over a few names in several letter cases,
// names beyond ASCII and entries without "=", with enough removals to compact the list often.
class Reference {
 public:
  int32_t FindName(std::string_view name) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto eq = entries[i].find('=');
      if (eq != std::string::npos && LocaleSameText(entries[i].substr(0, eq), name)) {
        return static_cast<int32_t>(i);
      }
    }
    return -1;
  }
  void SetValueOf(const std::string& name, const std::string& value) {
    const int32_t i = FindName(name);
    if (value.empty()) {
      if (i >= 0) entries.erase(entries.begin() + i);
    } else if (i >= 0) {
      entries[i] = name + "=" + value;
    } else {
      entries.push_back(name + "=" + value);
    }
  }
  Entries entries;
};

TEST(StringList, RandomOperationsMatchALinearScan) {
  // Windows' locale also equates "ss" with sharp s and ignores the soft hyphen (octal 255), so
  // names of different bytes and lengths can match there; the reference compares the same way.
  const std::string names[] = {"a",     "A",       "b",       "http-equiv", "HTTP-Equiv",
                               "",      "\xe9",    "\xc9",    "x y",        "\x01n",
                               "\x01N", "caf\xe9", "CAF\xc9", "z",          "ss",
                               "\xdf",  "ab",      "a\255b",  "\xad"};
  const std::string values[] = {"", "", "1", "2", "a=b"};
  std::mt19937 random(20240611);
  const auto pick = [&](auto& options) -> const std::string& {
    return options[random() % std::size(options)];
  };
  TStringList list;
  Reference reference;
  for (int step = 0; step < 20000; ++step) {
    const std::string& name = pick(names);
    const std::string& value = pick(values);
    const std::string entry = random() % 8 == 0 ? name : name + "=" + value;
    const auto count = static_cast<int32_t>(reference.entries.size());
    const auto index = count == 0 ? 0 : static_cast<int32_t>(random() % count);
    switch (random() % 10) {
      case 0:
      case 1:
        list.Append(entry);
        reference.entries.push_back(entry);
        break;
      case 2:
        if (count == 0) break;
        list.ReplaceAt(index, entry);
        reference.entries[index] = entry;
        break;
      case 3:
        if (count == 0) break;
        list.RemoveAt(index);
        reference.entries.erase(reference.entries.begin() + index);
        break;
      case 4:
        if (random() % 50 == 0) {
          list.RemoveAll();
          reference.entries.clear();
        }
        break;
      default:
        list.SetValueOf(name, value);
        reference.SetValueOf(name, value);
        break;
    }
    SCOPED_TRACE(step);
    ASSERT_EQ(list.Count(), static_cast<int32_t>(reference.entries.size()));
    const std::string& probe = pick(names);
    ASSERT_EQ(list.FindName(probe), reference.FindName(probe)) << probe;
    if (list.Count() > 0) {
      const int32_t at = index % list.Count();
      ASSERT_EQ(list.EntryAt(at), reference.entries[at]);
    }
    if (step % 100 == 0) {
      ASSERT_EQ(EntriesOf(list), reference.entries);
    }
  }
}

}  // namespace
}  // namespace kpx
