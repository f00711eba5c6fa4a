#include "treeline/vb_scanner.h"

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

// The lexical state of the main pass.
enum class ScanState { Outside, InQuote, InComment };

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
// A byte where a keyword that counts could begin: outside a procedure the first letters of
// "sub " and "function ", inside one that of its closing keyword, in either case; or a byte above
// 127, which only the locale can compare.
constexpr bool MayBeginKeyword(unsigned char b, bool in_procedure) {
  const unsigned char folded = FoldAscii(b);
  if (!IsAscii(b)) return true;
  return in_procedure ? folded == 'e' : (folded == 's' || folded == 'f');
}

// Flags of a byte outside strings and comments, one table per value of "a procedure is open".
// The main pass stops at a byte that always matters (a quote, the apostrophe, a byte above 127,
// which only the locale can compare) and at a first letter of a keyword that counts now when
// the next byte may be that keyword's second letter ("u" of "sub " and "function ", "n" of
// "end ...", in either case, or a byte above 127). Line ends do nothing outside a comment.
// The word tests below give the same answers for eight bytes at a time; the tables finish the
// last bytes of the copy, which fill no whole word.
constexpr uint8_t kStop = 1;
constexpr uint8_t kFirstLetter = 2;
constexpr uint8_t kSecondLetter = 4;

constexpr uint8_t FlagsOutside(unsigned char b, bool in_procedure) {
  uint8_t flags = 0;
  if (b == '"' || b == '\'' || !IsAscii(b)) flags |= kStop;
  if (IsAscii(b) && MayBeginKeyword(b, in_procedure)) flags |= kFirstLetter;
  if (FoldAscii(b) == (in_procedure ? 'n' : 'u') || !IsAscii(b)) flags |= kSecondLetter;
  return flags;
}
constexpr std::array<std::array<uint8_t, 256>, 2> kFlagsOutside = [] {
  std::array<std::array<uint8_t, 256>, 2> table{};
  for (int b = 0; b < 256; ++b) {
    table[0][b] = FlagsOutside(static_cast<unsigned char>(b), false);
    table[1][b] = FlagsOutside(static_cast<unsigned char>(b), true);
  }
  return table;
}();

// Tests of eight bytes at once. A word holds eight consecutive bytes of the copy, the first in
// its lowest byte. A test answers a mark, the high bit, in every byte it looks for; it may also
// mark some bytes above the lowest of those, so only its lowest mark names a byte for certain.
constexpr std::size_t kWordBytes = 8;
constexpr uint64_t kLowBits = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;

// The word of the bytes at..at + 7, the first of them in its lowest byte on every machine.
uint64_t WordAt(const char* at) {
  uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t reversed = 0;
    for (std::size_t k = 0; k < kWordBytes; ++k) {
      reversed = (reversed << 8) | (word & 0xFF);
      word >>= 8;
    }
    word = reversed;
  }
  return word;
}

constexpr uint64_t Repeated(unsigned char b) { return kLowBits * b; }

// Marks the bytes equal to b, as bits below the high bit of each byte still to be masked by
// kHighBits (so that several tests share the masking). Subtracting 1 from each byte sets its
// high bit when the byte is 0, or when a byte below it was 0 and the borrow ran on; a byte that
// is 0 keeps its high bit under the complement; a byte with its own high bit set loses it there.
constexpr uint64_t UnmaskedEqual(uint64_t word, unsigned char b) {
  const uint64_t differences = word ^ Repeated(b);
  return (differences - kLowBits) & ~differences;
}

// Marks the bytes equal to b.
constexpr uint64_t BytesEqual(uint64_t word, unsigned char b) {
  return UnmaskedEqual(word, b) & kHighBits;
}

// Marks the bytes that are the small ASCII letter `letter` or its capital, unmasked: setting the
// bit 0x20 gives the small letter from exactly these two bytes.
constexpr uint64_t UnmaskedLetter(uint64_t word, unsigned char letter) {
  return UnmaskedEqual(word | Repeated(0x20), letter);
}

// The letters that matter outside strings and comments: the first letters of the keywords that
// count now (the same letter twice inside a procedure) and the second letter they need.
struct KeywordLetters {
  unsigned char first;
  unsigned char other_first;
  unsigned char second;
};
constexpr KeywordLetters kLettersOutsideProcedure{'s', 'f', 'u'};
constexpr KeywordLetters kLettersInProcedure{'e', 'e', 'n'};

// The bytes where the main pass stops outside strings and comments (kFlagsOutside's rule), for
// the word `here` and the word `next` one byte further on; a byte's own high bit counts as a
// mark, for the bytes above 127. A first letter whose test marked it only because of a first
// letter below it may be marked when a second letter follows: the main pass looks at such a
// byte as at any letter and finds no keyword there, so the extra stop changes nothing.
constexpr uint64_t OutsideStops(uint64_t here, uint64_t next, KeywordLetters letters) {
  const uint64_t always = UnmaskedEqual(here, '"') | UnmaskedEqual(here, '\'') | here;
  const uint64_t first_letters =
      UnmaskedLetter(here, letters.first) | UnmaskedLetter(here, letters.other_first);
  const uint64_t second_letters = UnmaskedLetter(next, letters.second) | next;
  return (always | (first_letters & second_letters)) & kHighBits;
}

