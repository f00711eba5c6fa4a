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
#include "kpx_wide_bytes.h"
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

// The scan's wide form marks the blocks of a fixed grid of 64 bytes, each block once, from
// 64-byte vectors (wide_bytes_*.h): the quotes, apostrophes and line ends, from which the block's
// strings and comments follow, and the stops for both sets of keywords, so that the scan goes on
// in the same block after a keyword. Where the sixteen-byte steps mark a keyword's first letter
// by the next byte, these look at four bytes, so that words that only begin like a keyword (the
// "en" of "Then") are no stops. A keyword can stand at a byte only when each of its first four
// bytes, up to the first byte above 127 (which hands the stretch to the locale comparison), is
// the keyword's own; the marks take every byte where the four are the keyword's, and every first
// letter with a byte above 127 among the three after it. A byte above 127 is a stop of its own,
// as in the other form.
struct GridMarks {
  uint64_t quotes;
  uint64_t apostrophes;
  uint64_t line_ends;  // CR and LF
  uint64_t stops;  // bytes above 127, and "sub " and "func" outside a procedure or "end " in one
};

// The stops of the keywords that count, in the 64 bytes at `at`, of which 67 are read. Each test
// of a byte is an exclusive or that leaves zero where the byte is what is wanted there (a letter
// in either case: the byte with the bit 0x20 set), so that tests that must all hold are joined by
// OR and tests of which one must hold by the minimum; the stops are then one test for zero.
uint64_t KeywordStops(const char* at, bool in_procedure) {
  namespace wide = vec::wide_bytes;
  using Vector = wide::Vector;
  wide::Bytes loaded[4];
  for (std::size_t k = 0; k < 4; ++k) wide::Load(at + k, &loaded[k]);
  const Vector& here = loaded[0].at;
  const Vector& second = loaded[1].at;
  const Vector& third = loaded[2].at;
  const Vector& fourth = loaded[3].at;
  const Vector first_small = here | 0x20;
  const Vector second_small = second | 0x20;
  const Vector third_small = third | 0x20;
  const Vector space = fourth ^ ' ';
  // Zero where a byte above 127 stands among the three after: with one of them, the first letter
  // alone may begin a keyword.
  const Vector high_after = ~(second | third | fourth) & 0x80;
  Vector keywords;
  if (in_procedure) {
    // All four bytes as they are in "end sub" and "end function".
    const Vector e = first_small ^ 'e';
    const Vector end = e | (second_small ^ 'n') | (third_small ^ 'd') | space;
    keywords = end < (e | high_after) ? end : (e | high_after);
  } else {
    const Vector s = first_small ^ 's';
    const Vector f = first_small ^ 'f';
    const Vector u = second_small ^ 'u';
    const Vector sub = s | u | (third_small ^ 'b') | space;
    const Vector function = f | u | (third_small ^ 'n') | ((fourth | 0x20) ^ 'c');
    const Vector s_or_f = (s < f ? s : f) | high_after;
    const Vector sub_or_function = sub < function ? sub : function;
    keywords = sub_or_function < s_or_f ? sub_or_function : s_or_f;
  }
  // Zero at a byte above 127.
  const Vector own = ~here & 0x80;
  return wide::Equal(wide::Bytes{own < keywords ? own : keywords}, 0);
}

// The marks of the 64 bytes at `at`, of which 67 are read.
GridMarks MarkGridBlock(const char* at, bool in_procedure) {
  vec::wide_bytes::Bytes here;
  vec::wide_bytes::Load(at, &here);
  return GridMarks{vec::wide_bytes::Equal(here, '"'), vec::wide_bytes::Equal(here, '\''),
                   vec::wide_bytes::Equal(here, '\r') | vec::wide_bytes::Equal(here, '\n'),
                   KeywordStops(at, in_procedure)};
}

// The bytes of the grid block at `block` as the marks read them: in the window, or in a copy
// padded with NULs (never marked) where the text ends. Valid until the window converts more.
class GridBytes {
 public:
  GridBytes(AnsiWindow& window, std::size_t block) {
    const std::size_t there = window.Reach(block, block + kBlockBytes + kVectorBytes);
    if (there == kBlockBytes + kVectorBytes) {
      at_ = window.Data(block);
    } else {
      padded_.fill(0);
      std::memcpy(padded_.data(), window.Data(block), there);
      at_ = padded_.data();
    }
  }
  GridBytes(const GridBytes&) = delete;
  GridBytes& operator=(const GridBytes&) = delete;

