// TTag: the forgiving parse of tag text, the text assembled again (with values that hold quotes
// written so that they read back), and SetAttribute.
#include "common/tag.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/text.h"

namespace kpx {
namespace {

using Entries = std::vector<std::string>;

Entries EntriesOf(const TStringList& list) {
  Entries entries;
  for (int32_t i = 0; i < list.Count(); ++i) entries.push_back(list.EntryAt(i));
  return entries;
}

TTag TagOf(const std::string& name, const Entries& entries) {
  TTag tag;
  tag.Name = name;
  for (const std::string& entry : entries) tag.Attributes.Append(entry);
  return tag;
}

TEST(Tag, SetTextParsesForgivingly) {
  struct Case {
    std::string text;
    std::string name;
    Entries entries;
  } cases[] = {
      {"", "", {}},
      {"META", "META", {}},
      {"META a b c", "META", {"a=", "b=", "c="}},
      {"META a=1 b=\"2\" c='3'", "META", {"a=1", "b=2", "c=3"}},
      // Blanks around "=" are allowed; tabs and line breaks are blanks too.
      {"META a = 1", "META", {"a=1"}},
      {"META a\t=\r\n'1'  b  =  \"2\"", "META", {"a=1", "b=2"}},
      // Values are trimmed; an empty one is not stored and removes an earlier attribute.
      {"META a=\"  x  y  \"", "META", {"a=x  y"}},
      {"META a=1 b=2 a=\"\"", "META", {"b=2"}},
      {"META a=1 a='   '", "META", {}},
      {"META a=1 b=2 a=   ", "META", {"b=2"}},
      {"META a=", "META", {}},
      // Each quote may hold the other one.
      {"META content='He said \"hi\"'", "META", {"content=He said \"hi\""}},
      {"META content=\"it's\"", "META", {"content=it's"}},
      // An unclosed quote takes the rest of the text, trimmed; nothing after it is read.
      {"META a=\" x  b=2 ", "META", {"a=x  b=2"}},
      {"META b=1 a='x\"", "META", {"b=1", "a=x\""}},
      // A plain value ends at the first blank and may hold "=", quotes and ">".
      {"META a=x=\"y'> b=2", "META", {"a=x=\"y'>", "b=2"}},
      {"META a=1\r\nb=2", "META", {"a=1", "b=2"}},
      // Bytes right after a closing quote begin the next name.
      {"META a=\"1\"b=2", "META", {"a=1", "b=2"}},
      // A repeated name keeps the first position and takes the later value and spelling.
      {"META Name=1 x=2 NAME=3", "META", {"NAME=3", "x=2"}},
      {"META a a=1", "META", {"a=1"}},
      {"META a=1 a", "META", {"a=1", "a="}},
      {"META a A", "META", {"a=", "A="}},
      // Bytes that fit nowhere are skipped one at a time.
      {"META / a=1 /", "META", {"a=1"}},
      {"META \"a\"", "META", {"a="}},
      {"META =x", "META", {"x="}},
      {"META caf\xe9=1", "META", {"caf=", "1="}},
      // A text that does not begin with a name has an empty Name; the tag name is then read as
      // an attribute.
      {"<META a=1>", "", {"META=", "a=1>"}},
      {" META a=1", "", {"META=", "a=1"}},
      // Bytes 1 and 2 are name bytes where a name is read and blanks where blanks are skipped.
      {"M\x01T\x02 a=1", "M\x01T\x02", {"a=1"}},
      {"META a=1\x01"
       "b=\"2\"\x02"
       "c",
       "META",
       {"a=1", "b=2", "c="}},
      {"META a\x01=1", "META", {"a\x01=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    TTag tag;
    tag.SetText(c.text);
    EXPECT_EQ(tag.Name, c.name);
    EXPECT_EQ(EntriesOf(tag.Attributes), c.entries);
  }
}

TEST(Tag, SetTextReplacesEverythingAndReadsItsOwnText) {
  TTag tag;
  tag.SetText("SCRIPT language=VBScript runat=server");
  EXPECT_EQ(tag.GetAttribute("LANGUAGE"), "VBScript");
  EXPECT_EQ(tag.GetAttribute("Runat"), "server");
  EXPECT_EQ(tag.GetAttribute("src"), "");
  tag.SetText("META a=1");
  EXPECT_EQ(tag.Name, "META");
  EXPECT_EQ(EntriesOf(tag.Attributes), (Entries{"a=1"}));
  tag.SetText(tag.Name);
  EXPECT_EQ(tag.Name, "META");
  EXPECT_EQ(tag.Attributes.Count(), 0);
}

TEST(Tag, GetTextWritesOneSpaceAndAQuotedValuePerAttribute) {
  struct Case {
    std::string name;
    Entries entries;
    std::string text;
  } cases[] = {
      {"META", {}, "META"},
      {"", {"a=1"}, ""},
      {"META", {"a=", "b=", "c="}, "META a=\"\" b=\"\" c=\"\""},
      {"META",
       {"http-equiv=refresh", "content=5;url=x.htm"},
       "META http-equiv=\"refresh\" content=\"5;url=x.htm\""},
      {"META", {"a=it's"}, "META a=\"it's\""},
      {"META", {"a=x y=z"}, "META a=\"x y=z\""},
      // A repeated name is written with the first entry's value.
      {"META", {"a=1", "a="}, "META a=\"1\" a=\"1\""},
      {"META", {"a=1", "b=2", "A=3"}, "META a=\"1\" b=\"2\" A=\"1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TagOf(c.name, c.entries).GetText(), c.text);
  }
}

// Writing every value between double quotes broke the tag, and with it the user's document,
// as soon as a value held a double quote.
TEST(Tag, GetTextQuotesValuesThatHoldDoubleQuotesSoTheyReadBack) {
  struct Case {
    std::string value;
    std::string written;
    std::string read_back;
  } cases[] = {
      {"He said \"hi\"", "'He said \"hi\"'", "He said \"hi\""},
      {"\"", "'\"'", "\""},
      // Both kinds of quote: double quotes as character references.
      {"it's \"x\"", "\"it's &quot;x&quot;\"", "it's &quot;x&quot;"},
      {"'\"'", "\"'&quot;'\"", "'&quot;'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TTag tag = TagOf("META", {"name=x", "content=" + c.value, "lang=fr"});
    const std::string text = tag.GetText();
    EXPECT_EQ(text, "META name=\"x\" content=" + c.written + " lang=\"fr\"");
    TTag again;
    again.SetText(text);
    EXPECT_EQ(EntriesOf(again.Attributes),
              (Entries{"name=x", "content=" + c.read_back, "lang=fr"}));
  }
  TTag tag;
  tag.SetText("META content='He said \"hi\"'");
  EXPECT_EQ(tag.GetText(), "META content='He said \"hi\"'");
}

// For attributes of unique names and non-empty values (holding at most one kind of quote),
// parsing the assembled text gives back the same entries.
TEST(Tag, SetTextOfGetTextGivesBackTheEntries) {
  std::mt19937 random(7);
  const std::string name_bytes = "abcXYZ09-_\x01\x02";
  const std::string value_bytes = "aZ9 \t=<>/;&'\"\x01\xe9\xff";
  const auto byte_of = [&](const std::string& bytes) { return bytes[random() % bytes.size()]; };
  for (int round = 0; round < 500; ++round) {
    TTag tag;
    tag.Name = std::string(1, static_cast<char>('A' + random() % 26));
    for (int n = static_cast<int>(random() % 3); n > 0; --n) tag.Name += byte_of(name_bytes);
    const int attributes = static_cast<int>(random() % 6);
    for (int i = 0; i < attributes; ++i) {
      // A name that begins with a blank byte would lose it; the number keeps names unique.
      std::string name = std::string(1, static_cast<char>('a' + random() % 26)) + std::to_string(i);
      for (int n = static_cast<int>(random() % 3); n > 0; --n) name += byte_of(name_bytes);
      std::string value;
      for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) value += byte_of(value_bytes);
      if (value.find('"') != std::string::npos) std::erase(value, '\'');
      value = std::string(TrimBlanks(value));
      if (value.empty()) value = "v";
      tag.Attributes.Append(name + "=" + value);
    }
    const std::string text = tag.GetText();
    SCOPED_TRACE(testing::PrintToString(text));
    TTag again;
    again.SetText(text);
    EXPECT_EQ(again.Name, tag.Name);
    EXPECT_EQ(EntriesOf(again.Attributes), EntriesOf(tag.Attributes));
  }
}

TEST(Tag, SetAttributeKeepsTheStoredNameAndIgnoresNoChange) {
  struct Case {
    const char* what;
    std::string text;
    std::string name, value;
    Entries entries;
  } cases[] = {
      {"same value", "META a=x b=1", "a", "x", {"a=x", "b=1"}},
      {"same value in blanks", "META a=x b=1", "A", " \tx\r\n", {"a=x", "b=1"}},
      {"letter case of the value counts", "META a=x", "a", "X", {"a=X"}},
      {"new value, stored capitals stay", "META CONTENT=1", "content", "2", {"CONTENT=2"}},
      {"value trimmed", "META a=1", "a", "  2  ", {"a=2"}},
      {"blanks remove", "META a=1 b=2", "A", "   ", {"b=2"}},
      {"empty removes", "META a=1 b=2", "b", "", {"a=1"}},
      {"new name goes last", "META b=1 c", "a", "x", {"b=1", "c=", "a=x"}},
      {"absent and empty", "META b=1", "a", " ", {"b=1"}},
      {"empty value stays empty", "META a", "a", "", {"a="}},
      {"empty value filled", "META A", "a", "1", {"A=1"}},
      {"only the first of a name", "META a=1 x A", "A", "3", {"a=3", "x=", "A="}},
      {"empty name", "META a=1", "", "x", {"a=1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTag tag;
    tag.SetText(c.text);
    tag.SetAttribute(c.name, c.value);
    EXPECT_EQ(EntriesOf(tag.Attributes), c.entries);
  }
}

// ReadTagAttributes gives the Name and the GetAttribute answers of a parsed tag, also where
// the list's rules decide: repeated names, removal by an empty value, names without "=" beside
// a valued one, letter case, an unclosed quote.
TEST(Tag, ReadTagAttributesAnswersAsTheParsedTag) {
  struct Case {
    const char* what;
    std::string text;
    std::string language;  // the answer for "language"
    std::string runat;     // and for "runat"
  } cases[] = {
      {"none", "SCRIPT", "", ""},
      {"empty text", "", "", ""},
      {"both", "SCRIPT language=\"VBScript\" runat=server", "VBScript", "server"},
      {"letter case", "script LANGUAGE='JScript' RunAt=\"Server\"", "JScript", "Server"},
      {"last value wins", "SCRIPT language=a language=b", "b", ""},
      {"empty value removes", "SCRIPT language=a language=\"\"", "", ""},
      {"removed, then set again", "SCRIPT language=a language=\"\" language=c", "c", ""},
      {"valueless first stays empty", "SCRIPT language language=x", "x", ""},
      {"removal leaves the valueless", "SCRIPT language=a language language=''", "", ""},
      {"valueless after a value", "SCRIPT language=a language", "a", ""},
      {"trimmed", "SCRIPT language=\"  VBScript \"", "VBScript", ""},
      {"equals at the end", "SCRIPT runat=server language=", "", "server"},
      {"unclosed quote", "SCRIPT runat='server language=x", "", "server language=x"},
      {"other names", "SCRIPT lang=x languages=y runat2=z", "", ""},
  };
  static constexpr std::string_view kNames[] = {"language", "runat"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTag tag;
    tag.SetText(c.text);
    std::string_view values[2];
    EXPECT_EQ(ReadTagAttributes(c.text, kNames, values), tag.Name);
    EXPECT_EQ(values[0], c.language);
    EXPECT_EQ(values[1], c.runat);
    EXPECT_EQ(values[0], tag.GetAttribute("language"));
    EXPECT_EQ(values[1], tag.GetAttribute("runat"));
  }
}

}  // namespace
}  // namespace kpx