// Steps from i over the whole words of the copy in which `stops` (a test of the word at a byte
// and of the word one byte further on) marks nothing. Answers the first marked byte, or the
// first byte of the rest that fills no whole word. The word one byte on may take in the
// string's terminating NUL, which is part of the copy's storage.
template <typename Stops>
std::size_t SkipWords(const std::string& copy, std::size_t i, Stops stops) {
  for (; i + kWordBytes <= copy.size(); i += kWordBytes) {
    const uint64_t marks = stops(WordAt(copy.data() + i), WordAt(copy.data() + i + 1));
    if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  }
  return i;
}

// Steps over the bytes from i on that mean nothing in `state`: in a string everything but the
// double quote, in a comment everything but a line end, elsewhere what the flags leave.
// Answers the first byte that matters, or the end of the copy.
std::size_t SkipInert(const std::string& copy, std::size_t i, ScanState state, bool in_procedure) {
  switch (state) {
    case ScanState::Outside: {
      // One loop for each set of letters, so that each tests constants (and inside a procedure
      // its one first letter once).
      if (in_procedure) {
        i = SkipWords(copy, i, [](uint64_t here, uint64_t next) {
          return OutsideStops(here, next, kLettersInProcedure);
        });
      } else {
        i = SkipWords(copy, i, [](uint64_t here, uint64_t next) {
          return OutsideStops(here, next, kLettersOutsideProcedure);
        });
      }
      // Short of the last few bytes, the words stopped at a byte that matters.
      if (i + kWordBytes <= copy.size()) return i;
      const std::array<uint8_t, 256>& flags = kFlagsOutside[in_procedure ? 1 : 0];
      // copy[copy.size()] is the string's NUL, which has no flags.
      for (; i < copy.size(); ++i) {
        const uint8_t here = flags[static_cast<unsigned char>(copy[i])];
        const uint8_t next = flags[static_cast<unsigned char>(copy[i + 1])];
        // One test per byte, without a branch for each kind of byte.
        if ((here & kStop) | (here & kFirstLetter & (next >> 1))) return i;
      }
      return i;
    }
    case ScanState::InQuote:
      i = SkipWords(copy, i, [](uint64_t here, uint64_t) { return BytesEqual(here, '"'); });
      if (i + kWordBytes <= copy.size()) return i;
      while (i < copy.size() && copy[i] != '"') ++i;
      return i;
    case ScanState::InComment:
      i = SkipWords(copy, i, [](uint64_t here, uint64_t) {
        return BytesEqual(here, '\r') | BytesEqual(here, '\n');
      });
      if (i + kWordBytes <= copy.size()) return i;
      while (i < copy.size() && copy[i] != '\r' && copy[i] != '\n') ++i;
      return i;
  }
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

  ScanState state = ScanState::Outside;
  bool InSub = false;
  bool InFunction = false;

  std::size_t i = 0;
  for (;;) {
    i = SkipInert(copy, i, state, InSub || InFunction);
    if (i >= copy.size()) break;
    const auto b = static_cast<unsigned char>(copy[i]);
    switch (b) {
      case '"':  // a double quote opens or closes a string; in a comment it is text
        if (state == ScanState::Outside) {
          state = ScanState::InQuote;
          // Most strings are short and close with a single quote: stepped over at once, which
          // is what the next turns would do.
          const std::size_t close = SkipInert(copy, i + 1, state, false);
          if (close < copy.size() && copy[close + 1] != '"') {
            state = ScanState::Outside;
            i = close + 1;
            continue;
          }
          i = close;
          continue;
        } else if (state == ScanState::InQuote) {
          // A doubled quote closes the string and opens the next at once, so the string goes
          // on. (copy[copy.size()] is the string's NUL.)
          if (copy[i + 1] == '"') {
            i += 2;
            continue;
          }
          state = ScanState::Outside;
        }
        ++i;
        continue;

      case '\'':  // outside a string an apostrophe opens a comment up to the line end
        if (state == ScanState::Outside) state = ScanState::InComment;
        ++i;
        continue;

      case '\r':
      case '\n':
        if (state == ScanState::InComment) state = ScanState::Outside;
        ++i;
        continue;

      default:
        break;
    }
    if (state != ScanState::Outside || !MayBeginKeyword(b, InSub || InFunction)) {
      ++i;
      continue;
    }

    // Keywords, in this order of precedence. Inside an open procedure only its own closing
    // keyword counts.
    if (!InSub && !InFunction && KeywordAt(copy, i, kSub)) {
      InSub = true;
      const Header h =
          ReportHeader(copy, i, kSub, "Sub ", positions, &label, language, callback, user_data);
      if (!h.go_on) return;
      i = h.resume;
    } else if (InSub && KeywordAt(copy, i, kEndSub)) {
      InSub = false;
      i += kEndSub.size();
    } else if (!InSub && !InFunction && KeywordAt(copy, i, kFunction)) {
      InFunction = true;
      const Header h = ReportHeader(copy, i, kFunction, "Function ", positions, &label, language,
                                    callback, user_data);
      if (!h.go_on) return;
      i = h.resume;
    } else if (InFunction && KeywordAt(copy, i, kEndFunction)) {
      InFunction = false;
      i += kEndFunction.size();
    } else {
      ++i;
    }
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
