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
#include "common/small_buffer.h"
#include "common/text.h"
#include "common/unit_vectors.h"
#include "treeline/ansi_window.h"

namespace kpx {
namespace {

constexpr bool IsAscii(unsigned char b) { return b < 0x80; }
constexpr unsigned char FoldAscii(unsigned char b) {
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
}
constexpr bool IsNameByte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}
// IsNameByte as a table, for the loop that spans a reported name.
constexpr std::array<bool, 256> kNameBytes = [] {
  std::array<bool, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b)
    table[b] = IsNameByte(static_cast<unsigned char>(b));
  return table;
}();

// The lexical state where a block of the main pass begins. A comment needs no state: it is
// stepped over whole where it opens.
enum class ScanState { Outside, InString };

// The main pass works on blocks of 64 bytes of the 8-bit text. For a block it marks, one bit per
// byte, the double quotes, and the bytes where something else may begin: the apostrophe, a byte
// above 127 (which only the locale can compare), and a first letter of a keyword that counts now
// when the next byte may be that keyword's second letter ("u" of "sub " and "function ", "n" of
// "end ...", in either case, or a byte above 127). Line ends matter only inside a comment, which
// is stepped over whole where it opens. The quotes give the bytes inside strings at once (a
// string's quotes pair off in order, and a doubled quote inside a string closes it and opens the
// next), so the pass stops only at the other marks that lie outside strings, in order, with
// bit scans. The marks of a block do not depend on where the stops before it fell.
//
// The marks are computed sixteen bytes at a time in the compiler's vector type, and gathered
// into bits as unit_vectors.h does. A comparison answers 0xFF in every byte where it holds and 0
// elsewhere.
using Bytes = unsigned char __attribute__((vector_size(16)));
using Marks = vec::ByteMarks;
constexpr std::size_t kVectorBytes = sizeof(Bytes);
constexpr std::size_t kBlockBytes = 64;  // one bit of a uint64_t per byte

Bytes BytesAt(const char* at) {
  Bytes bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// The marks of sixteen bytes as sixteen bits, the first byte's lowest.
uint64_t PackMarks(Marks marks) { return vec::ByteMask(marks); }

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
    marks.quotes |= PackMarks(here == '"') << v;
    marks.others |= PackMarks(others) << v;
  }
  return marks;
}

