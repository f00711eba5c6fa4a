// The 8-bit form of a block of script text, made piece by piece as a forward scan reaches it,
// so that no copy of the whole block exists at any time.
//
// The text is converted in pieces of a few thousand code units, never cutting a surrogate pair,
// which converts exactly as the whole text would: the conversion maps each character on its own.
// Inside a piece, runs of ASCII are narrowed unit for unit (every 8-bit code page holds ASCII as
// itself) and only the stretches around other characters go through the conversion.
// The window holds the bytes from the last position released on, and maps byte positions back
// to the code units they came from.
#ifndef KPX_TREELINE_ANSI_WINDOW_H_
#define KPX_TREELINE_ANSI_WINDOW_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "common/small_buffer.h"
#include "treeline/vb_scanner.h"

namespace kpx {

// The bytes of the characters beyond ASCII that the window last converted to one byte each, by
// the low bits of the unit: such a character between ASCII units is written again without a call
// of the conversion, which maps each character on its own. Only the slots marked filled are
// read, so that a window (made for every short block too) sets one word up, not the table.
struct OneByteCharacters {
  static constexpr std::size_t kSlots = 64;
  uint64_t filled = 0;  // bit k for slot k holding a character
  std::array<char16_t, kSlots> units;
  std::array<char, kSlots> bytes;
  // The character below U+00FF that the window converted last, as the wide narrowing leaves it
  // (its unit as a byte: no other unit saturates to that byte), and the byte it converts to:
  // most texts repeat a few such characters, and a block holding only this one of them is
  // written without a look-up. NUL for none: no unit beyond ASCII narrows to it.
  char last_narrowed = 0;
  char last_byte = 0;
};

// The bytes of the window: the first N inside the object, so that a short block takes nothing
// from the heap, then in one heap array that grows by doubling. Room made by `resize` is left
// unset (the conversion writes it next), and only the bytes held move when the array grows.
template <std::size_t N>
class WindowBytes {
 public:
  WindowBytes() = default;
  WindowBytes(const WindowBytes&) = delete;
  WindowBytes& operator=(const WindowBytes&) = delete;

  char* data() { return heap_ ? heap_.get() : local_.data(); }
  const char* data() const { return heap_ ? heap_.get() : local_.data(); }
  std::size_t size() const { return size_; }
  char operator[](std::size_t i) const { return data()[i]; }

  void resize(std::size_t size) {
    if (size > capacity_) Grow(size);
    size_ = size;
  }
  // Removes the first `count` bytes; the others move to the front.
  void erase_front(std::size_t count) {
    std::memmove(data(), data() + count, size_ - count);
    size_ -= count;
  }

 private:
  void Grow(std::size_t size) {
    const std::size_t capacity = std::max(size, 2 * capacity_);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(grown.get(), data(), size_);
    heap_ = std::move(grown);
    capacity_ = capacity;
  }

  std::array<char, N> local_;
  std::unique_ptr<char[]> heap_;
  std::size_t capacity_ = N;
  std::size_t size_ = 0;
};

class AnsiWindow {
 public:
  // A window on `content`: up to its first NUL when `size` is empty, otherwise exactly `size`
  // units (NULs included). With `wide` set, the text is narrowed a block of 64 units at a time
  // with the wide vectors of the processor. REQUIRES for `wide`: vec::wide_bytes::Runs().
  AnsiWindow(const char16_t* content, std::optional<std::size_t> size, AnsiConversion to_ansi,
             bool wide = false);

  // Converts until the bytes before `end` are there or the text is used up; answers how many
  // bytes from `from` on are there, at most end - from. REQUIRES: `from` is not released.
  std::size_t Reach(std::size_t from, std::size_t end) {
    const std::size_t there = base_ + buffer_.size();
    if (end <= there) return end - from;
    // A short text is converted whole at once: its end is no call away.
    if (ended_) return from >= there ? 0 : there - from;
    return ReachFurther(from, end);
  }
  // True when the text has a byte at `i` (converting up to it).
  bool Has(std::size_t i) { return Reach(i, i + 1) == 1; }
  // The bytes from `i` on. REQUIRES: Reach has made byte i (or the end) available.
  const char* Data(std::size_t i) const { return buffer_.data() + (i - base_); }
  char At(std::size_t i) const { return buffer_[i - base_]; }

  // No byte before `before` is asked for again, neither by Reach nor by CharacterOf. The bytes
  // released are dropped when the next piece is converted, where only the few bytes after
  // `before` have to move.
  void Release(std::size_t before) { released_ = before; }

  // The code unit that starts the character which byte `byte` came from; the number of units of
  // the text for the end of the bytes. Asked for in rising order.
  int32_t CharacterOf(std::size_t byte) {
    // Most bytes lie in the front piece, of one byte per unit, which maps them straight.
    const Piece& piece = Front();
    if (byte - piece.byte < piece.bytes && piece.bytes == piece.units) {
      return static_cast<int32_t>(piece.unit + (byte - piece.byte));
    }
    return CharacterOfFurther(byte);
  }

 private:
  // A converted piece: its first unit and its first byte, and how many of each.
  struct Piece {
    std::size_t unit;
    std::size_t byte;
    std::size_t units;
    std::size_t bytes;
  };

  const Piece& Front() const { return pieces_[front_]; }
  bool ConvertPiece();
  void AddPiece(std::size_t unit, std::size_t byte, std::size_t units, std::size_t bytes);
  void Drop();
  std::size_t ReachFurther(std::size_t from, std::size_t end);
  int32_t CharacterOfFurther(std::size_t byte);

  const char16_t* content_;
  std::optional<std::size_t> size_;
  AnsiConversion to_ansi_;
  bool wide_;
  OneByteCharacters one_byte_;
  std::size_t units_done_ = 0;
  bool ended_ = false;
  // Room for the bytes of a short block inside the window, and for the pieces of most blocks.
  static constexpr std::size_t kLocalBytes = 2048;
  static constexpr std::size_t kLocalPieces = 8;

  WindowBytes<kLocalBytes> buffer_;  // the bytes from base_ on
  std::size_t base_ = 0;             // the position of buffer_[0]
  std::size_t released_ = 0;         // see Release
  // The pieces from front_ on hold the bytes from base_ on (and maybe a few before).
  SmallBuffer<Piece, kLocalPieces> pieces_;
  std::size_t front_ = 0;
  // The character under CharacterOf's cursor in the front piece: its first unit and byte.
  std::size_t cursor_unit_ = 0;
  std::size_t cursor_byte_ = 0;
};

}  // namespace kpx

#endif  // KPX_TREELINE_ANSI_WINDOW_H_