  const char* at() const { return at_; }

 private:
  std::array<char, kBlockBytes + kVectorBytes> padded_;
  const char* at_;
};

// The bits from bit `n` on; none for 64.
constexpr uint64_t FromBit(std::size_t n) { return n < 64 ? ~uint64_t{0} << n : 0; }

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

// The two kinds of procedure: the keyword that opens one, the label's prefix (in room for
// sixteen units, so that it is copied in one step of fixed size) and the keyword that closes it.
struct ProcedureKind {
  const Keyword* opens;
  std::array<char16_t, 16> prefix;
  std::size_t prefix_size;
  const Keyword* closes;
};

constexpr ProcedureKind MakeKind(const Keyword& opens, std::u16string_view prefix,
                                 const Keyword& closes) {
  ProcedureKind kind{&opens, {}, prefix.size(), &closes};
  for (std::size_t k = 0; k < prefix.size(); ++k) kind.prefix[k] = prefix[k];
  return kind;
}

// The kinds in the order of precedence of their keywords.
constexpr std::size_t kSubKind = 0;
constexpr std::size_t kFunctionKind = 1;
constexpr std::array<ProcedureKind, 2> kProcedureKinds = {
    MakeKind(kSub, u"Sub ", kEndSub),
    MakeKind(kFunction, u"Function ", kEndFunction),
};

// The bytes of a header after its keyword, where 48 bytes from the keyword on are there (as
// they are but near the end of the text): the blanks and the name, each found by one vector
// test of sixteen bytes. Answers the name's first byte and the byte after it, or false when
// either runs on for sixteen bytes.
bool HeaderNameAt(AnsiWindow& window, std::size_t after_keyword, std::size_t* name,
                  std::size_t* end) {
  const Bytes after = BytesAt(window.Data(after_keyword));
  const auto blanks =
      static_cast<std::size_t>(std::countr_one(PackMarks((after == ' ') | (after == '\t'))));
  if (blanks == kVectorBytes) return false;
  *name = after_keyword + blanks;
  const Bytes bytes = BytesAt(window.Data(*name));
  const Bytes small = bytes | 0x20;
  const Marks name_bytes =
      ((bytes >= '0') & (bytes <= '9')) | ((small >= 'a') & (small <= 'z')) | (bytes == '_');
  const auto length = static_cast<std::size_t>(std::countr_one(PackMarks(name_bytes)));
  *end = *name + length;
  return length < kVectorBytes;
}

