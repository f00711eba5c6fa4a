#include "host/positions.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/document.h"

namespace kpx::host {
namespace {

// "Café news <updated" and an emoji before a "<": where each unit puts the "<".
TEST(Positions, ColumnsInEachUnit) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t position;  // of the "<"
    LineColumn chars, units, bytes_column;
  } cases[] = {
      {"UTF-8, e-acute (2 bytes)", "x\nCaf\xC3\xA9 news <u", 12, {2, 11}, {2, 11}, {2, 12}},
      {"UTF-8, emoji (4 bytes, 2 units)", "\xF0\x9F\x98\x80 <", 3, {1, 3}, {1, 4}, {1, 6}},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF\xC3\xA9<", 1, {1, 2}, {1, 2}, {1, 3}},
      {"Windows-1252, e-acute (1 byte)", "Caf\xE9 <", 5, {1, 6}, {1, 6}, {1, 6}},
      {"UTF-16LE, e-acute",
       std::string("\xFF\xFE"
                   "\xE9\0<\0",
                   6),
       1,
       {1, 2},
       {1, 2},
       {1, 3}},
      {"CRLF ends the line once", "a\r\nb<", 4, {2, 2}, {2, 2}, {2, 2}},
      {"a lone CR ends a line", "a\rb\r<", 4, {3, 1}, {3, 1}, {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Document document = Document::Read(c.bytes);
    ASSERT_EQ(document.text()[c.position], u'<');
    EXPECT_EQ(document.LineColumnOf(c.position, ColumnUnit::kChar), c.chars);
    EXPECT_EQ(document.LineColumnOf(c.position, ColumnUnit::kUtf16), c.units);
    EXPECT_EQ(document.LineColumnOf(c.position, ColumnUnit::kByte), c.bytes_column);
    for (const ColumnUnit unit : {ColumnUnit::kChar, ColumnUnit::kUtf16, ColumnUnit::kByte}) {
      EXPECT_EQ(document.OffsetOf(document.LineColumnOf(c.position, unit), unit), c.position);
    }
  }
}

// Against a plain reference that walks the text from its start for every position: lines,
// columns in every unit, and back, on generated texts long enough to cross many checkpoints.
TEST(Positions, EveryPositionAgreesWithAWalkFromTheStart) {
  const std::u16string pieces[] = {
      u"a",      u"bc",     u"\n",         u"\r",       u"\r\n",
      u"\u00E9", u"\u65E5", u"\U0001F600", u"        ", std::u16string(1, u'\0')};
  std::mt19937 random(15);
  for (int round = 0; round < 20; ++round) {
    std::u16string text;
    const int count = 50 + static_cast<int>(random() % 900);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    const Document document = Document::FromText(text);
    std::size_t line = 1, chars = 1, units = 1, bytes = 1;
    for (std::size_t p = 0; p <= text.size(); ++p) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", position " << p);
      const bool inside_pair = p > 0 && p < text.size() && text[p] >= 0xDC00 && text[p] <= 0xDFFF &&
                               text[p - 1] >= 0xD800 && text[p - 1] <= 0xDBFF;
      // The line feed of a CR LF has a column, but going back gives the line's end, the CR.
      const bool inside_break = p > 0 && p < text.size() && text[p] == '\n' && text[p - 1] == '\r';
      if (!inside_pair) {
        const LineColumn in_chars{line, chars}, in_units{line, units}, in_bytes{line, bytes};
        ASSERT_EQ(document.LineColumnOf(p, ColumnUnit::kChar), in_chars);
        ASSERT_EQ(document.LineColumnOf(p, ColumnUnit::kUtf16), in_units);
        ASSERT_EQ(document.LineColumnOf(p, ColumnUnit::kByte), in_bytes);
      }
      if (!inside_pair && !inside_break) {
        const LineColumn in_chars{line, chars}, in_units{line, units}, in_bytes{line, bytes};
        ASSERT_EQ(document.OffsetOf(in_chars, ColumnUnit::kChar), p);
        ASSERT_EQ(document.OffsetOf(in_units, ColumnUnit::kUtf16), p);
        ASSERT_EQ(document.OffsetOf(in_bytes, ColumnUnit::kByte), p);
      }
      if (p == text.size()) break;
      const char16_t unit = text[p];
      const bool line_end =
          unit == '\n' || (unit == '\r' && (p + 1 == text.size() || text[p + 1] != '\n'));
      if (line_end) {
        ++line;
        chars = units = bytes = 1;
        continue;
      }
      ++units;
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        bytes += 4;
        ++chars;
        ++p;  // the pair's second unit
        ++units;
        continue;
      }
      bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
      ++chars;
    }
  }
}

TEST(Positions, OffsetsOutsideTheTextEndAtItsLinesAndItsEnd) {
  const Document document = Document::FromText(u"ab\ncd\n");
  struct Case {
    LineColumn at;
    std::size_t offset;
  } cases[] = {
      {{1, 9}, 2},  // past the end of line 1: its line break
      {{2, 1}, 3},
      {{3, 1}, 6},  // the empty last line
      {{7, 1}, 6},  // no such line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.line << ":" << c.at.column);
    EXPECT_EQ(document.OffsetOf(c.at, ColumnUnit::kChar), c.offset);
  }
}

}  // namespace
}  // namespace kpx::host
