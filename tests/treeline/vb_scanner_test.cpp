/*
 * Runs the VBScript procedure scanner over short texts and compares the reported items, in order,
 * with expected labels, positions and languages. Most tests go through Scan, which hands the text
 * to the shared collecting callback under the label "vbs". The position test instead passes its
 * own conversion to 8-bit text, so its result does not depend on the machine's code page. The last
 * tests cover a callback that answers false, null arguments and a NUL inside the text.
 */
#include "treeline/vb_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/treeline/tree_items.h"

namespace kpx {
namespace {

using testing::CollectItems;
using testing::Item;
using testing::ItemSink;

// The text is passed on as a bare pointer, so the scanner finds its end by the NUL and not by the
// string's size.
std::vector<Item> Scan(const std::u16string& content, int stop_after = -1) {
  return testing::ScanWith(&ScanVbProcedures, "vbs", content, stop_after);
}

void RunCases(const std::vector<testing::ScanCase>& cases) {
  for (const testing::ScanCase& c : cases) {
    // A mismatch does not end the loop, so the trace is what tells which row failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Scan(c.content), c.items);
  }
}

// An item runs from its keyword to the end of the name; the label's "()" is added and not counted.
// In the first row "Sub Foo" covers 0 to 7, and "Function Bar" starts at 18, after the 10 units of
// the first line and the 8 of the second. While a procedure is open, further headers are not
// reported until the closing keyword of its own kind.
TEST(VbScanner, HeadersAndClosingKeywords) {
  RunCases({
      {"a Sub and a Function",
       u"Sub Foo()\nEnd Sub\nFunction Bar(x)\nEnd Function",
       {{"Sub Foo()", 0, 7, "vbs"}, {"Function Bar()", 18, 30, "vbs"}}},
      {"empty text", u"", {}},
      {"letter case does not count",
       u"SUB a\nEND SUB\nsub b\nend sub\nsUb c",
       {{"Sub a()", 0, 5, "vbs"}, {"Sub b()", 14, 19, "vbs"}, {"Sub c()", 28, 33, "vbs"}}},
      {"a tab instead of the keyword's space", u"Sub\tFoo\nFunction\tBar", {}},
      {"a closing keyword with two spaces leaves the Sub open",
       u"Sub a\nEnd  Sub\nSub b\nEnd\tSub\nSub c",
       {{"Sub a()", 0, 5, "vbs"}}},
      {"spaces and tabs before the name are skipped",
       u"Sub \t  Foo",
       {{"Sub Foo()", 0, 10, "vbs"}}},
      {"a line break before the name gives an empty name", u"Sub \nFoo", {{"Sub ()", 0, 4, "vbs"}}},
      {"a parenthesis right after the keyword", u"Function (x)", {{"Function ()", 0, 9, "vbs"}}},
      {"the keyword as the last bytes", u"x = 1: Sub ", {{"Sub ()", 7, 11, "vbs"}}},
      {"a name up to the end", u"Sub Foo", {{"Sub Foo()", 0, 7, "vbs"}}},
      {"a name is cut before a letter above 127", u"Sub Ab\u00e9c()", {{"Sub Ab()", 0, 6, "vbs"}}},
      {"digits and underscores, also first", u"Sub 1_a2 ()", {{"Sub 1_a2()", 0, 8, "vbs"}}},
      {"a modifier is not part of the item", u"Private Sub Foo()", {{"Sub Foo()", 8, 15, "vbs"}}},
      {"a keyword at the end of a longer word", u"Call MySub x", {{"Sub x()", 7, 12, "vbs"}}},
      {"a Function inside an open Sub, and the other kind's closing keyword",
       u"Sub a\nFunction b\nEnd Function\nEnd Sub\nFunction c",
       {{"Sub a()", 0, 5, "vbs"}, {"Function c()", 38, 48, "vbs"}}},
      {"a Sub inside an open Function",
       u"Function a\nSub b\nEnd Sub\nEnd Function\nSub c",
       {{"Function a()", 0, 10, "vbs"}, {"Sub c()", 38, 43, "vbs"}}},
  });
}

// In the second row the quotes at 6 and 7 are one doubled quote, so the string runs on to the
// quote at 13 and the first keyword that counts is at 17.
TEST(VbScanner, StringsAndComments) {
  RunCases({
      {"a keyword inside a string", u"x = \"Sub a\" : Sub b", {{"Sub b()", 14, 19, "vbs"}}},
      {"a doubled quote leaves the string open",
       u"x = \"a\"\"Sub c\" : Sub b",
       {{"Sub b()", 17, 22, "vbs"}}},
      {"an apostrophe inside a string is text",
       u"x = \"it's\" : Sub a",
       {{"Sub a()", 13, 18, "vbs"}}},
      {"Rem comments are not recognised", u"Rem Sub x", {{"Sub x()", 4, 9, "vbs"}}},
      {"a text that ends inside a string", u"x = \"Sub a", {}},
  });
}

// As the rules first stood, comments were not recognised, so an ordinary comment that mentions a
// keyword opened a phantom procedure and hid every later one.
TEST(VbScanner, ApostropheCommentsHideKeywordsAndQuotes) {
  // A lone carriage return also ends a comment: in the second row it stands at 6, and the header
  // after it is found at 7.
  RunCases({
      {"a keyword in a comment",
       u"' The Rnd Function should be secure\nSub a\nEnd Sub",
       {{"Sub a()", 36, 41, "vbs"}}},
      {"a quote in a comment does not open a string",
       u"' it\"s\rSub a",
       {{"Sub a()", 7, 12, "vbs"}}},
      {"a comment after a header",
       u"Sub a ' Sub b\nEnd Sub\nSub c",
       {{"Sub a()", 0, 5, "vbs"}, {"Sub c()", 22, 27, "vbs"}}},
      {"a closing keyword in a comment does not close",
       u"Sub a\n' End Sub\nSub b",
       {{"Sub a()", 0, 5, "vbs"}}},
      {"a comment up to the end of the text", u"' Sub a", {}},
  });
}

// A stand-in for a double-byte code page: every code unit above 127 becomes two bytes.
std::string DoubleByteAnsi(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Both bytes are above 127, so neither can pass for a letter, a quote or a line break. A
      // surrogate pair is two units and gives four bytes.
      out.append("\x81\x81");
    }
  }
  return out;
}