// Reports the header of `kind` whose keyword (with its space) starts at byte i. The label is
// built in `label`, whose storage serves every header of the scan. It is ASCII throughout (the
// prefix, name bytes, the parentheses), which every ANSI code page maps onto the same characters,
// so it widens byte for byte.
Header ReportHeader(AnsiWindow& window, std::size_t i, const ProcedureKind& kind, Label* label,
                    const char* language, TTreeItemCallback callback, void* user_data) {
  const std::size_t after_keyword = i + kind.opens->text.size();
  std::size_t name;
  std::size_t end;
  // The sixteen bytes from the name on are there where HeaderNameAt finds it.
  const bool sixteen = window.Reach(i, i + 3 * kVectorBytes) == 3 * kVectorBytes &&
                       HeaderNameAt(window, after_keyword, &name, &end);
  if (!sixteen) {
    name = SpanWhile(window, after_keyword, [](unsigned char b) { return b == ' ' || b == '\t'; });
    end = NameEnd(window, name);
  }

  // The name's bytes stay in the window: nothing is released while a header is read.
  const std::string_view name_bytes(window.Data(name), end - name);
  const std::size_t room = kind.prefix.size() + std::max(name_bytes.size(), kVectorBytes) + 3;
  label->resize(room);
  // The prefix's room is written whole; the name is written over what follows the prefix.
  std::memcpy(label->data(), kind.prefix.data(), sizeof kind.prefix);
  char16_t* out = label->data() + kind.prefix_size;
  if (sixteen) {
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

// The procedures of a scan: which one is open, and where their headers are reported.
class Procedures {
 public:
  Procedures(const char* language, TTreeItemCallback callback, void* user_data)
      : language_(language == nullptr ? "" : language),
        callback_(callback),
        user_data_(user_data) {}

  bool Open() const { return open_ != kNone; }

  // What a stop that is no apostrophe comes to.
  enum class Step {
    kNone,   // no keyword that counts stands there
    kMoved,  // a keyword was taken: the scan goes on at `resume`
    kEnd,    // the callback answered false: the scan ends
  };

  // The stop at byte i, outside strings and comments. Keywords, in this order of precedence;
  // inside an open procedure only its own closing keyword counts. A header goes on past its
  // name, a closing keyword past itself.
  Step At(AnsiWindow& window, std::size_t i, std::size_t* resume) {
    if (open_ == kNone && KeywordAt(window, i, kSub)) return Report(window, i, kSubKind, resume);
    if (open_ == kSubKind && KeywordAt(window, i, kEndSub)) {
      open_ = kNone;
      *resume = i + kEndSub.text.size();
      return Step::kMoved;
    }
    if (open_ == kNone && KeywordAt(window, i, kFunction)) {
      return Report(window, i, kFunctionKind, resume);
    }
    if (open_ == kFunctionKind && KeywordAt(window, i, kEndFunction)) {
      open_ = kNone;
      *resume = i + kEndFunction.text.size();
      return Step::kMoved;
    }
    return Step::kNone;
  }

  // At, with the keyword to compare looked up rather than found by tests in order: on a long
  // text, where procedures of both kinds follow each other in no order the processor foresees,
  // each test of the order is a branch it mispredicts about every other time. Inside a procedure
  // only its closing keyword can count; outside, an ASCII first byte decides which header can
  // stand there ("function " begins with f, and no other first byte can begin either), and only
  // a byte above 127, which the locale compares, tries both in their order. (On a short text the
  // tests in order cost less, so the sixteen-byte form keeps At.)
  Step AtByKind(AnsiWindow& window, std::size_t i, std::size_t* resume) {
    if (open_ != kNone) {
      const Keyword& closes = *kProcedureKinds[open_].closes;
      if (!KeywordAt(window, i, closes)) return Step::kNone;
      open_ = kNone;
      *resume = i + closes.text.size();
      return Step::kMoved;
    }
    const auto b = static_cast<unsigned char>(window.At(i));
    if (IsAscii(b)) {
      const std::size_t kind = FoldAscii(b) == 'f' ? kFunctionKind : kSubKind;
      return KeywordAt(window, i, *kProcedureKinds[kind].opens) ? Report(window, i, kind, resume)
                                                                : Step::kNone;
    }
    for (std::size_t kind = 0; kind < kProcedureKinds.size(); ++kind) {
      if (KeywordAt(window, i, *kProcedureKinds[kind].opens))
        return Report(window, i, kind, resume);
    }
    return Step::kNone;
  }

 private:
  static constexpr std::size_t kNone = kProcedureKinds.size();

  Step Report(AnsiWindow& window, std::size_t i, std::size_t kind, std::size_t* resume) {
    open_ = kind;
    const Header h =
        ReportHeader(window, i, kProcedureKinds[kind], &label_, language_, callback_, user_data_);
    *resume = h.resume;
    return h.go_on ? Step::kMoved : Step::kEnd;
  }

  const char* language_;
  TTreeItemCallback callback_;
  void* user_data_;
  Label label_;               // serves every header of the scan
  std::size_t open_ = kNone;  // the kind of the open procedure
};

// The scan proper, over the 8-bit form of the text that the window makes, sixteen bytes a step.
void ScanWindow(const char* language, AnsiWindow& window, TTreeItemCallback callback,
                void* user_data) {
  Procedures procedures(language, callback, user_data);

  // The block under the cursor begins at `start`. A keyword moves the cursor past itself, where
  // a new block begins outside strings (marked for the keywords that count from there on), and so
  // does a comment that ends past the block; a comment that ends inside the block leaves the
  // rest of the block outside strings, and the block's marks serve on from its line end.
  // Otherwise the next block follows this one.
  ScanState state = ScanState::Outside;
  std::size_t start = 0;
  while (window.Has(start)) {
    window.Release(start);
    const BlockMarks marks = MarksAt(window, start, procedures.Open());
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
      const Procedures::Step step = procedures.At(window, i, &next_block);
      if (step == Procedures::Step::kEnd) return;
      if (step == Procedures::Step::kMoved) {
        moved = true;
        break;
      }
      stops &= stops - 1;
    }
    // The state where the next block begins: outside past a comment or a keyword, otherwise
    // where this block ends.
    state = !moved && (inside >> 63) != 0 ? ScanState::InString : ScanState::Outside;
    start = next_block;
  }
}

// The lexical state where a grid block of the wide form begins: a comment may go on into it.
// (The values are those that ScanWideWindow computes the state from.)
enum class GridState { Outside = 0, InString = 1, InComment = 2 };

// The bytes from bit `from` up to bit `to` (exclusive).
constexpr uint64_t Bits(std::size_t from, std::size_t to) { return FromBit(from) & ~FromBit(to); }

// The scan in its wide form, over the blocks of a grid of 64 bytes (GridMarks), each marked
// once. A block's strings and comments are found first, from its quotes, apostrophes and line
// ends, which leaves the bytes of code; then its stops for the keywords are taken among those, in
// order. A keyword moves the cursor past itself (past the name for a header). Its bytes hold no
// quote or apostrophe, so the rest of the block's code is what it was, and the marks of the
// keywords that count from there on serve. A cursor moved past the block (or, for a keyword that
// only the locale matched, over a quote or an apostrophe) goes to the grid block that holds it,
// whose bytes before it do not count.
//
// A block's first comment is found by the same steps as no comment (a bit scan of no bits gives
// 64, past every byte), so that the steps need not branch on whether the block has one; only a
// second comment in the block takes them again.
void ScanWideWindow(const char* language, AnsiWindow& window, TTreeItemCallback callback,
                    void* user_data) {
  Procedures procedures(language, callback, user_data);
  GridState state = GridState::Outside;  // where the block's counted bytes begin
  std::size_t block = 0;
  std::size_t from = 0;  // the block's first byte that counts
  while (window.Has(block + from)) {
    window.Release(block);
    uint64_t code;      // the counted bytes outside strings and comments
    uint64_t quoted;    // see inside_from
    uint64_t inside;    // the counted bytes inside strings
    bool comment_open;  // a comment goes on past the block
    GridMarks marks;
    {
      const GridBytes bytes(window, block);
      marks = MarkGridBlock(bytes.at(), procedures.Open());
    }
    // The bytes inside strings for the whole block as if it began outside, once; from a byte
    // where the scan is outside again, the same with every bit flipped when an odd number of
    // quotes stand before it (from bit 64 on: none). So a comment or a restart costs a few
    // steps instead of another prefix XOR.
    quoted = vec::wide_bytes::PrefixXor(marks.quotes);
    const auto inside_from = [quoted](std::size_t byte) {
      const uint64_t odd_before = (quoted << 1) >> (byte & 63) & 1;
      return (quoted ^ (0 - odd_before)) & FromBit(byte);
    };
    // The block's first byte that counts: a comment from the block before ends at the first
    // line end, if the block has one. (A block is begun in a string only from its first byte.)
    const bool in_comment = state == GridState::InComment;
    const uint64_t ends = marks.line_ends & FromBit(from);
    const std::size_t first =
        in_comment ? static_cast<std::size_t>(std::countr_zero(ends)) + 1 : from;
    comment_open = in_comment & (ends == 0);
    const uint64_t counted = FromBit(first);
    inside = state == GridState::InString ? ~quoted : inside_from(first);
    // Outside a string an apostrophe opens a comment up to the line end (bit 64 when the
    // comment goes on past the block): the bytes from its line end on are outside strings.
    uint64_t apostrophes = marks.apostrophes & ~inside & counted;
    uint64_t comments = 0;
    do {
      const auto start = static_cast<std::size_t>(std::countr_zero(apostrophes));
      const auto end = static_cast<std::size_t>(std::countr_zero(marks.line_ends & FromBit(start)));
      comments |= Bits(start, end);
      comment_open = comment_open | ((start < 64) & (end == 64));
      inside = (inside & ~FromBit(start)) | inside_from(end + 1);
      apostrophes = marks.apostrophes & ~inside & FromBit(end + 1);
    } while (apostrophes != 0);
    code = ~inside & ~comments & counted;
    std::size_t next = block + kBlockBytes;  // where the cursor goes after this block
    bool moved = false;                      // the cursor moved to `next`
    uint64_t stops = marks.stops & code;
    while (stops != 0) {
      const auto k = static_cast<std::size_t>(std::countr_zero(stops));
      std::size_t resume = 0;
      const Procedures::Step step = procedures.AtByKind(window, block + k, &resume);
      if (step == Procedures::Step::kEnd) return;
      if (step == Procedures::Step::kNone) {
        stops &= stops - 1;
        continue;
      }
      if (resume - block >= kBlockBytes ||
          ((marks.quotes | marks.apostrophes) & Bits(k, resume - block)) != 0) {
        next = resume;
        moved = true;
        break;
      }
      // The keywords that count have changed.
      code &= FromBit(resume - block);
      stops = KeywordStops(GridBytes(window, block).at(), procedures.Open()) & code;
    }
    // The state where the counted bytes of the next block begin: outside past a keyword,
    // otherwise where this block ends.
    const auto open = static_cast<unsigned>(comment_open);
    const auto at_end = open * 2 + (1 - open) * static_cast<unsigned>(inside >> 63);
    state = static_cast<GridState>(moved ? 0 : at_end);
    block = next - next % kBlockBytes;
    from = next % kBlockBytes;
  }
}

// The scan in `form`, of `content` up to `size` units or, when that is empty, up to its NUL.
void ScanAs(VbScanForm form, const char* language, const char16_t* content,
            std::optional<std::size_t> size, AnsiConversion to_ansi, TTreeItemCallback callback,
            void* user_data) {
  if (form == VbScanForm::kWideStepping) {
    AnsiWindow window(content, size, to_ansi, true);
    vec::wide_bytes::Run([&] { ScanWideWindow(language, window, callback, user_data); });
    return;
  }
  AnsiWindow window(content, size, to_ansi);
  ScanWindow(language, window, callback, user_data);
}

// The form that ScanVbProcedures takes: the wide one where the processor runs it.
VbScanForm FastestForm() {
  static const VbScanForm form =
      vec::wide_bytes::Runs() ? VbScanForm::kWideStepping : VbScanForm::kStepping;
  return form;
}

// Below this many units the wide form's set-up costs more than its wide steps save: measured
// side by side, it is a quarter slower on a five-line procedure (73 units) and faster from about
// twice that on. A page's "<%= %>" expressions and short handlers are such texts.
constexpr std::size_t kWideFormUnits = 128;

// The form for a text of `units` units.
VbScanForm FormFor(std::size_t units) {
  return units < kWideFormUnits ? VbScanForm::kStepping : FastestForm();
}

}  // namespace

