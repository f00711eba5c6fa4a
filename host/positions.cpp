#include "host/positions.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "common/unit_vectors.h"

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
  compact_ = FitsCompact(size, input_size);
  if (compact_) {
    compact_checkpoints_.reserve(size / kCheckpointSpan + 1);
  } else {
    checkpoints_.reserve(size / kCheckpointSpan + 1);
  }
  Cursor cursor;
  cursor.byte = ByteOrderMarkSize(encoding_);
  cursor.line_start_byte = cursor.byte;
  for (std::size_t block = 0; block <= size; block += kCheckpointSpan) {
    AddCheckpoint(cursor);
    const std::size_t end = std::min(block + kCheckpointSpan, size);
    if (!AdvanceOverPlainLines(text, block, end, &cursor)) Advance(text, block, end, &cursor);
  }
}

bool PositionIndex::FitsCompact(std::size_t size, std::size_t input_size) {
  // A cursor's line, column and offsets are at most the text's size and its byte offsets at most
  // the input's size, each plus one, so below 4 Gi of both every field fits in 32 bits.
  return size < UINT32_MAX && input_size < UINT32_MAX;
}

void PositionIndex::Widen() {
  if (!compact_) return;
  checkpoints_.reserve(compact_checkpoints_.size());
  for (std::size_t k = 0; k < compact_checkpoints_.size(); ++k) {
    checkpoints_.push_back(Checkpoint(k));
  }
  compact_ = false;
  compact_checkpoints_ = {};
}

PositionIndex::Cursor PositionIndex::Checkpoint(std::size_t index) const {
  if (compact_) {
    const CompactCursor& c = compact_checkpoints_[index];
    return {c.line, c.column, c.line_start, c.line_start_byte, c.byte, c.nuls};
  }
  return checkpoints_[index];
}

std::size_t PositionIndex::CheckpointCount() const {
  return compact_ ? compact_checkpoints_.size() : checkpoints_.size();
}

