#include "treeline/vb_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "common/text.h"

namespace kpx {
namespace {

constexpr std::string_view kSub = "sub ";
constexpr std::string_view kEndSub = "end sub";
constexpr std::string_view kFunction = "function ";
constexpr std::string_view kEndFunction = "end function";

constexpr bool IsAscii(unsigned char b) { return b < 0x80; }
constexpr unsigned char FoldAscii(unsigned char b) {
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
}
constexpr bool IsNameByte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}

// The lexical state where a block of the main pass begins. A comment needs no state: it is
// stepped over whole where it opens.
enum class ScanState { Outside, InString };

// The main pass works on blocks of 64 bytes of the copy. For a block it marks, one bit per byte,
// the double quotes, and the bytes where something else may begin: the apostrophe, a byte above
// 127 (which only the locale can compare), and a first letter of a keyword that counts now when
// the next byte may be that keyword's second letter ("u" of "sub " and "function ", "n" of
// "end ...", in either case, or a byte above 127). Line ends matter only inside a comment, which
// is stepped over whole where it opens. The quotes give the bytes inside strings at once (a
// string's quotes pair off in order, and a doubled quote inside a string closes it and opens the
// next), so the pass stops only at the other marks that lie outside strings, in order, with
// bit scans. The marks of a block do not depend on where the stops before it fell.
//
// The marks are computed sixteen bytes at a time in the compiler's vector type (SSE2 instructions
// on x86, plain code where there are none). A comparison answers 0xFF in every byte where it
// holds and 0 elsewhere.
using Bytes = unsigned char __attribute__((vector_size(16)));
using Marks = signed char __attribute__((vector_size(16)));
constexpr std::size_t kVectorBytes = sizeof(Bytes);
constexpr std::size_t kBlockBytes = 64;  // one bit of a uint64_t per byte

Bytes BytesAt(const char* at) {
  Bytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// The word of the bytes at..at + 7, the first of them in its lowest byte on every machine.
uint64_t WordAt(const char* at) {
  uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t reversed = 0;
    for (std::size_t k = 0; k < sizeof word; ++k) {
      reversed = (reversed << 8) | (word & 0xFF);
      word >>= 8;
    }
    word = reversed;
  }
  return word;
}

// The high bits of the eight bytes of `word` as eight bits, the first byte's lowest. Under the
// multiplication bit 7 of byte j lands on bit 56 + j, and no two of the partial products meet.
constexpr uint64_t PackHighBits(uint64_t word) {
  return ((word & 0x8080808080808080) * 0x0002040810204081) >> 56;
}
// The same for the low bits: bit 0 of byte j lands on bit 56 + j.
constexpr uint64_t PackLowBits(uint64_t word) {
  return ((word & 0x0101010101010101) * 0x0102040810204080) >> 56;
}

// The words of the sixteen bytes of `marks`, the first eight in the first.
std::array<uint64_t, 2> WordsOf(Marks marks) {
  std::array<char, kVectorBytes> bytes;
  std::memcpy(bytes.data(), &marks, sizeof marks);
  return {WordAt(bytes.data()), WordAt(bytes.data() + 8)};
}

// The marks of sixteen bytes as sixteen bits, the first byte's lowest.
uint64_t PackMarks(Marks marks) {
  const std::array<uint64_t, 2> words = WordsOf(marks);
  return PackHighBits(words[0]) | (PackHighBits(words[1]) << 8);
}

// Two sets of marks of sixteen bytes packed at once, through the high and the low bit of the
// bytes of one vector.
struct PackedPair {
  uint64_t first;
  uint64_t second;
};
PackedPair PackMarks(Marks first, Marks second) {
  const std::array<uint64_t, 2> words =
      WordsOf((first & static_cast<signed char>(0x80)) | (second & 1));
  return {PackHighBits(words[0]) | (PackHighBits(words[1]) << 8),
          PackLowBits(words[0]) | (PackLowBits(words[1]) << 8)};
}

// Marks the bytes that are the small ASCII letter `letter` or its capital: setting the bit 0x20
// gives the small letter from exactly these two bytes.
Marks Letter(Bytes bytes, unsigned char letter) { return (bytes | 0x20) == letter; }

// The letters that matter outside strings and comments: the first letters of the keywords that
// count now (the same letter twice inside a procedure) and the second letter they need.
struct KeywordLetters {
  unsigned char first;
  unsigned char other_first;
  unsigned char second;
};
constexpr KeywordLetters kLettersOutsideProcedure{'s', 'f', 'u'};
constexpr KeywordLetters kLettersInProcedure{'e', 'e', 'n'};

// The marks of one block, bit k for the block's byte k.
struct BlockMarks {
  uint64_t quotes;  // double quotes
  uint64_t others;  // where an apostrophe or a keyword that counts may stand
};

// The marks of the 64 bytes at `at`; the 65th byte is read as the one after the last.
template <KeywordLetters letters>
BlockMarks MarkBlock(const char* at) {
  BlockMarks marks{0, 0};
  for (std::size_t v = 0; v < kBlockBytes; v += kVectorBytes) {
    const Bytes here = BytesAt(at + v);
    const Bytes next = BytesAt(at + v + 1);
    const Marks first_letters = Letter(here, letters.first) | Letter(here, letters.other_first);
    const Marks second_letters = Letter(next, letters.second) | (next >= 0x80);
    const Marks others = (here == '\'') | (here >= 0x80) | (first_letters & second_letters);
    const PackedPair packed = PackMarks(here == '"', others);
    marks.quotes |= packed.first << v;
    marks.others |= packed.second << v;
  }
  return marks;
}

// The marks of the block of the copy that begins at `start`. A block that reaches past the end
// is marked from a copy padded with NULs, which are never marked.
BlockMarks MarksAt(const std::string& copy, std::size_t start, bool in_procedure) {
  const auto mark =
      in_procedure ? &MarkBlock<kLettersInProcedure> : &MarkBlock<kLettersOutsideProcedure>;
  // copy[copy.size()] is the string's NUL, part of its storage.
  if (copy.size() - start >= kBlockBytes) return mark(copy.data() + start);
  std::array<char, kBlockBytes + kVectorBytes> padded{};
  std::memcpy(padded.data(), copy.data() + start, copy.size() - start);
  return mark(padded.data());
}

// The bytes of a block inside strings, from the block's quotes: bit k is set when an odd number
// of quotes stand at or before byte k, that is for an opening quote and the bytes after it up to
// the closing quote, which is outside again. `state` is the state where the block begins.
constexpr uint64_t InsideStrings(uint64_t quotes, ScanState state) {
  uint64_t inside = quotes;
  for (int shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
  return state == ScanState::InString ? ~inside : inside;
}

// The first line end (CR or LF) from i on, or the end of the copy.
std::size_t LineEndFrom(const std::string& copy, std::size_t i) {
  for (; copy.size() - i >= kVectorBytes; i += kVectorBytes) {
    const Bytes here = BytesAt(copy.data() + i);
    const uint64_t ends = PackMarks((here == '\r') | (here == '\n'));
    if (ends != 0) return i + static_cast<std::size_t>(std::countr_zero(ends));
  }
  while (i < copy.size() && copy[i] != '\r' && copy[i] != '\n') ++i;
  return i;
}

// True when `keyword` (small letters) stands at position i of `copy`, ignoring letter case under
// the user's locale, and fits wholly before the end. ASCII bytes compare by folding A-Z onto a-z,
// which is what the locale does for them; the first byte above 127 hands the whole stretch to
// the locale comparison. An ASCII byte that differs decides at once: every byte before it was
// ASCII and matched one for one, so nothing can realign it.
bool KeywordAt(std::string_view copy, std::size_t i, std::string_view keyword) {
  if (copy.size() - i < keyword.size()) return false;
  const std::string_view stretch = copy.substr(i, keyword.size());
  for (std::size_t k = 0; k < keyword.size(); ++k) {
    const auto b = static_cast<unsigned char>(stretch[k]);
    if (!IsAscii(b)) return LocaleSameText(stretch, keyword);
    if (FoldAscii(b) != keyword[k]) return false;
  }
  return true;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Maps byte positions of the 8-bit copy back to the 16-bit characters they came from. Positions
// are asked for in rising order, so one cursor walks the content forward once. When every code
// unit became exactly one byte, as in any single-byte code page, positions are the same and
// nothing is walked.
class ContentPositions {
 public:
  ContentPositions(std::u16string_view content, std::size_t copy_size, AnsiConversion to_ansi)
      : content_(content),
        copy_size_(copy_size),
        to_ansi_(to_ansi),
        one_byte_each_(copy_size == content.size()) {}

  // The character the byte at `byte` came from; the content's length for the end of the copy.
  int32_t CharacterOf(std::size_t byte) {
    if (one_byte_each_) return static_cast<int32_t>(byte);
    if (byte >= copy_size_) return static_cast<int32_t>(content_.size());
    while (unit_ < content_.size()) {
      const std::size_t units = (IsHighSurrogate(content_[unit_]) && unit_ + 1 < content_.size() &&
                                 IsLowSurrogate(content_[unit_ + 1]))
                                    ? 2
                                    : 1;
      const std::size_t bytes = to_ansi_(content_.substr(unit_, units)).size();
      if (byte < byte_ + bytes) break;
      byte_ += bytes;
      unit_ += units;
    }
    return static_cast<int32_t>(unit_);
  }

 private:
  std::u16string_view content_;
  std::size_t copy_size_;
  AnsiConversion to_ansi_;
  bool one_byte_each_;
  std::size_t unit_ = 0;  // first code unit of the character under the cursor
  std::size_t byte_ = 0;  // its first byte in the copy
};

// Where a reported header leaves the main pass.
struct Header {
  bool go_on;          // what the callback answered
  std::size_t resume;  // the byte just past the name
};

// Reports the header whose keyword (with its space) starts at byte i. The label is built in
// `label`, whose storage serves every header of the scan. It is ASCII throughout (the prefix,
// name bytes, the parentheses), which every ANSI code page maps onto the same characters, so
// it widens byte for byte.
Header ReportHeader(std::string_view copy, std::size_t i, std::string_view keyword,
                    std::string_view label_prefix, ContentPositions& positions,
                    std::u16string* label, const char* language, TTreeItemCallback callback,
                    void* user_data) {
  std::size_t name = i + keyword.size();
  while (name < copy.size() && (copy[name] == ' ' || copy[name] == '\t')) ++name;
  std::size_t end = name;
  while (end < copy.size() && IsNameByte(static_cast<unsigned char>(copy[end]))) ++end;

  const std::string_view name_bytes = copy.substr(name, end - name);
  label->resize(label_prefix.size() + name_bytes.size() + 2);
  char16_t* out = label->data();
  for (const char c : label_prefix) *out++ = static_cast<char16_t>(c);
  for (const char c : name_bytes) *out++ = static_cast<char16_t>(c);
  *out++ = u'(';
  *out = u')';

  const int32_t start = positions.CharacterOf(i);
  const TTreeItem item{label->c_str(), start, positions.CharacterOf(end), language};
  return Header{callback(&item, user_data) != 0, end};
}

// The scan proper, over `copy`, the 8-bit form of `content` that `to_ansi` gives.
void ScanCopy(const char* language, std::u16string_view content, const std::string& copy,
              AnsiConversion to_ansi, TTreeItemCallback callback, void* user_data) {
  if (language == nullptr) language = "";
  ContentPositions positions(content, copy.size(), to_ansi);
  std::u16string label;

  bool InSub = false;
  bool InFunction = false;

  // The block under the cursor begins at `start`. A comment or a keyword moves the cursor past
  // itself, where a new block begins outside strings; otherwise the next block follows this one.
  ScanState state = ScanState::Outside;
  std::size_t start = 0;
  while (start < copy.size()) {
    const BlockMarks marks = MarksAt(copy, start, InSub || InFunction);
    const uint64_t inside = InsideStrings(marks.quotes, state);
    // The state where the next block begins, when it follows this one.
    state = (inside >> 63) != 0 ? ScanState::InString : ScanState::Outside;
    std::size_t next_block = start + kBlockBytes;
    for (uint64_t stops = marks.others & ~inside; stops != 0; stops &= stops - 1) {
      const std::size_t i = start + static_cast<std::size_t>(std::countr_zero(stops));
      switch (copy[i]) {
        case '\'':  // outside a string an apostrophe opens a comment up to the line end
          next_block = std::min(LineEndFrom(copy, i + 1) + 1, copy.size());
          break;

        default:  // a byte where a keyword that counts may begin
          // Keywords, in this order of precedence. Inside an open procedure only its own closing
          // keyword counts.
          if (!InSub && !InFunction && KeywordAt(copy, i, kSub)) {
            InSub = true;
            const Header h = ReportHeader(copy, i, kSub, "Sub ", positions, &label, language,
                                          callback, user_data);
            if (!h.go_on) return;
            next_block = h.resume;
          } else if (InSub && KeywordAt(copy, i, kEndSub)) {
            InSub = false;
            next_block = i + kEndSub.size();
          } else if (!InSub && !InFunction && KeywordAt(copy, i, kFunction)) {
            InFunction = true;
            const Header h = ReportHeader(copy, i, kFunction, "Function ", positions, &label,
                                          language, callback, user_data);
            if (!h.go_on) return;
            next_block = h.resume;
          } else if (InFunction && KeywordAt(copy, i, kEndFunction)) {
            InFunction = false;
            next_block = i + kEndFunction.size();
          } else {
            continue;
          }
          break;
      }
      state = ScanState::Outside;  // past a comment or a keyword
      break;
    }
    start = next_block;
  }
}

}  // namespace

void ScanVbProceduresConverted(const char* language, std::u16string_view content,
                               AnsiConversion to_ansi, TTreeItemCallback callback,
                               void* user_data) {
  ScanCopy(language, content, to_ansi(content), to_ansi, callback, user_data);
}

void ScanVbProcedures(const char* language, const char16_t* content, TTreeItemCallback callback,
                      void* user_data) {
  // One call finds the length and makes the 8-bit copy, so the scan itself reads only the copy.
  std::size_t length = 0;
  const std::string copy = platform::NulTerminatedToAnsi(content, &length);
  ScanCopy(language, std::u16string_view(content, length), copy, &platform::UnicodeToAnsi, callback,
           user_data);
}

}  // namespace kpx
