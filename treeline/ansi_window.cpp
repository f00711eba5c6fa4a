#include "treeline/ansi_window.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/unit_vectors.h"

namespace kpx {
namespace {

// Units per piece: small enough that the window stays in the core's caches, large enough that
// the conversion's cost per call does not count.
constexpr std::size_t kPieceUnits = 16384;

constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Writes the low byte of each unit to `out`; answers true when every unit is below 128. Eight
// units a step in the compiler's vector types.
bool NarrowAscii(const char16_t* units, std::size_t count, char* out) {
  using Bytes = uint8_t __attribute__((vector_size(8)));
  vec::Units any{};
  std::size_t k = 0;
  for (; count - k >= vec::kLanes; k += vec::kLanes) {
    vec::Units eight;
    std::memcpy(&eight, units + k, sizeof eight);
    any |= eight;
    const Bytes narrow = __builtin_convertvector(eight, Bytes);
    std::memcpy(out + k, &narrow, sizeof narrow);
  }
  char16_t rest = 0;
  for (; k < count; ++k) {
    rest |= units[k];
    out[k] = static_cast<char>(units[k]);
  }
  for (std::size_t lane = 0; lane < vec::kLanes; ++lane) rest |= any[lane];
  return rest < 0x80;
}

}  // namespace

AnsiWindow::AnsiWindow(const char16_t* content, std::optional<std::size_t> size,
                       AnsiConversion to_ansi)
    : content_(content), size_(size), to_ansi_(to_ansi) {
  if (content_ == nullptr) ended_ = true;
}

bool AnsiWindow::ConvertPiece() {
  if (ended_) return false;
  const char16_t* const at = content_ + units_done_;
  std::size_t units = 0;
  if (size_) {
    units = std::min(*size_ - units_done_, kPieceUnits);
    ended_ = units_done_ + units == *size_;
  } else {
    units = vec::UnitsBeforeNulWithin(at, kPieceUnits);
    ended_ = units < kPieceUnits;
  }
  // A pair cut at the end of a full piece goes whole into the next one.
  if (!ended_ && units > 1 && IsHighSurrogate(at[units - 1])) --units;
  if (units == 0) return false;
  const std::size_t first_byte = base_ + buffer_.size();
  // ASCII is the same in every 8-bit code page: a piece of ASCII narrows unit for unit.
  buffer_.resize(buffer_.size() + units);
  if (NarrowAscii(at, units, buffer_.data() + (first_byte - base_))) {
    pieces_.push_back(Piece{units_done_, first_byte, units, units});
  } else {
    buffer_.resize(first_byte - base_);
    const std::string bytes = to_ansi_(std::u16string_view(at, units));
    pieces_.push_back(Piece{units_done_, first_byte, units, bytes.size()});
    buffer_.append(bytes);
  }
  units_done_ += units;
  return true;
}

std::size_t AnsiWindow::ReachFurther(std::size_t from, std::size_t end) {
  while (base_ + buffer_.size() < end && ConvertPiece()) {
  }
  const std::size_t there = base_ + buffer_.size();
  return from >= there ? 0 : std::min(end, there) - from;
}

void AnsiWindow::Drop(std::size_t before) {
  while (pieces_.size() > 1 && pieces_.front().byte + pieces_.front().bytes <= before) {
    pieces_.pop_front();
  }
  const std::size_t drop = std::min(before, base_ + buffer_.size()) - base_;
  if (drop >= kDropBytes && drop * 2 >= buffer_.size()) {
    buffer_.erase(0, drop);
    base_ += drop;
  }
}

int32_t AnsiWindow::CharacterOf(std::size_t byte) {
  if (!Has(byte)) return static_cast<int32_t>(units_done_);
  while (pieces_.front().byte + pieces_.front().bytes <= byte) pieces_.pop_front();
  const Piece& piece = pieces_.front();
  // A piece of one byte per unit maps straight; any other is walked a character at a time.
  if (piece.bytes == piece.units) return static_cast<int32_t>(piece.unit + (byte - piece.byte));
  if (cursor_unit_ < piece.unit || cursor_unit_ >= piece.unit + piece.units) {
    cursor_unit_ = piece.unit;
    cursor_byte_ = piece.byte;
  }
  const std::size_t end = piece.unit + piece.units;
  while (cursor_unit_ < end) {
    const std::size_t units = (IsHighSurrogate(content_[cursor_unit_]) && cursor_unit_ + 1 < end &&
                               IsLowSurrogate(content_[cursor_unit_ + 1]))
                                  ? 2
                                  : 1;
    const std::size_t bytes = to_ansi_(std::u16string_view(content_ + cursor_unit_, units)).size();
    if (byte < cursor_byte_ + bytes) break;
    cursor_byte_ += bytes;
    cursor_unit_ += units;
  }
  return static_cast<int32_t>(cursor_unit_);
}

}  // namespace kpx
