// Text encodings of the pages that kpxhost reads and writes.
//
// A page on disk is bytes; the hooks see 16-bit text (UTF-16 code units) and 8-bit text in the
// Windows-1252 code page. These functions convert between the three forms. They are pure, keep
// no state and never fail on any input: a byte sequence that is not valid in the encoding being
// decoded becomes U+FFFD, so every input gives one deterministic result.
#ifndef KPX_HOST_ENCODING_H_
#define KPX_HOST_ENCODING_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kpx::host {

// The encoding in which a page was read (and is written back).
enum class Encoding {
  kUtf8Bom,      // UTF-8 announced by the byte-order mark EF BB BF
  kUtf16Le,      // UTF-16, little-endian, announced by FF FE
  kUtf16Be,      // UTF-16, big-endian, announced by FE FF
  kUtf8,         // no byte-order mark, and the bytes are valid UTF-8
  kWindows1252,  // no byte-order mark, and the bytes are not valid UTF-8
};

// A short name for messages: "UTF-8 (byte-order mark)", "UTF-16LE", ..., "Windows-1252".
std::string_view EncodingName(Encoding encoding);

// Length of the byte-order mark that starts a page read in `encoding` (0, 2 or 3).
std::size_t ByteOrderMarkSize(Encoding encoding);

// Decoded bytes: the text, the encoding, and for every code unit of the text (and one past the
// end) the offset in the input of the bytes it came from.
struct DecodedText {
  Encoding encoding = Encoding::kUtf8;
  std::u16string text;
  std::vector<std::size_t> byte_offsets;  // text.size() + 1 entries
};

// Detects the encoding (byte-order mark first, then UTF-8 validity, then Windows-1252) and
// decodes. Linear in the input.
DecodedText Decode(std::string_view bytes);

// A unit of text decoded from UTF-8 that stands for fewer input bytes than UnitInputSize says:
// a U+FFFD in place of an ill-formed sequence of one or two bytes.
struct ShortUnit {
  std::size_t position = 0;  // in the text
  std::size_t bytes = 0;     // 1 or 2
  friend bool operator==(const ShortUnit&, const ShortUnit&) = default;
};

// Decoded bytes without an offset per unit: the offset of every unit follows from the sizes of
// the units before it (UnitInputSize, or the size that short_units gives), so a forward walk over
// the text finds it. The same detection and text as Decode.
struct CompactText {
  Encoding encoding = Encoding::kUtf8;
  std::u16string text;
  std::vector<ShortUnit> short_units;  // in text order; only UTF-8 with a byte-order mark has any
  std::size_t input_size = 0;          // the number of bytes decoded
};

CompactText DecodeCompact(std::string_view bytes);

// Decodes input that arrives in pieces, in order (a file read a piece at a time), into what
// DecodeCompact gives for all of it together. Of the input it holds back only the few bytes of a
// sequence that a piece ends inside, and the first bytes until the byte-order mark is known.
class PieceDecoder {
 public:
  // `expected_size`: the size of the whole input as far as known, so that the text is sized once.
  explicit PieceDecoder(std::size_t expected_size = 0);
  void Add(std::string_view piece);
  // What is decoded so far. Units once there stay as they are while pieces are added, save that
  // the text is decoded again from its start when the bytes prove not to be UTF-8 (the encoding
  // then turns to Windows-1252); Finish may add units at the end.
  const CompactText& decoded() const { return out_; }
  // Where adding `bytes` more bytes of input writes: the text's storage after its units, for as
  // many units as those bytes and any held back can give at most, within the room that the text
  // has now. For a caller that has that memory made ready before it is written.
  struct Room {
    void* begin = nullptr;
    std::size_t size = 0;  // in bytes
  };
  Room RoomAhead(std::size_t bytes);
  // The text of all the pieces added; the decoder is spent.
  CompactText Finish();

 private:
  void Decode(std::string_view bytes, bool last);

  std::string held_;  // bytes that wait for the next piece
  bool encoding_known_ = false;
  CompactText out_;
};

// The number of input bytes that one unit of a text decoded in `encoding` stands for, ShortUnits
// aside: 1 in Windows-1252; 2 in UTF-16 (the last unit of an input of odd size stands for the one
// byte left); in UTF-8 the length of the unit's character, a surrogate pair counting 0 for its
// first unit and 4 for its second, since both begin at the same byte.
constexpr std::size_t UnitInputSize(Encoding encoding, char16_t unit) {
  switch (encoding) {
    case Encoding::kWindows1252:
      return 1;
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
      return 2;
    case Encoding::kUtf8Bom:
    case Encoding::kUtf8:
      break;
  }
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  if (unit >= 0xD800 && unit <= 0xDBFF) return 0;
  if (unit >= 0xDC00 && unit <= 0xDFFF) return 4;
  return 3;
}

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence).
bool IsValidUtf8(std::string_view bytes);

// UTF-8 to UTF-16; each maximal ill-formed subsequence becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// A command-line text: UTF-8 when it is valid UTF-8, otherwise Windows-1252 (the form in which
// a Windows C runtime hands over its arguments).
std::u16string ArgumentToUtf16(std::string_view bytes);

// Windows-1252 to UTF-16, one code unit per byte. The five bytes that the code page leaves
// undefined (81 8D 8F 90 9D) map to the C1 controls of the same value, as Windows maps them.
std::u16string Windows1252ToUtf16(std::string_view bytes);

// UTF-16 to Windows-1252, or nullopt when some character has no byte in the code page.
std::optional<std::string> Utf16ToWindows1252(std::u16string_view text);

// Encodes text for writing into a page read in `encoding` (without a byte-order mark), or
// nullopt when the encoding cannot hold the text (Windows-1252 lacks the character, or a lone
// surrogate cannot be written as UTF-8).
std::optional<std::string> Encode(std::u16string_view text, Encoding encoding);

}  // namespace kpx::host

#endif  // KPX_HOST_ENCODING_H_