bool VbScanFormRuns(VbScanForm form) {
  return form != VbScanForm::kWideStepping || vec::wide_bytes::Runs();
}

void ScanVbProceduresConverted(VbScanForm form, const char* language, std::u16string_view content,
                               AnsiConversion to_ansi, TTreeItemCallback callback,
                               void* user_data) {
  ScanAs(form, language, content.data(), content.size(), to_ansi, callback, user_data);
}

void ScanVbProceduresConverted(const char* language, std::u16string_view content,
                               AnsiConversion to_ansi, TTreeItemCallback callback,
                               void* user_data) {
  ScanVbProceduresConverted(FormFor(content.size()), language, content, to_ansi, callback,
                            user_data);
}

void ScanVbProceduresAs(VbScanForm form, const char* language, const char16_t* content,
                        TTreeItemCallback callback, void* user_data) {
  // The text is converted as the scan reaches it, and its NUL found on the way.
  ScanAs(form, language, content, std::nullopt, &platform::UnicodeToAnsi, callback, user_data);
}

void ScanVbProcedures(const char* language, const char16_t* content, TTreeItemCallback callback,
                      void* user_data) {
  // Only the first units are looked at, to tell a short text from a long one.
  const std::size_t units =
      content == nullptr ? 0 : vec::UnitsBeforeNulWithin(content, kWideFormUnits);
  ScanVbProceduresAs(FormFor(units), language, content, callback, user_data);
}

}  // namespace kpx
