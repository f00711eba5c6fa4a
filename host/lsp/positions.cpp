/*
 * Converts between offsets in UTF-16 text and line and character positions in the negotiated
 * encoding. A line index built once finds the line by binary search; the mapper then counts
 * characters from the line's start. UTF-16 needs only a subtraction, while UTF-8 and UTF-32 need a
 * walk over the line, which the mapper remembers for the next conversion to a position.
 */
#include "host/lsp/positions.h"

#include <algorithm>

namespace kpx::host::lsp {
namespace {

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-16 units of the character that starts at `at`: 2 for a surrogate pair, else 1.
std::size_t CharacterUnits(std::u16string_view text, std::size_t at) {
  // The bound is tested before the next unit is read. A surrogate without its partner counts as a
  // character of one unit, so walks always advance.
  return IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]) ? 2 : 1;
}

// The encoding units of the character that starts at `at` (`units` UTF-16 units long).
std::size_t EncodedSize(PositionEncoding encoding, char16_t unit, std::size_t units) {
  switch (encoding) {
    case PositionEncoding::kUtf16:
      return units;
    case PositionEncoding::kUtf32:
      return 1;
    case PositionEncoding::kUtf8:
      break;
  }
  // In UTF-8, U+0041 takes 1 byte, U+00E9 takes 2, U+20AC takes 3 and a surrogate pair takes 4.
  if (units == 2) return 4;
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  return 3;  // a lone surrogate is written as U+FFFD, three bytes
}

}  // namespace

std::string_view EncodingName(PositionEncoding encoding) {
  switch (encoding) {
    case PositionEncoding::kUtf16:
      return "utf-16";
    case PositionEncoding::kUtf8:
      return "utf-8";
    case PositionEncoding::kUtf32:
      return "utf-32";
  }
  return "utf-16";
}

std::optional<PositionEncoding> EncodingFromName(std::string_view name) {
  if (name == "utf-16") return PositionEncoding::kUtf16;
  if (name == "utf-8") return PositionEncoding::kUtf8;
  if (name == "utf-32") return PositionEncoding::kUtf32;
  return std::nullopt;
}

LineIndex::LineIndex(std::u16string_view text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit > u'\r' || (unit != u'\n' && unit != u'\r')) continue;  // the first test nearly always
    // Stepping over the LF makes CR LF one break: "a\r\nb" gives the starts 0 and 3.
    if (unit == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    starts_.push_back(i + 1);
  }
}

std::size_t LineIndex::LineEnd(std::u16string_view text, std::size_t line) const {
  if (line + 1 >= starts_.size()) return text.size();
  std::size_t end = starts_[line + 1] - 1;  // the LF, or a lone CR
  if (text[end] == u'\n' && end > starts_[line] && text[end - 1] == u'\r') --end;
  return end;
}

std::size_t LineIndex::LineOf(std::size_t offset) const {
  // This finds the first line that starts after the offset, so the one before it holds the offset.
  // As the first start is 0, the subtraction cannot go below zero.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

PositionMapper::PositionMapper(std::u16string_view text, const LineIndex& lines,
                               PositionEncoding encoding)
    : text_(text), lines_(lines), encoding_(encoding) {}

std::size_t PositionMapper::UnitsBetween(std::size_t& from, std::size_t to) const {
  std::size_t units = 0;
  while (from < to) {
    const std::size_t size = CharacterUnits(text_, from);
    units += EncodedSize(encoding_, text_[from], size);
    from += size;
  }
  return units;
}

Position PositionMapper::ToPosition(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const std::size_t line = lines_.LineOf(offset);
  const std::size_t start = lines_.LineStart(line);
  if (encoding_ == PositionEncoding::kUtf16) return {line, offset - start};
  std::size_t from = start;
  std::size_t units = 0;
  // The remembered walk helps only on the same line and at or after its end; otherwise counting
  // restarts at the line's start. The initial line number matches no real line. Because this const
  // method writes that state, one mapper must not be shared between threads without a lock.
  if (line == last_line_ && offset >= last_offset_) {  // go on from the previous walk
    from = last_offset_;
    units = last_units_;
  }
  units += UnitsBetween(from, offset);
  last_line_ = line;
  last_offset_ = from;  // past `offset` when that falls inside a surrogate pair
  last_units_ = units;
  return {line, units};
}

std::size_t PositionMapper::ToOffset(Position position) const {
  if (position.line >= lines_.line_count()) return text_.size();
  const std::size_t start = lines_.LineStart(position.line);
  const std::size_t end = lines_.LineEnd(text_, position.line);
  if (encoding_ == PositionEncoding::kUtf16) {
    // The character is limited before it is added, so a huge value from the client cannot overflow
    // the sum.
    std::size_t at = start + std::min(position.character, end - start);
    if (at > start && at < end && IsLowSurrogate(text_[at]) && IsHighSurrogate(text_[at - 1])) {
      --at;
    }
    return at;
  }
  std::size_t at = start;
  std::size_t units = 0;
  while (at < end) {
    const std::size_t size = CharacterUnits(text_, at);
    const std::size_t next = units + EncodedSize(encoding_, text_[at], size);
    // A character that would pass the requested count is not entered: in UTF-8, character 1 on a
    // line starting with U+00E9 stays at the line's start, since that character needs 2.
    if (next > position.character) break;
    units = next;
    at += size;
  }
  return at;
}

}  // namespace kpx::host::lsp
