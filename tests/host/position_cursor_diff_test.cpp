// Differential tests of PositionCursor, which answers line and column queries by walking on from
// its last answer, against the plain form: PositionIndex::LineColumnOf through the document,
// which walks from the checkpoint before each position. The two must agree in every column unit
// whatever the order of the queries: forward unit by unit, backward, the same position again,
// jumps within a checkpoint span and across many, past the end; on texts with every kind of line
// end, characters beyond ASCII, surrogate pairs and NULs, read as UTF-8 (with and without a
// byte-order mark), Windows-1252 and UTF-16, and while a NUL mark stands in the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/position_cursor.h"
#include "tests/host/generated_bytes.h"

namespace kpx::host {
namespace {

using generated::Generate;
using generated::Variants;

constexpr ColumnUnit kUnits[] = {ColumnUnit::kChar, ColumnUnit::kUtf16, ColumnUnit::kByte};
constexpr std::size_t kSpan = 256;  // the index's checkpoint span, which the jumps cross

// Asks one cursor for every position of `order` in turn, in every unit, and expects the plain
// answers.
void ExpectSameInOrder(const Document& document, const std::vector<std::size_t>& order,
                       const char* what) {
  SCOPED_TRACE(what);
  for (const ColumnUnit unit : kUnits) {
    SCOPED_TRACE(ColumnUnitName(unit));
    PositionCursor cursor = document.Cursor();
    for (std::size_t k = 0; k < order.size(); ++k) {
      ASSERT_EQ(cursor.LineColumnOf(order[k], unit), document.LineColumnOf(order[k], unit))
          << "query " << k << " at " << order[k];
    }
  }
  // One cursor for all units: what it keeps between queries does not depend on the unit.
  PositionCursor cursor = document.Cursor();
  for (std::size_t k = 0; k < order.size(); ++k) {
    const ColumnUnit unit = kUnits[k % std::size(kUnits)];
    ASSERT_EQ(cursor.LineColumnOf(order[k], unit), document.LineColumnOf(order[k], unit))
        << "mixed units, query " << k << " at " << order[k];
  }
}

// The orders of queries that a cursor must answer like the plain lookup.
void ExpectSameInEveryOrder(const Document& document, std::mt19937_64& random) {
  const std::size_t size = document.text().size();
  std::vector<std::size_t> forward(size + 1);
  for (std::size_t p = 0; p <= size; ++p) forward[p] = p;
  ExpectSameInOrder(document, forward, "forward, every position");
  std::vector<std::size_t> backward(forward.rbegin(), forward.rend());
  ExpectSameInOrder(document, backward, "backward, every position");

  std::vector<std::size_t> again;
  for (std::size_t p = 0; p <= size; p += 1 + random() % 5) again.insert(again.end(), 3, p);
  ExpectSameInOrder(document, again, "each position three times");

  std::vector<std::size_t> rising;  // gaps shorter and longer than a span, landing anywhere
  for (std::size_t p = 0; p <= size; p += 1 + random() % (random() % 2 ? 40 : 3 * kSpan)) {
    rising.push_back(p);
  }
  ExpectSameInOrder(document, rising, "forward in gaps");

  std::vector<std::size_t> boundaries;  // either side of each checkpoint, forth and back
  for (std::size_t c = 0; c <= size + kSpan; c += kSpan) {
    for (const std::size_t p : {c == 0 ? 0 : c - 1, c, c + 1, c - std::min(c, kSpan - 1)}) {
      boundaries.push_back(p);
    }
  }
  ExpectSameInOrder(document, boundaries, "around the checkpoints");

  std::vector<std::size_t> jumps;  // mostly forward, now and then back, some past the end
  std::size_t p = 0;
  for (int k = 0; k < 400; ++k) {
    switch (random() % 6) {
      case 0:
        p = random() % (size + 1);
        break;
      case 1:
        p -= std::min<std::size_t>(p, random() % 30);
        break;
      case 2:
        p = size + random() % 3;
        break;
      default:
        p += random() % 60;
    }
    jumps.push_back(p);
  }
  ExpectSameInOrder(document, jumps, "random jumps");
}

TEST(PositionCursorDifferential, GeneratedTextsInEveryEncodingAndOrder) {
  std::mt19937_64 random(1818);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    // A few checkpoint spans long: ASCII lines, and pieces with every kind of line end, NULs,
    // characters of two to four bytes and bytes that break UTF-8 (read then as Windows-1252).
    const std::string text =
        Generate(random, 100 + random() % 1200, round % 3 == 0, round % 2 == 0);
    for (const std::string& bytes : Variants(text)) {
      const Document document = Document::Read(bytes);
      SCOPED_TRACE(EncodingName(document.encoding()));
      ExpectSameInEveryOrder(document, random);
    }
  }
}

// Lines that end with CR LF, CR alone and LF alone on either side of a checkpoint, where a walk
// that stops between the CR and its LF and goes on from there must still count one line end.
TEST(PositionCursorDifferential, LineEndsAtTheCheckpoints) {
  const std::string ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n"};
  std::mt19937_64 random(7);
  for (const std::string& end : ends) {
    for (std::size_t before = kSpan - 3; before <= kSpan + 1; ++before) {
      SCOPED_TRACE(testing::Message() << before << " units, then " << end.size() << " ends");
      const std::string text = std::string(before, 'a') + end + "\xC3\xA9" + end + "b" + end;
      for (const std::string& bytes : Variants(text)) {
        const Document document = Document::Read(bytes);
        ExpectSameInEveryOrder(document, random);
      }
    }
  }
}

// A hook's NUL mark stands at the end of a block while its items are placed; the cursor walks
// over it and past it, and answers as it does once the mark is gone.
TEST(PositionCursorDifferential, AcrossANulMark) {
  std::string text;
  while (text.size() < 3 * kSpan) text += "<% Function F(a)\r\n  F = a\r\nEnd Function %>\r\n";
  const Document plain = Document::Read(text);
  Document marked = Document::Read(text);
  for (std::size_t wanted : {std::size_t{5}, kSpan - 1, kSpan, kSpan + 7, 2 * kSpan + 1}) {
    // A mark takes an ASCII unit that ends no line.
    std::size_t at = wanted;
    while (text[at] == '\r' || text[at] == '\n') ++at;
    SCOPED_TRACE(at);
    PositionCursor cursor = marked.Cursor();
    {
      const auto mark = marked.MarkEndAt(at);
      ASSERT_TRUE(mark.has_value());
      for (std::size_t p = at - 4; p <= at + 300; p += 3) {
        ASSERT_EQ(cursor.LineColumnOf(p, ColumnUnit::kByte),
                  plain.LineColumnOf(p, ColumnUnit::kByte))
            << p;
      }
    }
    for (std::size_t p = at + 300; p <= text.size(); p += 5) {
      ASSERT_EQ(cursor.LineColumnOf(p, ColumnUnit::kChar), plain.LineColumnOf(p, ColumnUnit::kChar))
          << p;
    }
  }
}

}  // namespace
}  // namespace kpx::host
