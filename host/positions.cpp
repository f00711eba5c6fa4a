#include "host/positions.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kpx::host {
namespace {

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The second unit of a surrogate pair: it adds no character.
bool InsidePair(std::u16string_view text, std::size_t position) {
  return position > 0 && position < text.size() && IsLowSurrogate(text[position]) &&
         IsHighSurrogate(text[position - 1]);
}

bool IsLineBreak(char16_t unit) { return unit == '\n' || unit == '\r'; }

}  // namespace

std::string_view ColumnUnitName(ColumnUnit unit) {
  switch (unit) {
    case ColumnUnit::kChar:
      return "char";
    case ColumnUnit::kUtf16:
      return "utf16";
    case ColumnUnit::kByte:
      return "byte";
  }
  return "";
}

PositionIndex::PositionIndex(std::u16string_view text, Encoding encoding,
                             std::vector<ShortUnit> short_units, std::size_t input_size)
    : encoding_(encoding), input_size_(input_size), short_units_(std::move(short_units)) {
  const std::size_t size = text.size();
  checkpoints_.reserve(size / kCheckpointSpan + 1);
  Cursor cursor;
  cursor.byte = ByteOrderMarkSize(encoding_);
  cursor.line_start_byte = cursor.byte;
  for (std::size_t block = 0; block <= size; block += kCheckpointSpan) {
    checkpoints_.push_back(cursor);
    const std::size_t end = std::min(block + kCheckpointSpan, size);
    if (!AdvanceOverAsciiLines(text, block, end, &cursor)) Advance(text, block, end, &cursor);
  }
}

// A line begins after a line feed, and after a carriage return that no line feed follows. The
// second unit of a surrogate pair adds no column: the pair is one character.
void PositionIndex::Advance(std::u16string_view text, std::size_t from, std::size_t to,
                            Cursor* cursor) const {
  Cursor at = *cursor;
  auto short_unit =
      std::lower_bound(short_units_.cbegin(), short_units_.cend(), from,
                       [](const ShortUnit& unit, std::size_t p) { return unit.position < p; });
  for (std::size_t position = from; position < to; ++position) {
    const char16_t unit = text[position];
    if (short_unit != short_units_.cend() && short_unit->position == position) {
      at.byte += short_unit->bytes;
      ++short_unit;
    } else {
      at.byte += UnitInputSize(encoding_, unit);
    }
    if (unit == 0) ++at.nuls;
    const bool line_end =
        unit == '\n' ||
        (unit == '\r' && (position + 1 == text.size() || text[position + 1] != '\n'));
    if (line_end) {
      ++at.line;
      at.column = 1;
      at.line_start = position + 1;
      at.line_start_byte = at.byte;
    } else if (!InsidePair(text, position)) {
      ++at.column;
    }
  }
  *cursor = at;
}

// Most runs of text are ASCII without carriage returns or NULs. There every unit is one column
// and one ASCII unit's width of input, and only line feeds begin lines, so counting them and
// finding the last one moves the cursor: two passes that compile to a few wide instructions per
// unit, where Advance takes a branch or two.
bool PositionIndex::AdvanceOverAsciiLines(std::u16string_view text, std::size_t from,
                                          std::size_t to, Cursor* cursor) const {
  const char16_t* const units = text.data();
  // Counters as wide as the units, which a block of kCheckpointSpan units cannot overflow, so
  // that the counting works on many units at once.
  static_assert(kCheckpointSpan <= UINT16_MAX);
  uint16_t others = 0;
  uint16_t line_feeds = 0;
  for (std::size_t position = from; position < to; ++position) {
    const char16_t unit = units[position];
    others += (unit >= 0x80) | (unit == '\r') | (unit == 0);
    line_feeds += unit == '\n';
  }
  if (others != 0) return false;
  const std::size_t width = UnitInputSize(encoding_, u'a');
  const std::size_t from_byte = cursor->byte;
  cursor->byte += (to - from) * width;
  if (line_feeds == 0) {
    cursor->column += to - from;
    return true;
  }
  cursor->line += line_feeds;
  std::size_t line_start = to;
  while (units[line_start - 1] != '\n') --line_start;
  cursor->column = to - line_start + 1;
  cursor->line_start = line_start;
  cursor->line_start_byte = from_byte + (line_start - from) * width;
  return true;
}

PositionIndex::Cursor PositionIndex::CursorAt(std::u16string_view text,
                                              std::size_t position) const {
  position = std::min(position, text.size());
  const std::size_t from = position / kCheckpointSpan * kCheckpointSpan;
  Cursor cursor = checkpoints_[from / kCheckpointSpan];
  if (!AdvanceOverAsciiLines(text, from, position, &cursor)) {
    Advance(text, from, position, &cursor);
  }
  return cursor;
}

std::size_t PositionIndex::ColumnIn(const Cursor& cursor, std::size_t position, ColumnUnit unit) {
  switch (unit) {
    case ColumnUnit::kChar:
      break;
    case ColumnUnit::kUtf16:
      return position - cursor.line_start + 1;
    case ColumnUnit::kByte:
      return cursor.byte - cursor.line_start_byte + 1;
  }
  return cursor.column;
}

std::size_t PositionIndex::ByteOffset(std::u16string_view text, std::size_t position) const {
  // The end of the text is the end of the input, also after an odd last byte of UTF-16.
  if (position >= text.size()) return input_size_;
  return CursorAt(text, position).byte;
}

LineColumn PositionIndex::LineColumnOf(std::u16string_view text, std::size_t position,
                                       ColumnUnit unit) const {
  position = std::min(position, text.size());
  const Cursor cursor = CursorAt(text, position);
  return {cursor.line, ColumnIn(cursor, position, unit)};
}

std::size_t PositionIndex::NulsBefore(std::u16string_view text, std::size_t position) const {
  return CursorAt(text, position).nuls;
}

std::size_t PositionIndex::OffsetOf(std::u16string_view text, LineColumn at,
                                    ColumnUnit unit) const {
  // The last checkpoint that lies before the line, or on it before the column: lines
  // and, along one line, columns rise with the checkpoints.
  const auto before = [&](const Cursor& c, std::size_t index) {
    return c.line < at.line ||
           (c.line == at.line && ColumnIn(c, index * kCheckpointSpan, unit) < at.column);
  };
  std::size_t index = 0;  // before() holds for checkpoints [1, low) and not from high on
  std::size_t low = 1, high = checkpoints_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (before(checkpoints_[middle], middle)) {
      index = middle;
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  std::size_t position = index * kCheckpointSpan;
  Cursor cursor = checkpoints_[index];
  while (position < text.size() && cursor.line < at.line) {
    Advance(text, position, position + 1, &cursor);
    ++position;
  }
  if (cursor.line < at.line) return text.size();
  while (position < text.size() && !IsLineBreak(text[position]) &&
         (ColumnIn(cursor, position, unit) < at.column || InsidePair(text, position))) {
    Advance(text, position, position + 1, &cursor);
    ++position;
  }
  return position;
}

}  // namespace kpx::host