void PositionIndex::AddCheckpoint(const Cursor& cursor) {
  if (!compact_) return checkpoints_.push_back(cursor);
  const auto narrow = [](std::size_t value) { return static_cast<uint32_t>(value); };
  compact_checkpoints_.push_back({narrow(cursor.line), narrow(cursor.column),
                                  narrow(cursor.line_start), narrow(cursor.line_start_byte),
                                  narrow(cursor.byte), narrow(cursor.nuls)});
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

std::size_t PositionIndex::InputBytes(const char16_t* units, std::size_t count) const {
  switch (encoding_) {
    case Encoding::kWindows1252:
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
      return count * UnitInputSize(encoding_, u'a');
    case Encoding::kUtf8Bom:
    case Encoding::kUtf8:
      break;
  }
  // One byte, and one more from U+0080 on and another from U+0800 on (no surrogates here).
  std::size_t bytes = count;
  for (std::size_t k = 0; k < count; ++k) bytes += (units[k] >= 0x80) + (units[k] >= 0x800);
  return bytes;
}

namespace {

// Masks of units are as wide as the processor's word, bit k for unit k: 64 units on a 64-bit
// processor, 32 on a 32-bit one, where a 64-bit mask takes a pair of registers, a shift across
// the pair takes a branch, and counting its bits a 64-bit multiplication.
using Word = std::uintptr_t;
constexpr std::size_t kWordUnits = sizeof(Word) * 8;

// The line feeds and carriage returns among `count` units (at most kWordUnits) as masks, and
// whether any of them may be a NUL or beyond ASCII. Sixteen units at a time are narrowed
// to bytes (vec::Narrow), where each test is one comparison for all of them; the rest one at a
// time.
struct LineMasks {
  Word line_feeds = 0;
  Word returns = 0;
  bool beyond = false;  // a NUL or a unit beyond ASCII; a DEL may be counted too
};

LineMasks LineMasksOf(const char16_t* units, std::size_t count) {
  constexpr std::size_t kStep = 2 * vec::kLanes;
  LineMasks masks;
  // The lowest and the highest byte of the narrowed units, as unsigned bytes.
  using Octets = unsigned char __attribute__((vector_size(16)));
  Octets lowest, highest;
  std::memset(&lowest, 0xFF, sizeof lowest);
  std::memset(&highest, 0, sizeof highest);
  std::size_t k = 0;
  for (; count - k >= kStep; k += kStep) {
    vec::Units first, second;
    std::memcpy(&first, units + k, sizeof first);
    std::memcpy(&second, units + k + vec::kLanes, sizeof second);
    const vec::Bytes bytes = vec::Narrow(first, second);
    masks.line_feeds |= Word{vec::ByteMask(bytes == '\n')} << k;
    masks.returns |= Word{vec::ByteMask(bytes == '\r')} << k;
    const Octets octets = std::bit_cast<Octets>(bytes);
    lowest = octets < lowest ? octets : lowest;
    highest = octets > highest ? octets : highest;
  }
  // ASCII other than NUL and DEL narrows to 1..0x7E, a NUL to 0, a DEL or a unit beyond ASCII to
  // 0x7F and up.
  const auto beyond = std::bit_cast<vec::ByteMarks>((lowest == 0) | (highest >= 0x7F));
  masks.beyond = vec::ByteMask(beyond) != 0;
  for (; k < count; ++k) {
    const char16_t unit = units[k];
    masks.line_feeds |= Word{unit == '\n'} << k;
    masks.returns |= Word{unit == '\r'} << k;
    masks.beyond |= static_cast<uint16_t>(unit - 1) >= 0x7F;
  }
  return masks;
}

// The number of bits set, in a few instructions on any processor: std::popcount calls a library
// function where the target has no instruction for it. The constants repeat the bit patterns
// 01, 0011, 00001111 and 00000001 over the whole word.
constexpr std::size_t BitCount(Word bits) {
  constexpr Word kAll = ~Word{0};
  bits -= (bits >> 1) & (kAll / 3);
  bits = (bits & (kAll / 5)) + ((bits >> 2) & (kAll / 5));
  bits = (bits + (bits >> 4)) & (kAll / 17);
  return static_cast<std::size_t>((bits * (kAll / 255)) >> (kWordUnits - 8));
}
static_assert(BitCount(0) == 0 && BitCount(~Word{0}) == kWordUnits &&
              BitCount((Word{1} << (kWordUnits - 1)) | 0x101u) == 3);

}  // namespace

// Most runs of text hold no NUL, no surrogate and no unit that stands for fewer bytes than its
// value says. There every unit is one column and its input size follows from its value, and a
// line ends at every line feed and at every carriage return that no line feed follows, so the
// line ends as a bit mask per word of units, their count and the highest of them move the cursor:
// a few wide instructions per sixteen units, where Advance takes a branch or two per unit. CR LF
// text goes as fast as text with line feeds; a run beyond ASCII takes a second pass for its UTF-8
// widths.
bool PositionIndex::AdvanceOverPlainLines(std::u16string_view text, std::size_t from,
                                          std::size_t to, Cursor* cursor) const {
  if (from == to) return true;
  const char16_t* const units = text.data();
  std::size_t line_ends = 0;
  std::size_t line_start = from;  // after the last line end
  bool beyond = false;
  for (std::size_t at = from; at < to; at += kWordUnits) {
    const std::size_t count = std::min(kWordUnits, to - at);
    const LineMasks masks = LineMasksOf(units + at, count);
    beyond |= masks.beyond;
    // A carriage return ends a line unless a line feed follows it: the next unit of the masks,
    // or for the last one the unit after them (after the run, the text's own next unit).
    const bool feed_after = at + count < text.size() && units[at + count] == '\n';
    const Word followed = (masks.line_feeds >> 1) | (Word{feed_after} << (count - 1));
    const Word ends = masks.line_feeds | (masks.returns & ~followed);
    if (ends == 0) continue;
    line_ends += BitCount(ends);
    line_start = at + kWordUnits - static_cast<std::size_t>(std::countl_zero(ends));
  }
  // Counters as wide as the units, which a block of kCheckpointSpan units cannot overflow, so
  // that the counting works on many units at once.
  static_assert(kCheckpointSpan <= UINT16_MAX);
  uint16_t wide = 0;  // UTF-8 bytes beyond the first of each unit
  if (beyond) {
    uint16_t others = 0;  // NULs and surrogates
    for (std::size_t position = from; position < to; ++position) {
      const char16_t unit = units[position];
      others += (unit == 0) | ((unit & 0xF800) == 0xD800);
      wide += (unit >= 0x80) + (unit >= 0x800);
    }
    if (others != 0) return false;
  }
  const auto short_unit =
      std::lower_bound(short_units_.cbegin(), short_units_.cend(), from,
                       [](const ShortUnit& unit, std::size_t p) { return unit.position < p; });
  if (short_unit != short_units_.cend() && short_unit->position < to) return false;

  const bool utf8 = encoding_ == Encoding::kUtf8 || encoding_ == Encoding::kUtf8Bom;
  cursor->byte += utf8 ? (to - from) + wide : (to - from) * UnitInputSize(encoding_, u'a');
  if (line_ends == 0) {
    cursor->column += to - from;
    return true;
  }
  cursor->line += line_ends;
  cursor->column = to - line_start + 1;
  cursor->line_start = line_start;
  // The line's start from the end: the units after the last line end are the fewer, mostly.
  const std::size_t after = to - line_start;
  cursor->line_start_byte = cursor->byte - (wide == 0 ? after * UnitInputSize(encoding_, u'a')
                                                      : InputBytes(units + line_start, after));
  return true;
}

PositionIndex::Cursor PositionIndex::CursorAt(std::u16string_view text,
                                              std::size_t position) const {
  position = std::min(position, text.size());
  const std::size_t from = position / kCheckpointSpan * kCheckpointSpan;
  Cursor cursor = Checkpoint(from / kCheckpointSpan);
  WalkOn(text, from, position, &cursor);
  return cursor;
}

void PositionIndex::WalkOn(std::u16string_view text, std::size_t from, std::size_t to,
                           Cursor* cursor) const {
  if (!AdvanceOverPlainLines(text, from, to, cursor)) Advance(text, from, to, cursor);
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
  // Only the NULs: a count from the checkpoint before, without the rest of a cursor's walk.
  position = std::min(position, text.size());
  const std::size_t from = position / kCheckpointSpan * kCheckpointSpan;
  uint16_t nuls = 0;  // fewer than kCheckpointSpan
  for (std::size_t p = from; p < position; ++p) nuls += text[p] == 0;
  return Checkpoint(from / kCheckpointSpan).nuls + nuls;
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
  std::size_t low = 1, high = CheckpointCount();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (before(Checkpoint(middle), middle)) {
      index = middle;
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  std::size_t position = index * kCheckpointSpan;
  Cursor cursor = Checkpoint(index);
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

PositionIndexBuilder::PositionIndexBuilder(std::size_t expected_units)
    : expected_units_(expected_units) {
  Restart(Encoding::kUtf8);
}

void PositionIndexBuilder::Restart(Encoding encoding) {
  index_ = PositionIndex();
  index_.encoding_ = encoding;
  index_.compact_ = true;
  index_.compact_checkpoints_.reserve(expected_units_ / PositionIndex::kCheckpointSpan + 1);
  cursor_ = PositionIndex::Cursor();
  cursor_.byte = ByteOrderMarkSize(encoding);
  cursor_.line_start_byte = cursor_.byte;
  next_block_ = 0;
}

void PositionIndexBuilder::Extend(const CompactText& so_far) {
  if (so_far.encoding != index_.encoding_) Restart(so_far.encoding);
  // The walks read the short units before the end of what they index: all of those are known.
  std::vector<ShortUnit>& short_units = index_.short_units_;
  assert(short_units.size() <= so_far.short_units.size());
  short_units.insert(short_units.end(),
                     so_far.short_units.begin() + static_cast<std::ptrdiff_t>(short_units.size()),
                     so_far.short_units.end());
  // Checkpoints below the size and input size so far fit in 32 bits; when those do not, the
  // whole text and input will not either.
  if (!PositionIndex::FitsCompact(so_far.text.size(), so_far.input_size)) index_.Widen();
  IndexBlocks(so_far.text, false);
}

PositionIndex PositionIndexBuilder::Finish(CompactText* decoded) {
  if (decoded->encoding != index_.encoding_) Restart(decoded->encoding);
  index_.short_units_ = std::move(decoded->short_units);
  decoded->short_units.clear();
  index_.input_size_ = decoded->input_size;
  if (!PositionIndex::FitsCompact(decoded->text.size(), decoded->input_size)) index_.Widen();
  IndexBlocks(decoded->text, true);
  return std::move(index_);
}

PieceDecoder::Room PositionIndexBuilder::CheckpointRoom() {
  const auto room = [](auto& checkpoints) -> PieceDecoder::Room {
    using Checkpoint = typename std::remove_reference_t<decltype(checkpoints)>::value_type;
    return {checkpoints.data() + checkpoints.size(),
            (checkpoints.capacity() - checkpoints.size()) * sizeof(Checkpoint)};
  };
  return index_.compact_ ? room(index_.compact_checkpoints_) : room(index_.checkpoints_);
}

// The one-pass constructor's loop, taken up where it was left: a checkpoint at the start of
// every block, then the walk over the block.
void PositionIndexBuilder::IndexBlocks(std::u16string_view text, bool to_the_end) {
  constexpr std::size_t kSpan = PositionIndex::kCheckpointSpan;
  const std::size_t size = text.size();
  for (; to_the_end ? next_block_ <= size : next_block_ + kSpan < size; next_block_ += kSpan) {
    index_.AddCheckpoint(cursor_);
    const std::size_t end = std::min(next_block_ + kSpan, size);
    if (!index_.AdvanceOverPlainLines(text, next_block_, end, &cursor_)) {
      index_.Advance(text, next_block_, end, &cursor_);
    }
  }
}

}  // namespace kpx::host