// The marks of the block that begins at `start`. A block that reaches past the end is marked
// from a copy padded with NULs, which are never marked.
BlockMarks MarksAt(AnsiWindow& window, std::size_t start, bool in_procedure) {
  const auto mark =
      in_procedure ? &MarkBlock<kLettersInProcedure> : &MarkBlock<kLettersOutsideProcedure>;
  // MarkBlock reads one byte past the block.
  const std::size_t there = window.Reach(start, start + kBlockBytes + kVectorBytes);
  if (there == kBlockBytes + kVectorBytes) return mark(window.Data(start));
  std::array<char, kBlockBytes + kVectorBytes> padded{};
  std::memcpy(padded.data(), window.Data(start), there);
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

// The first line end (CR or LF) from i on, or the end of the text.
std::size_t LineEndFrom(AnsiWindow& window, std::size_t i) {
  for (;;) {
    const std::size_t there = window.Reach(i, i + kBlockBytes);
    if (there == 0) return i;
    const char* const bytes = window.Data(i);
    std::size_t k = 0;
    for (; there - k >= kVectorBytes; k += kVectorBytes) {
      const Bytes here = BytesAt(bytes + k);
      const uint64_t ends = PackMarks((here == '\r') | (here == '\n'));
      if (ends != 0) return i + k + static_cast<std::size_t>(std::countr_zero(ends));
    }
    for (; k < there; ++k) {
      if (bytes[k] == '\r' || bytes[k] == '\n') return i + k;
    }
    i += there;
  }
}

// A keyword (small letters and spaces) as the vector test of KeywordAt wants it: `fold` holds
// 0x20 at the letters, which sets the small letter's bit of either case, and `pattern` the byte
// each position must then give (a space must be itself); `bits` marks the keyword's positions.
struct Keyword {
  std::string_view text;
  std::array<unsigned char, 16> fold;
  std::array<unsigned char, 16> pattern;
  uint32_t bits;
};

constexpr Keyword MakeKeyword(std::string_view text) {
  Keyword keyword{text, {}, {}, (uint32_t{1} << text.size()) - 1};
  for (std::size_t k = 0; k < text.size(); ++k) {
    keyword.fold[k] = text[k] == ' ' ? 0 : 0x20;
    keyword.pattern[k] = static_cast<unsigned char>(text[k]);
  }
  return keyword;
}

constexpr Keyword kSub = MakeKeyword("sub ");
constexpr Keyword kEndSub = MakeKeyword("end sub");
constexpr Keyword kFunction = MakeKeyword("function ");
constexpr Keyword kEndFunction = MakeKeyword("end function");

// True when `keyword` stands at byte i of the text, ignoring letter case under the user's
// locale, and fits wholly before the end. ASCII bytes compare by folding A-Z onto a-z, which is
// what the locale does for them; the first byte above 127 hands the whole stretch to the locale
// comparison. An ASCII byte that differs decides at once: every byte before it was ASCII and
// matched one for one, so nothing can realign it.
//
// Where sixteen bytes are there, they are compared at once: a byte above 127 never matches (its
// high bit stays set), so the first position that does not match is either the first byte above
// 127 or the ASCII byte that differs.
bool KeywordAt(AnsiWindow& window, std::size_t i, const Keyword& keyword) {
  const std::size_t size = keyword.text.size();
  const std::size_t there = window.Reach(i, i + kVectorBytes);
  if (there < size) return false;
  const std::string_view stretch(window.Data(i), size);
  if (there == kVectorBytes) {
    const Bytes here = BytesAt(stretch.data());
    Bytes fold;
    Bytes pattern;
    std::memcpy(&fold, keyword.fold.data(), sizeof fold);
    std::memcpy(&pattern, keyword.pattern.data(), sizeof pattern);
    const auto differs = static_cast<uint32_t>(~PackMarks((here | fold) == pattern) & keyword.bits);
    if (differs == 0) return true;
    const auto first = static_cast<std::size_t>(std::countr_zero(differs));
    return !IsAscii(static_cast<unsigned char>(stretch[first])) &&
           LocaleSameText(stretch, keyword.text);
  }
  for (std::size_t k = 0; k < size; ++k) {
    const auto b = static_cast<unsigned char>(stretch[k]);
    if (!IsAscii(b)) return LocaleSameText(stretch, keyword.text);
    if (FoldAscii(b) != keyword.text[k]) return false;
  }
  return true;
}

// The first byte from i on that `holds` does not hold for, or the end of the text.
template <typename Holds>
std::size_t SpanWhile(AnsiWindow& window, std::size_t i, Holds holds) {
  for (;;) {
    const std::size_t there = window.Reach(i, i + kBlockBytes);
    const char* const bytes = window.Data(i);
    std::size_t k = 0;
    while (k < there && holds(static_cast<unsigned char>(bytes[k]))) ++k;
    i += k;
    if (k < there || there == 0) return i;
  }
}

// The first byte from `name` on that is no name byte, or the end of the text. Where sixteen
// bytes are there, they are tested at once: digits, letters of either case (setting the bit 0x20
// gives the small letter from exactly the two cases of a letter) and the underscore.
std::size_t NameEnd(AnsiWindow& window, std::size_t name) {
  const auto by_table = [](unsigned char b) { return kNameBytes[b]; };
  if (window.Reach(name, name + kVectorBytes) < kVectorBytes) {
    return SpanWhile(window, name, by_table);
  }
  const Bytes bytes = BytesAt(window.Data(name));
  const Bytes small = bytes | 0x20;
  const Marks name_bytes =
      ((bytes >= '0') & (bytes <= '9')) | ((small >= 'a') & (small <= 'z')) | (bytes == '_');
  const auto length = static_cast<std::size_t>(std::countr_one(PackMarks(name_bytes)));
  return length < kVectorBytes ? name + length : SpanWhile(window, name + kVectorBytes, by_table);
}

// Where a reported header leaves the main pass.
struct Header {
  bool go_on;          // what the callback answered
  std::size_t resume;  // the byte just past the name
};

// A label with its NUL; most fit in the scan's own room.
using Label = SmallBuffer<char16_t, 128>;

// Reports the header whose keyword (with its space) starts at byte i. The label is built in
// `label`, whose storage serves every header of the scan. It is ASCII throughout (the prefix,
// name bytes, the parentheses), which every ANSI code page maps onto the same characters, so
// it widens byte for byte.
Header ReportHeader(AnsiWindow& window, std::size_t i, const Keyword& keyword,
                    std::u16string_view label_prefix, Label* label, const char* language,
                    TTreeItemCallback callback, void* user_data) {
  const std::size_t name = SpanWhile(window, i + keyword.text.size(),
                                     [](unsigned char b) { return b == ' ' || b == '\t'; });
  const std::size_t end = NameEnd(window, name);

  // The name's bytes stay in the window: nothing is released while a header is read.
  const std::string_view name_bytes(window.Data(name), end - name);
  const std::size_t room = label_prefix.size() + std::max(name_bytes.size(), kVectorBytes) + 3;
  label->resize(room);
  char16_t* out = std::copy(label_prefix.begin(), label_prefix.end(), label->data());
  if (window.Reach(name, name + kVectorBytes) == kVectorBytes && name_bytes.size() < kVectorBytes) {
    // Sixteen bytes widen at once; those after the name are written over below.
    using Half = unsigned char __attribute__((vector_size(8)));
    using Wide = uint16_t __attribute__((vector_size(16)));
    Half halves[2];
    std::memcpy(halves, name_bytes.data(), sizeof halves);
    const Wide wide[2] = {__builtin_convertvector(halves[0], Wide),
                          __builtin_convertvector(halves[1], Wide)};
    std::memcpy(out, wide, sizeof wide);
    out += name_bytes.size();
  } else {
    for (const char c : name_bytes) *out++ = static_cast<char16_t>(c);
  }
  *out++ = u'(';
  *out++ = u')';
  *out = u'\0';

  const int32_t start = window.CharacterOf(i);
  const TTreeItem item{label->data(), start, window.CharacterOf(end), language};
  return Header{callback(&item, user_data) != 0, end};
}

// The scan proper, over the 8-bit form of the text that the window makes.
void ScanWindow(const char* language, AnsiWindow& window, TTreeItemCallback callback,
                void* user_data) {
  if (language == nullptr) language = "";
  Label label;

  bool InSub = false;
  bool InFunction = false;

  // The block under the cursor begins at `start`. A keyword moves the cursor past itself, where
  // a new block begins outside strings (marked for the keywords that count from there on), and so
  // does a comment that ends past the block; a comment that ends inside the block leaves the
  // rest of the block outside strings, and the block's marks serve on from its line end.
  // Otherwise the next block follows this one.
  ScanState state = ScanState::Outside;
  std::size_t start = 0;
  while (window.Has(start)) {
    window.Release(start);
    const BlockMarks marks = MarksAt(window, start, InSub || InFunction);
    uint64_t inside = InsideStrings(marks.quotes, state);
    std::size_t next_block = start + kBlockBytes;
    bool moved = false;  // the cursor moved past a comment or a keyword to next_block
    uint64_t stops = marks.others & ~inside;
    while (stops != 0) {
      const std::size_t i = start + static_cast<std::size_t>(std::countr_zero(stops));
      if (window.At(i) == '\'') {
        // Outside a string an apostrophe opens a comment up to the line end.
        const std::size_t line_end = LineEndFrom(window, i + 1);
        const std::size_t rest = line_end + 1 - start;  // the block's first byte after it
        if (rest < kBlockBytes) {
          const uint64_t after = ~uint64_t{0} << rest;
          inside = InsideStrings(marks.quotes & after, ScanState::Outside);
          stops = marks.others & ~inside & after;
          continue;
        }
        next_block = line_end + 1;
        moved = true;
        break;
      }
      // A byte where a keyword that counts may begin. Keywords, in this order of precedence.
      // Inside an open procedure only its own closing keyword counts.
      if (!InSub && !InFunction && KeywordAt(window, i, kSub)) {
        InSub = true;
        const Header h =
            ReportHeader(window, i, kSub, u"Sub ", &label, language, callback, user_data);
        if (!h.go_on) return;
        next_block = h.resume;
      } else if (InSub && KeywordAt(window, i, kEndSub)) {
        InSub = false;
        next_block = i + kEndSub.text.size();
      } else if (!InSub && !InFunction && KeywordAt(window, i, kFunction)) {
        InFunction = true;
        const Header h =
            ReportHeader(window, i, kFunction, u"Function ", &label, language, callback, user_data);
        if (!h.go_on) return;
        next_block = h.resume;
      } else if (InFunction && KeywordAt(window, i, kEndFunction)) {
        InFunction = false;
        next_block = i + kEndFunction.text.size();
      } else {
        stops &= stops - 1;
        continue;
      }
      moved = true;
      break;
    }
    // The state where the next block begins: outside past a comment or a keyword, otherwise
    // where this block ends.
    state = !moved && (inside >> 63) != 0 ? ScanState::InString : ScanState::Outside;
    start = next_block;
  }
}

}  // namespace

void ScanVbProceduresConverted(const char* language, std::u16string_view content,
                               AnsiConversion to_ansi, TTreeItemCallback callback,
                               void* user_data) {
  AnsiWindow window(content.data(), content.size(), to_ansi);
  ScanWindow(language, window, callback, user_data);
}

void ScanVbProcedures(const char* language, const char16_t* content, TTreeItemCallback callback,
                      void* user_data) {
  // The text is converted as the scan reaches it, and its NUL found on the way.
  AnsiWindow window(content, std::nullopt, &platform::UnicodeToAnsi);
  ScanWindow(language, window, callback, user_data);
}

}  // namespace kpx
