#include "treeline/vb_scanner.h"

#include <array>
#include <cstddef>
#include <cstdint>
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

// Steps over the bytes from i on that mean nothing in `state`: in a string everything but the
// double quote, in a comment everything but a line end, elsewhere what the flags leave.
// Answers the first byte that matters, or the end of the copy.
std::size_t SkipInert(const std::string& copy, std::size_t i, ScanState state, bool in_procedure) {
  switch (state) {
    case ScanState::Outside: {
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
    case ScanState::InQuote: {
      const std::size_t quote = copy.find('"', i);
      return quote == std::string::npos ? copy.size() : quote;
    }
    case ScanState::InComment:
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

// Reports the header whose keyword (with its space) starts at byte i.
Header ReportHeader(std::string_view copy, std::size_t i, std::string_view keyword,
                    std::string_view label_prefix, ContentPositions& positions,
                    const char* language, TTreeItemCallback callback, void* user_data) {
  std::size_t name = i + keyword.size();
  while (name < copy.size() && (copy[name] == ' ' || copy[name] == '\t')) ++name;
  std::size_t end = name;
  while (end < copy.size() && IsNameByte(static_cast<unsigned char>(copy[end]))) ++end;

  std::string label;
  label.reserve(label_prefix.size() + (end - name) + 2);
  label.append(label_prefix);
  label.append(copy.substr(name, end - name));
  label.append("()");
  const std::u16string wide_label = platform::AnsiToUnicode(label);

  const int32_t start = positions.CharacterOf(i);
  const TTreeItem item{wide_label.c_str(), start, positions.CharacterOf(end), language};
  return Header{callback(&item, user_data) != 0, end};
}

}  // namespace

void ScanVbProceduresConverted(const char* language, std::u16string_view content,
                               AnsiConversion to_ansi, TTreeItemCallback callback,
                               void* user_data) {
  if (language == nullptr) language = "";
  const std::string copy = to_ansi(content);
  ContentPositions positions(content, copy.size(), to_ansi);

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
        } else if (state == ScanState::InQuote) {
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
          ReportHeader(copy, i, kSub, "Sub ", positions, language, callback, user_data);
      if (!h.go_on) return;
      i = h.resume;
    } else if (InSub && KeywordAt(copy, i, kEndSub)) {
      InSub = false;
      i += kEndSub.size();
    } else if (!InSub && !InFunction && KeywordAt(copy, i, kFunction)) {
      InFunction = true;
      const Header h =
          ReportHeader(copy, i, kFunction, "Function ", positions, language, callback, user_data);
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

void ScanVbProcedures(const char* language, const char16_t* content, TTreeItemCallback callback,
                      void* user_data) {
  const std::u16string_view text = content == nullptr ? std::u16string_view() : content;
  ScanVbProceduresConverted(language, text, &platform::UnicodeToAnsi, callback, user_data);
}

}  // namespace kpx
