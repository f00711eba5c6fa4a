/*
 * Pins which function definitions the brace scanner reports and at what positions. A case goes
 * through Scan to ScanBraceFunctions, which hands each find to the CollectItems callback; the
 * ItemSink gathers them for comparison. An item holds a label, the index where the keyword starts,
 * the index of the opening parenthesis and the language. So "function foo(a)" at the start of a
 * text gives "function foo()", 0, 12. Parameters never enter the label.
 */
#include "treeline/brace_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/treeline/tree_items.h"

namespace kpx {
namespace {

using testing::CollectItems;
using testing::Item;
using testing::ItemSink;

// The negative default sets no limit; a positive stop_after ends the scan after that many items.
std::vector<Item> Scan(const std::u16string& content, int stop_after = -1) {
  return testing::ScanWith(&ScanBraceFunctions, "js", content, stop_after);
}

void RunCases(const std::vector<testing::ScanCase>& cases) {
  for (const testing::ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Scan(c.content), c.items);
  }
}

// The keyword needs exactly one space right after it, but nothing is asked of the character before
// it, hence the match at 1 in "xfunction". A name starts with an ASCII letter, underscore or
// dollar, and only blanks may stand between it and the parenthesis. After a failed test the scan
// resumes right behind the keyword, so a quote there still opens a string. In the last case the
// low bytes of U+0122 and U+0166 are a double quote and "f": comparing bytes would lose the first
// function or invent the second.
TEST(BraceScanner, KeywordAndName) {
  RunCases({
      {"nested definitions are hidden",
       u"function foo(a) { function bar() {} }\nfunction baz () {}",
       {{"function foo()", 0, 12, "js"}, {"function baz ()", 38, 51, "js"}}},
      {"empty text", u"", {}},
      {"tab after the keyword", u"function\tfoo() {}", {}},
      {"line break after the keyword", u"function\nfoo() {}", {}},
      {"capital F", u"Function foo() {}", {}},
      {"blanks after the one space are skipped and not copied",
       u"function \t\r\n foo() {}",
       {{"function foo()", 0, 16, "js"}}},
      {"keyword at the end of a longer word",
       u"xfunction foo() {}",
       {{"function foo()", 1, 13, "js"}}},
      {"blanks before the parenthesis stay in the label",
       u"function foo  () {}",
       {{"function foo  ()", 0, 14, "js"}}},
      {"a line break before the parenthesis stays too",
       u"function foo\r\n() {}",
       {{"function foo\r\n()", 0, 14, "js"}}},
      {"second word before the parenthesis", u"function a b() {}", {}},
      {"equals sign before the parenthesis", u"function a = () {}", {}},
      {"digit first", u"function 1x() {}", {}},
      {"letter above 127 first", u"function \u00e9t\u00e9() {}", {}},
      {"letter above 127 inside", u"function ab\u00e9() {}", {}},
      {"underscore first", u"function _private() {}", {{"function _private()", 0, 17, "js"}}},
      {"PHP constructor",
       u"function __construct($a) {}",
       {{"function __construct()", 0, 20, "js"}}},
      {"dollar first and inside",
       u"function $el() {} function a$b1() {}",
       {{"function $el()", 0, 12, "js"}, {"function a$b1()", 18, 31, "js"}}},
      {"anonymous function: the scan goes on after the keyword",
       u"function () {} function f() {}",
       {{"function f()", 15, 25, "js"}}},
      {"a string right after a failed keyword is seen",
       u"function 'function x() {}' function y() {}",
       {{"function y()", 27, 37, "js"}}},
      {"characters are whole 16-bit values",
       u"\u0122function a() {}\u0166unction b() {}",
       {{"function a()", 1, 11, "js"}}},
  });
}

// Once a parenthesis is found, the next brace of any kind opens the body, and nothing is reported
// until that body closes. So "decl" takes the brace of "real" and hides it, and without a brace
// there is no item at all. Inside a body, strings and comments are skipped. The quote in /'/
// therefore opens a string that swallows the closing brace, and "b" stays hidden.
TEST(BraceScanner, BodyBraceAndDepth) {
  RunCases({
      {"a definition without a body takes the next brace",
       u"function decl(); function real() { }",
       {{"function decl()", 0, 13, "js"}}},
      {"even a brace inside a string",
       u"function a(); var s = '{'; function b() {}",
       {{"function a()", 0, 10, "js"}}},
      {"no brace after the parenthesis", u"function a(); function b();", {}},
      {"nested at any depth, reported again after the body",
       u"function a() { if (x) { function b() {} } } function c() {}",
       {{"function a()", 0, 10, "js"}, {"function c()", 44, 54, "js"}}},
      {"top-level blocks and object literals are not counted",
       u"if (x) { function a() {} } var o = { m: function n() {} };",
       {{"function a()", 9, 19, "js"}, {"function n()", 40, 50, "js"}}},
      {"a method in a PHP class body",
       u"class K { function m() {} }",
       {{"function m()", 10, 20, "js"}}},
      {"braces in strings and comments of a body are not counted",
       u"function a() { s = '}' + \"}\"; /* } */ // }\r\n } function b() {}",
       {{"function a()", 0, 10, "js"}, {"function b()", 47, 57, "js"}}},
      {"a regular-expression literal is not recognised",
       u"function a() { r = /'/; } function b() {}",
       {{"function a()", 0, 10, "js"}}},
      {"text ends inside a body", u"function a() { { ", {{"function a()", 0, 10, "js"}}},
  });
}

TEST(BraceScanner, StringsAndComments) {
  RunCases({
      {"keywords inside strings and comments",
       u"'function a() {}' \"function b() {}\" /* function c() {} */ // function d() {}\r"
       u"function e() {}",
       {{"function e()", 77, 87, "js"}}},
      {"an escaped quote does not close the string",
       u"\"a\\\"function x() {}\" function y() {}",
       {{"function y()", 21, 31, "js"}}},
      {"the asterisk of the opener does not close a block comment",
       u"/*/ function x() {} */ function y() {}",
       {{"function y()", 23, 33, "js"}}},
      {"a backslash outside strings is ordinary",
       u"\\'function x() {}' function y() {}",
       {{"function y()", 19, 29, "js"}}},
      {"text ends inside a string, a comment or after a backslash", u"'abc\\", {}},
      {"text ends inside a block comment", u"/* function a() {}", {}},
      {"text ends inside the keyword test", u"function ", {}},
      {"text ends after blanks", u"function   ", {}},
      {"text ends after the name", u"function a", {}},
      {"text ends before the parenthesis", u"function a  ", {}},
      {"text ends before the brace", u"function a (x)", {}},
  });
}

// As the rules first stood, a line comment ended only at a carriage return, so one comment in a
// text with Unix line ends hid every later function.
TEST(BraceScanner, LineFeedEndsALineComment) {
  // In the last row a comment running past the line feed would hide the closing brace at 20, and
  // "b" with it.
  RunCases({
      {"line feed", u"// note\nfunction a() {}", {{"function a()", 8, 18, "js"}}},
      {"carriage return", u"// note\rfunction a() {}", {{"function a()", 8, 18, "js"}}},
      {"inside a body",
       u"function a() { // }\n} function b() {}",
       {{"function a()", 0, 10, "js"}, {"function b()", 22, 32, "js"}}},
  });
}

// As the rules first stood, a backslash stepped over only the quote of its string, so the
// common string "\\" never closed and hid the rest of the script.
TEST(BraceScanner, BackslashStepsOverAnyCharacterInAString) {
  // Backslashes are consumed in pairs with what follows. In the last row the string opens at 4,
  // the pairs are 5-6 and 7-8, and the quote at 9 closes it, so "a" is found at 12.
  RunCases({
      {"escaped backslash in double quotes",
       u"s = \"\\\\\"; function a() {}",
       {{"function a()", 10, 20, "js"}}},
      {"escaped backslash in single quotes",
       u"s = '\\\\'; function a() {}",
       {{"function a()", 10, 20, "js"}}},
      {"the other quote", u"s = '\\\"'; function a() {}", {{"function a()", 10, 20, "js"}}},
      {"escaped backslash before an escaped quote",
       u"s = '\\\\\\''; function a() {}",
       {{"function a()", 12, 22, "js"}}},
  });
}

TEST(BraceScanner, FalseAnswerStopsAtOnce) {
  const std::u16string content = u"function a() {} function b() {} function c() {}";
  EXPECT_EQ(Scan(content, /*stop_after=*/1).size(), 1u);
  EXPECT_EQ(Scan(content, /*stop_after=*/2).size(), 2u);
  EXPECT_EQ(Scan(content).size(), 3u);
}

// Null content reports nothing; a null language still scans and gives items an empty one. Both
// calls share one sink, so the count of 1 relies on the first call adding nothing.
TEST(BraceScanner, NullContentAndLanguage) {
  ItemSink sink;
  ScanBraceFunctions("js", nullptr, &CollectItems, &sink);
  EXPECT_TRUE(sink.items.empty());
  ScanBraceFunctions(nullptr, u"function a() {}", &CollectItems, &sink);
  ASSERT_EQ(sink.items.size(), 1u);
  EXPECT_EQ(sink.items[0].language, "");
}

TEST(BraceScanner, NothingAfterTheNulIsRead) {
  // The explicit length 31 (15 + 1 + 15) keeps the second function in the string; without it the
  // literal would end at the NUL and the case would prove nothing.
  const std::u16string content(u"function a() {}\0function b() {}", 31);
  EXPECT_EQ(Scan(content).size(), 1u);
}

TEST(BraceScanner, PhpEntryGivesTheSameItems) {
  const std::u16string content =
      u"<?php class A { function __construct() {} } // x\nfunction $f ($a) { '}' }";
  // Both entries get the language "js", so their items can be compared whole.
  ItemSink php;
  ScanPhpFunctions("js", content.c_str(), &CollectItems, &php);
  EXPECT_EQ(php.items, Scan(content));
  EXPECT_EQ(php.items.size(), 2u);
}

// Many openers without any brace: the first search for a body runs to the end and ends the
// scan, so the pass stays linear.
TEST(BraceScanner, OpenersWithoutBracesStayLinear) {
  std::u16string content;
  for (int i = 0; i < 100000; ++i) content += u"function f(";
  EXPECT_TRUE(Scan(content).empty());
  // Here every keyword test fails, since the word taken as a name is followed by another word and
  // not by a parenthesis. A quadratic scan would show only as a very long run.
  std::u16string names;
  for (int i = 0; i < 100000; ++i) names += u"function function ";
  EXPECT_TRUE(Scan(names).empty());
}

}  // namespace
}  // namespace kpx
