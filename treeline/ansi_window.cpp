#include "treeline/ansi_window.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "common/unit_vectors.h"
#include "kpx_wide_bytes.h"

namespace kpx {
namespace {

// Units per piece: small enough that the window stays in the core's caches, large enough that
// the conversion's cost per call does not count.
constexpr std::size_t kPieceUnits = 16384;

constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// True when some lane is marked.
bool AnyLane(vec::Marks marks) { return vec::ByteMask(std::bit_cast<vec::ByteMarks>(marks)) != 0; }

// True when every lane is marked.
bool AllLanes(vec::Marks marks) {
  return vec::ByteMask(std::bit_cast<vec::ByteMarks>(marks)) == 0xFFFF;
}

// Sixteen units, two aligned vectors, are narrowed a step.
constexpr std::size_t kStep = 2 * vec::kLanes;

// The bits above 0x7F of a unit.
constexpr uint16_t kBeyondAscii = 0xFF80;

// A conversion of stretches of characters beyond ASCII that lie between ASCII units, into the
// same number of bytes, for writing them over the narrowed bytes of their units.
class InPlaceConversion {
 public:
  InPlaceConversion(AnsiConversion to_ansi, OneByteCharacters& known)
      : to_ansi_(to_ansi), known_(known) {}

  // The window's known characters.
  const OneByteCharacters& known() const { return known_; }

  // Writes the bytes of the `length` units at `units` to `out` and answers true, when they
  // convert to one byte each; otherwise false, and `out` may be written. A stretch without
  // surrogates converts a character (a unit) at a time, each looked up first in the window's
  // known characters; one with surrogates converts whole.
  bool Stretch(const char16_t* units, std::size_t length, char* out) {
    for (std::size_t k = 0; k < length; ++k) {
      if (units[k] >= 0xD800 && units[k] <= 0xDFFF) return Whole(units, length, out);
    }
    for (std::size_t k = 0; k < length; ++k) {
      const std::size_t slot = units[k] % OneByteCharacters::kSlots;
      if ((known_.filled >> slot & 1) == 0 || known_.units[slot] != units[k]) {
        const std::string bytes = to_ansi_(std::u16string_view(units + k, 1));
        if (bytes.size() != 1) return false;
        known_.filled |= uint64_t{1} << slot;
        known_.units[slot] = units[k];
        known_.bytes[slot] = bytes[0];
      }
      out[k] = known_.bytes[slot];
      if (units[k] < 0xFF) {
        known_.last_narrowed = static_cast<char>(units[k]);
        known_.last_byte = known_.bytes[slot];
      }
    }
    return true;
  }

 private:
  bool Whole(const char16_t* units, std::size_t length, char* out) {
    const std::string bytes = to_ansi_(std::u16string_view(units, length));
    if (bytes.size() != length) return false;
    std::memcpy(out, bytes.data(), length);
    return true;
  }

