// Positions in a page: a text offset (a 0-based index of UTF-16 code units into the decoded text)
// to its line and column, to its offset in the bytes read, and back from a line and column.
//
// Lines end at a line feed, at a carriage return that no line feed follows, and at the pair of
// both (one line end). Lines and columns are 1-based. A column counts in one of three units:
// - kChar: characters (a surrogate pair is one), what a reader counts on screen;
// - kUtf16: UTF-16 code units, what language servers and SARIF's utf16CodeUnits count;
// - kByte: bytes of the file as stored (its own encoding; the byte-order mark belongs to no
//   column), what compilers and Vim's quickfix count in a UTF-8 file.
//
// A PositionIndex keeps a cursor every kCheckpointSpan units, built in one pass over the text (or
// a piece at a time by a PositionIndexBuilder while the text is decoded); any query walks at most
// that many units from the checkpoint before it, so it takes constant time whatever the size of
// the text. The index holds no pointer to the text: each query is handed the
// text it was built from. Immutable once built; may be shared between threads.
#ifndef KPX_HOST_POSITIONS_H_
#define KPX_HOST_POSITIONS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/encoding.h"

namespace kpx::host {

// [begin, end) in text offsets.
struct TextRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

enum class ColumnUnit { kChar, kUtf16, kByte };

// "char", "utf16" or "byte": the names of the command line and of JSON.
std::string_view ColumnUnitName(ColumnUnit unit);

struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

class PositionIndex {
 public:
  PositionIndex() = default;
  // Indexes `text`, decoded from `input_size` bytes in `encoding`; `short_units` as CompactText
  // gives them.
  PositionIndex(std::u16string_view text, Encoding encoding, std::vector<ShortUnit> short_units,
                std::size_t input_size);

  // The offset in the bytes read of the unit at `position`; text.size() gives the size of the
  // input. REQUIRES: position <= text.size().
  std::size_t ByteOffset(std::u16string_view text, std::size_t position) const;
  // Line and column of `position` (text.size() is allowed; beyond it counts as the end).
  LineColumn LineColumnOf(std::u16string_view text, std::size_t position,
                          ColumnUnit unit = ColumnUnit::kChar) const;
  // The offset that stands at `at`: a column past the end of its line gives the line's end, a
  // line past the last gives the end of the text, a column inside a character gives the start
  // of the next one.
  std::size_t OffsetOf(std::u16string_view text, LineColumn at,
                       ColumnUnit unit = ColumnUnit::kChar) const;
  // The number of NULs in [0, position).
  std::size_t NulsBefore(std::u16string_view text, std::size_t position) const;

  // The same index, field by field.
  friend bool operator==(const PositionIndex&, const PositionIndex&) = default;

 private:
  friend class PositionIndexBuilder;
  friend class PositionCursor;

  // Where the text stands at a position: its line and column in characters, where the line
  // begins (as an offset and in the input), the offset in the input and the NULs before it.
  struct Cursor {
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t line_start = 0;
    std::size_t line_start_byte = 0;
    std::size_t byte = 0;
    std::size_t nuls = 0;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };
  static constexpr std::size_t kCheckpointSpan = 256;
  // A checkpoint in 32-bit fields: enough for texts and inputs below 4 Gi, half the size.
  struct CompactCursor {
    uint32_t line, column, line_start, line_start_byte, byte, nuls;
    friend bool operator==(const CompactCursor&, const CompactCursor&) = default;
  };

  // Moves `cursor` from position `from` to position `to`, one unit at a time.
  void Advance(std::u16string_view text, std::size_t from, std::size_t to, Cursor* cursor) const;
  // The same for the common run of text that allows a shortcut; false when it does not.
  bool AdvanceOverPlainLines(std::u16string_view text, std::size_t from, std::size_t to,
                             Cursor* cursor) const;
  // Moves `cursor` from `from` to `to` by the shortcut where it holds, else a unit at a time.
  void WalkOn(std::u16string_view text, std::size_t from, std::size_t to, Cursor* cursor) const;
  // The number of input bytes that `count` units stand for. REQUIRES: no surrogate and no short
  // unit among them.
  std::size_t InputBytes(const char16_t* units, std::size_t count) const;
  Cursor CursorAt(std::u16string_view text, std::size_t position) const;
  Cursor Checkpoint(std::size_t index) const;
  std::size_t CheckpointCount() const;
  void AddCheckpoint(const Cursor& cursor);
  static std::size_t ColumnIn(const Cursor& cursor, std::size_t position, ColumnUnit unit);
  // Whether a text of `size` units from `input_size` bytes keeps its checkpoints compact.
  static bool FitsCompact(std::size_t size, std::size_t input_size);
  // Moves the compact checkpoints into full ones.
  void Widen();

  Encoding encoding_ = Encoding::kUtf8;
  std::size_t input_size_ = 0;
  std::vector<ShortUnit> short_units_;
  // At positions 0, kCheckpointSpan, ... up to text.size(): compact ones below 4 Gi, full ones
  // (only on 64-bit systems) beyond.
  bool compact_ = false;
  std::vector<CompactCursor> compact_checkpoints_;
  std::vector<Cursor> checkpoints_;
};

// Builds the index of a text that grows at its end, such as a page decoded a piece at a time, so
// that each piece is indexed right after it is decoded, while it is still in the processor's
// caches, instead of in a second pass over the whole text. Finish gives exactly the index that
// the one-pass constructor builds from the whole text, which stays as the plain form (the test
// PositionIndexBuilderDifferential holds the two equal).
//
// A unit is indexed only once another follows it, or at Finish: whether a carriage return ends a
// line depends on the unit after it. When the text's encoding changes (a decoder that finds the
// bytes not to be UTF-8 after all decodes all of them again as Windows-1252), the builder starts
// over. One owner; not for sharing between threads.
class PositionIndexBuilder {
 public:
  // `expected_units`: at most the size that the text will have, as far as known, so that the
  // index is sized once (a wrong guess costs only memory or a reallocation).
  explicit PositionIndexBuilder(std::size_t expected_units = 0);

  // Indexes what it can of `so_far`, the text decoded until now: the text indexed before must be
  // its beginning, unchanged, unless the encoding changed.
  void Extend(const CompactText& so_far);
  // The index of all of `decoded`, whose short units it takes; the builder is spent.
  PositionIndex Finish(CompactText* decoded);
  // The index's storage after its checkpoints, as far as it is reserved: where the checkpoints
  // of the text to come are written. For a caller that has that memory made ready before it is
  // written, as PieceDecoder::RoomAhead gives the text's.
  PieceDecoder::Room CheckpointRoom();

 private:
  void Restart(Encoding encoding);
  // Indexes the blocks of `text` that a unit follows, or with `to_the_end` all the rest of it.
  void IndexBlocks(std::u16string_view text, bool to_the_end);

  std::size_t expected_units_;
  PositionIndex index_;
  PositionIndex::Cursor cursor_;  // at next_block_
  std::size_t next_block_ = 0;
};

}  // namespace kpx::host

#endif  // KPX_HOST_POSITIONS_H_
