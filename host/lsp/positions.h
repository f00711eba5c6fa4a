// Positions of the language server protocol over a document's UTF-16 text.
//
// The protocol places a position as a line and a character offset within that line, counted in
// the unit negotiated at initialization: UTF-16 code units (the default, and the unit of the
// plug-ins' hooks), UTF-8 bytes or Unicode code points (UTF-32). Lines end at CR LF, CR or LF.
// Inside the server every position is an offset into the UTF-16 text; LineIndex converts.
//
// Positions that the client sends beyond the text are clamped, as the protocol asks: a character
// past the end of its line means the line end, a line past the last line means the end of the
// text. A character offset that falls inside a surrogate pair (UTF-16) or inside a character
// (UTF-8) moves back to the start of that character.
#ifndef KPX_HOST_LSP_POSITIONS_H_
#define KPX_HOST_LSP_POSITIONS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/positions.h"

namespace kpx::host::lsp {

enum class PositionEncoding { kUtf16, kUtf8, kUtf32 };

// "utf-16", "utf-8", "utf-32": the protocol's names.
std::string_view EncodingName(PositionEncoding encoding);
std::optional<PositionEncoding> EncodingFromName(std::string_view name);

struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// An offset range [begin, end) of the UTF-16 text: the page path's own range type.
using UnitRange = host::TextRange;

// The start offsets of the lines of a text. Building it is linear in the text; it refers to no
// text, so every call takes the text it was built from.
class LineIndex {
 public:
  explicit LineIndex(std::u16string_view text);

  std::size_t line_count() const { return starts_.size(); }
  // The offset where `line` starts. REQUIRES: line < line_count().
  std::size_t LineStart(std::size_t line) const { return starts_[line]; }
  // The offset of the end of `line`, before its line break.
  std::size_t LineEnd(std::u16string_view text, std::size_t line) const;
  // The line that holds `offset` (clamped to the text).
  std::size_t LineOf(std::size_t offset) const;

 private:
  std::vector<std::size_t> starts_;
};

// Converts between offsets and positions of one text in one encoding. Conversions in order of
// increasing offset on a long line reuse the walk of the previous one, so placing many items of
// one line costs one walk over it. Holds references: the text and index must outlive it.
class PositionMapper {
 public:
  PositionMapper(std::u16string_view text, const LineIndex& lines, PositionEncoding encoding);

  Position ToPosition(std::size_t offset) const;
  std::size_t ToOffset(Position position) const;

 private:
  // The number of encoding units from `from` to `to` on one line (UTF-16 offsets), whole
  // characters only: `from` ends at `to`, or just past it when `to` splits a surrogate pair.
  std::size_t UnitsBetween(std::size_t& from, std::size_t to) const;

  std::u16string_view text_;
  const LineIndex& lines_;
  PositionEncoding encoding_;
  // The previous ToPosition walk: where it ended and the units counted from its line start.
  mutable std::size_t last_offset_ = 0;
  mutable std::size_t last_line_ = SIZE_MAX;
  mutable std::size_t last_units_ = 0;
};

}  // namespace kpx::host::lsp

#endif  // KPX_HOST_LSP_POSITIONS_H_