  AnsiConversion to_ansi_;
  OneByteCharacters& known_;
};

// The steps of ASCII from the aligned `units` on, within `count` units and, when kNulEnds is set,
// before the NUL: narrows each to `out` and answers how many units they hold. The step where the
// run ends is read too (its second vector only when its first holds no NUL), and written when
// both vectors are read. The loop does nothing else, so that it keeps its values in registers.
template <bool kNulEnds>
std::size_t AsciiSteps(const char16_t* units, std::size_t count, char* out) {
  std::size_t k = 0;
  for (; count - k >= kStep; k += kStep) {
    // The text 4 KiB ahead is asked for now: between pieces the scan works on the bytes, and
    // the processor's own prefetching does not run that far ahead of the reads. (A prefetch
    // past the text's end is no read and cannot fault.)
    __builtin_prefetch(units + k + 2048);
    const vec::Units first = vec::VectorAt(units + k);
    if (kNulEnds && AnyLane(first == 0)) break;
    const vec::Units second = vec::VectorAt(units + k + vec::kLanes);
    if (kNulEnds && AnyLane(second == 0)) break;
    // Signed saturation keeps ASCII as it is.
    const vec::Bytes narrow = vec::Narrow(first, second);
    std::memcpy(out + k, &narrow, sizeof narrow);
    if (!AllLanes(((first | second) & kBeyondAscii) == 0)) break;
  }
  return k;
}

// Converts each stretch of units beyond ASCII among the `width` units at `units` (`others`, bit k
// for unit k) through `convert` and overwrites their bytes in `out`. Answers the number of units
// done: `width`, or the first unit of a stretch that may go on past them (it reaches their last
// unit) or gives another number of bytes than it has units.
template <typename Mask>
std::size_t ConvertStretches(const char16_t* units, Mask others, std::size_t width,
                             InPlaceConversion& convert, char* out) {
  while (others != 0) {
    const auto start = static_cast<std::size_t>(std::countr_zero(others));
    const auto length =
        static_cast<std::size_t>(std::countr_one(static_cast<Mask>(others >> start)));
    if (start + length == width) return start;
    if (!convert.Stretch(units + start, length, out + start)) return start;
    others &= static_cast<Mask>(~(((Mask{1} << length) - 1) << start));
  }
  return width;
}

// The step at the aligned `units`, which AsciiSteps wrote and which holds units beyond ASCII and
// no NUL: converts each stretch of them through `convert` and overwrites their bytes in `out`.
// Answers the number of units done: kStep, or the first unit of a stretch that may go on past
// the step or gives another number of bytes than it has units.
std::size_t ConvertInStep(const char16_t* units, InPlaceConversion& convert, char* out) {
  const vec::Units first = vec::VectorAt(units);
  const vec::Units second = vec::VectorAt(units + vec::kLanes);
  // One bit per unit beyond ASCII; each run of set bits is one stretch.
  const uint32_t others = vec::MaskOf((first & kBeyondAscii) != 0) |
                          vec::MaskOf((second & kBeyondAscii) != 0) << vec::kLanes;
  return ConvertStretches(units, others, kStep, convert, out);
}

// The number of units at the start of the `count` units that convert to one byte each and,
// when `nul_ends` is set, come before the NUL; writes their bytes to `out`, which has room for
// `count` bytes (bytes after them may be written too). ASCII narrows unit for unit (every 8-bit
// code page holds it as itself). Sixteen units a step, from aligned vectors, in the compiler's
// vector types: a step narrows all of them at once, and the characters beyond ASCII that lie
// wholly inside it, each between ASCII units, go through `convert` and overwrite their units'
// bytes when they give one byte per unit, as a single-byte code page always does. The run ends
// before a character that gives another number of bytes or may go on past its step, and before
// the step that holds the NUL; the vector steps after it find the exact end. Each vector read
// holds a unit of the run's candidates, so it is read whole (see unit_vectors.h) even where the
// NUL ends the text inside it, and none after the vector that holds the NUL is read.
std::size_t NarrowRun(const char16_t* units, std::size_t count, bool nul_ends,
                      InPlaceConversion& convert, char* out) {
  using Bytes = uint8_t __attribute__((vector_size(8)));
  // With one taken away from each unit the NUL wraps round to the top.
  const uint16_t taken = nul_ends ? 1 : 0;
  const uint16_t last_ascii = 0x7F - taken;
  const auto ends = [&](char16_t unit) { return static_cast<uint16_t>(unit - taken) > last_ascii; };
  std::size_t k = 0;
  for (; k < count && vec::VectorStart(units + k) != units + k; ++k) {
    if (ends(units[k])) return k;
    out[k] = static_cast<char>(units[k]);
  }
  for (;;) {
    k += nul_ends ? AsciiSteps<true>(units + k, count - k, out + k)
                  : AsciiSteps<false>(units + k, count - k, out + k);
    if (count - k < kStep) break;
    // The step at k holds the NUL or units beyond ASCII.
    if (nul_ends && (AnyLane(vec::VectorAt(units + k) == 0) ||
                     AnyLane(vec::VectorAt(units + k + vec::kLanes) == 0))) {
      break;
    }
    const std::size_t done = ConvertInStep(units + k, convert, out + k);
    k += done;
    if (done < kStep) return k;
  }
  for (; count - k >= vec::kLanes; k += vec::kLanes) {
    const vec::Units eight = vec::VectorAt(units + k);
    const Bytes narrow = __builtin_convertvector(eight, Bytes);
    std::memcpy(out + k, &narrow, sizeof narrow);
    const std::size_t lane = vec::FirstLane((eight - taken) > last_ascii);
    if (lane != vec::kLanes) return k + lane;
  }
  for (; k < count; ++k) {
    if (ends(units[k])) return k;
    out[k] = static_cast<char>(units[k]);
  }
  return count;
}

// The wide form narrows one aligned block of 64 units a step (vec::wide::BlockAt).
constexpr std::size_t kBlock = 64;

// The block's characters beyond ASCII, `others` (bit k for unit k), which AsciiBlocks wrote:
// converts each stretch of them through `convert` and overwrites its bytes in `out`. False when
// a stretch may go on past the block or gives another number of bytes than it has units; the
// block is then narrowed again the exact way.
bool ConvertInBlock(const char16_t* units, uint64_t others, InPlaceConversion& convert, char* out) {
  return ConvertStretches(units, others, kBlock, convert, out) == kBlock;
}

// AsciiSteps a block at a time, from the block-aligned `units` on: the blocks within `count`
// units that hold no NUL (when kNulEnds is set) and whose characters beyond ASCII ConvertInBlock
// converts in place. Narrows them to `out` and answers how many units they hold; the block
// where they end may be written too.
template <bool kNulEnds>
std::size_t AsciiBlocks(const char16_t* units, std::size_t count, InPlaceConversion& convert,
                        char* out) {
  std::size_t k = 0;
  for (; count - k >= kBlock; k += kBlock) {
    // The 128 bytes of text 4 KiB ahead, as in AsciiSteps.
    __builtin_prefetch(units + k + 2048);
    __builtin_prefetch(units + k + 2048 + kBlock / 2);
    const vec::wide::Block block = vec::wide::BlockAt(units + k);
    if (kNulEnds && vec::wide::Equal(block, '\0') != 0) break;
    // Unsigned saturation leaves a byte above 127 exactly for a unit beyond ASCII. Those that are
    // the character converted last get its byte in every block, without a branch on whether the
    // block holds any (which follows the text; and a character of one unit converts on its own,
    // also at the block's end); only a block with others converts them.
    vec::wide_bytes::Bytes bytes;
    std::memcpy(&bytes.at, &block.bytes, kBlock);
    const uint64_t others = vec::wide_bytes::Above127(bytes);
    const OneByteCharacters& known = convert.known();
    const uint64_t last = others & vec::wide_bytes::Equal(bytes, known.last_narrowed);
    vec::wide_bytes::Put(last, known.last_byte, &bytes);
    std::memcpy(out + k, &bytes.at, kBlock);
    if ((others & ~last) != 0 && !ConvertInBlock(units + k, others, convert, out + k)) break;
  }
  return k;
}

// NarrowRun, a block of 64 units a step from the first aligned block on: the units before it,
// and each block that AsciiBlocks leaves (the one with the NUL, the one with a character it does
// not convert, the end of the run shorter than a block), go through NarrowRun.
std::size_t NarrowRunWide(const char16_t* units, std::size_t count, bool nul_ends,
                          InPlaceConversion& convert, char* out) {
  const auto address = reinterpret_cast<uintptr_t>(units);
  const std::size_t head =
      std::min(count, (kBlock * sizeof(char16_t) - address % (kBlock * sizeof(char16_t))) %
                          (kBlock * sizeof(char16_t)) / sizeof(char16_t));
  std::size_t k = NarrowRun(units, head, nul_ends, convert, out);
  if (k < head) return k;
  vec::wide_bytes::Run([&] {
    for (;;) {
      k += nul_ends ? AsciiBlocks<true>(units + k, count - k, convert, out + k)
                    : AsciiBlocks<false>(units + k, count - k, convert, out + k);
      const std::size_t part = std::min(count - k, kBlock);
      if (part == 0) return;
      const std::size_t done = NarrowRun(units + k, part, nul_ends, convert, out + k);
      k += done;
      if (done < part) return;
    }
  });
  return k;
}

// The units from the first, which is not below 128, up to the next run of at least eight units
// below 128, within `count` units and, when `nul_ends` is set, before the NUL: characters beyond
// ASCII a few units apart go through the conversion together. Such a stretch ends right after a
// unit beyond ASCII, so it never cuts a surrogate pair.
std::size_t OtherRun(const char16_t* units, std::size_t count, bool nul_ends) {
  std::size_t end = 1;
  for (std::size_t k = 1; k < count && k - end < vec::kLanes; ++k) {
    if (units[k] >= 0x80) end = k + 1;
    if (units[k] == 0 && nul_ends) break;
  }
  return end;
}

}  // namespace

AnsiWindow::AnsiWindow(const char16_t* content, std::optional<std::size_t> size,
                       AnsiConversion to_ansi, bool wide)
    : content_(content), size_(size), to_ansi_(to_ansi), wide_(wide) {
  if (content_ == nullptr) ended_ = true;
}

bool AnsiWindow::ConvertPiece() {
  if (ended_) return false;
  Drop();
  const char16_t* const at = content_ + units_done_;
  // The piece is at most `limit` units long. Where the text ends inside it is found as it is
  // converted (nul_ends), unless it is known beforehand: from the size, or, for a text that fits
  // the window's own room, from a search for its NUL, so that a short text allocates nothing.
  std::size_t limit = kPieceUnits;
  bool nul_ends = true;
  if (size_) {
    limit = std::min(*size_ - units_done_, kPieceUnits);
    nul_ends = false;
  } else if (units_done_ == 0) {
    const std::size_t short_text = vec::UnitsBeforeNulWithin(at, kLocalBytes);
    if (short_text < kLocalBytes) {
      limit = short_text;
      nul_ends = false;
    }
  }
  // The text ends where the piece can end.
  const bool ends_at_limit = !nul_ends && (!size_ || units_done_ + limit == *size_);
  // ASCII is the same in every 8-bit code page: runs of ASCII narrow unit for unit, and only
  // the stretches around other characters go through the conversion. The bytes are written
  // into room for one byte per unit, grown when a conversion gives more.
  std::size_t written = buffer_.size();
  buffer_.resize(written + limit);
  std::size_t k = 0;
  bool nul = false;
  InPlaceConversion convert(to_ansi_, one_byte_);
  while (k < limit) {
    const std::size_t ascii =
        wide_ ? NarrowRunWide(at + k, limit - k, nul_ends, convert, buffer_.data() + written)
              : NarrowRun(at + k, limit - k, nul_ends, convert, buffer_.data() + written);
    if (ascii > 0) {
      AddPiece(units_done_ + k, base_ + written, ascii, ascii);
      written += ascii;
      k += ascii;
      continue;
    }
    if (nul_ends && at[k] == 0) {
      nul = true;
      break;
    }
    std::size_t other = OtherRun(at + k, limit - k, nul_ends);
    // A pair cut at the end of a full piece goes whole into the next one.
    if (k + other == limit && !ends_at_limit && limit > 1 && IsHighSurrogate(at[limit - 1])) {
      if (--other == 0) break;
    }
    const std::string bytes = to_ansi_(std::u16string_view(at + k, other));
    const std::size_t room = written + bytes.size() + (limit - k - other);
    if (room > buffer_.size()) buffer_.resize(room);
    std::memcpy(buffer_.data() + written, bytes.data(), bytes.size());
    AddPiece(units_done_ + k, base_ + written, other, bytes.size());
    written += bytes.size();
    k += other;
  }
  buffer_.resize(written);
  units_done_ += k;
  ended_ = nul || (ends_at_limit && k == limit);
  return k > 0;
}

void AnsiWindow::AddPiece(std::size_t unit, std::size_t byte, std::size_t units,
                          std::size_t bytes) {
  // A piece of one byte per unit right after another such piece maps straight with it.
  if (units == bytes && pieces_.size() > front_) {
    Piece& last = pieces_.back();
    if (last.units == last.bytes && last.unit + last.units == unit &&
        last.byte + last.bytes == byte) {
      last.units += units;
      last.bytes += bytes;
      return;
    }
  }
  pieces_.push_back(Piece{unit, byte, units, bytes});
}

std::size_t AnsiWindow::ReachFurther(std::size_t from, std::size_t end) {
  while (base_ + buffer_.size() < end && ConvertPiece()) {
  }
  const std::size_t there = base_ + buffer_.size();
  return from >= there ? 0 : std::min(end, there) - from;
}

void AnsiWindow::Drop() {
  const std::size_t before = released_;
  while (pieces_.size() - front_ > 1 && Front().byte + Front().bytes <= before) ++front_;
  // Pieces passed are erased once they are the greater part, so each is moved at most once.
  if (front_ >= 64 && 2 * front_ >= pieces_.size()) {
    pieces_.erase_front(front_);
    front_ = 0;
  }
  const std::size_t drop = std::min(before, base_ + buffer_.size()) - base_;
  // Bytes move only when fewer of them stay than are dropped, so each moves at most once.
  if (drop * 2 >= buffer_.size()) {
    buffer_.erase_front(drop);
    base_ += drop;
  }
}

int32_t AnsiWindow::CharacterOfFurther(std::size_t byte) {
  if (!Has(byte)) return static_cast<int32_t>(units_done_);
  while (Front().byte + Front().bytes <= byte) ++front_;
  const Piece& piece = Front();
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