// As the rules first stood, Start and End were byte positions of the 8-bit copy, which point at
// the wrong place after a character that became two bytes.
TEST(VbScanner, PositionsCountCharactersOfTheContent) {
  // Three units above 127 come before the Sub, so it starts at unit 10 but at byte 13 of the
  // converted text; the Function, after a fourth, starts at unit 29 but byte 33.
  const std::u16string content =
      u"x = \"\u4e2d\U0001F600\"\nSub Foo\u6587()\nEnd Sub\nFunction Bar";
  ItemSink sink;
  ScanVbProceduresConverted("vbs", content, &DoubleByteAnsi, &CollectItems, &sink);
  const std::vector<Item> expected = {{"Sub Foo()", 10, 17, "vbs"},
                                      {"Function Bar()", 29, 41, "vbs"}};
  EXPECT_EQ(sink.items, expected);
  // The last item must end exactly at the end of the content, 41 units, though its converted form
  // has 45 bytes.
  EXPECT_EQ(content.size(), 41u);
}

TEST(VbScanner, FalseAnswerStopsAtOnce) {
  const std::u16string content = u"Sub a\nEnd Sub\nSub b\nEnd Sub\nFunction c\nEnd Function";
  // The callback records an item before it answers, so a scanner that went on after the false
  // answer would leave more than one here.
  EXPECT_EQ(Scan(content, /*stop_after=*/1).size(), 1u);
  EXPECT_EQ(Scan(content, /*stop_after=*/2).size(), 2u);
  EXPECT_EQ(Scan(content).size(), 3u);
}

TEST(VbScanner, NullContentAndLanguage) {
  ItemSink sink;
  ScanVbProcedures("vbs", nullptr, &CollectItems, &sink);
  EXPECT_TRUE(sink.items.empty());
  // The sink is still empty after the null content, so it can be used again. The callback builds a
  // string from the item's language, so a null language has to arrive there as an empty text.
  ScanVbProcedures(nullptr, u"Sub a", &CollectItems, &sink);
  ASSERT_EQ(sink.items.size(), 1u);
  EXPECT_EQ(sink.items[0].language, "");
}

TEST(VbScanner, NothingAfterTheNulIsRead) {
  // The explicit length keeps the second header in the string; without it the constructor would
  // stop at the NUL and the test would prove nothing.
  const std::u16string content(u"Sub a\0Sub b", 11);
  EXPECT_EQ(Scan(content), (std::vector<Item>{{"Sub a()", 0, 5, "vbs"}}));
}

}  // namespace
}  // namespace kpx
