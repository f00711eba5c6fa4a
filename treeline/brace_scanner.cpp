#include "treeline/brace_scanner.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/unit_vectors.h"

namespace kpx {
namespace {

// The lexical state of the main pass.
enum class ScanState { Outside, InDoubleQuote, InSingleQuote, InBlockComment, InLineComment };

constexpr std::u16string_view kKeyword = u"function ";

constexpr bool IsAsciiLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// A name begins with an ASCII letter, "_" or "$" and goes on over those and the digits.
constexpr bool IsNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_' || c == u'$'; }
constexpr bool IsNamePart(char16_t c) { return IsNameStart(c) || IsDigit(c); }

// What the main pass can react to depends on where it stands. Each mode has its own set of
// characters that make it stop; every other character means nothing there, and the pass steps
// over runs of them at once. The NUL that ends the text stops every mode; characters above 127
// stop none.
enum class SkipMode {
  kTopLevel,      // outside strings and comments, at depth 0: quotes, comment openers, keywords
  kBody,          // outside strings and comments, inside a body: quotes, comment openers, braces
  kDoubleQuote,   // the closing quote or a backslash
  kSingleQuote,   // the closing apostrophe or a backslash
  kBlockComment,  // an asterisk that may close the comment
  kLineComment,   // a line end
};
SkipMode ModeOf(ScanState state, bool in_function_body) {
  switch (state) {
    case ScanState::Outside:
      return in_function_body ? SkipMode::kBody : SkipMode::kTopLevel;
    case ScanState::InDoubleQuote:
      return SkipMode::kDoubleQuote;
    case ScanState::InSingleQuote:
      return SkipMode::kSingleQuote;
    case ScanState::InBlockComment:
      return SkipMode::kBlockComment;
    case ScanState::InLineComment:
      return SkipMode::kLineComment;
  }
  return SkipMode::kTopLevel;
}

// The first position from p on whose character stops the mode, eight units at a time. The NUL
// that ends the text stops every mode (see unit_vectors.h), so the scan needs no length.
std::size_t SkipInert(const char16_t* text, std::size_t p, SkipMode mode) {
  using vec::FirstStop;
  using vec::Units;
  const char16_t* const at = text + p;
  const char16_t* stop = at;
  switch (mode) {
    case SkipMode::kTopLevel:
      stop =
          FirstStop(at, [](Units u) { return (u == '"') | (u == '\'') | (u == '/') | (u == 'f'); });
      break;
    case SkipMode::kBody:
      stop = FirstStop(at, [](Units u) {
        return (u == '"') | (u == '\'') | (u == '/') | (u == '{') | (u == '}');
      });
      break;
    case SkipMode::kDoubleQuote:
      stop = FirstStop(at, [](Units u) { return (u == '"') | (u == '\\'); });
      break;
    case SkipMode::kSingleQuote:
      stop = FirstStop(at, [](Units u) { return (u == '\'') | (u == '\\'); });
      break;
    case SkipMode::kBlockComment:
      stop = FirstStop(at, [](Units u) { return u == '*'; });
      break;
    case SkipMode::kLineComment:
      stop = FirstStop(at, [](Units u) { return (u == '\r') | (u == '\n'); });
      break;
  }
  return static_cast<std::size_t>(stop - text);
}

// The character after position p: the terminating NUL when p holds the last character.
// REQUIRES: text[p] is not the terminating NUL.
constexpr char16_t Next(const char16_t* text, std::size_t p) { return text[p + 1]; }

// Where the keyword test at an "f" leaves the main pass.
enum class KeywordOutcome {
  kNoKeyword,     // the "f" is an ordinary character
  kNoDefinition,  // the keyword stands there, but no name and parenthesis follow it
  kDefinition,    // a definition with its body brace
  kTextEnds,      // the text ended inside the test: the scan is over
};

// The parts of a definition that the keyword test found.
struct Definition {
  std::size_t name = 0;   // first character of the name
  std::size_t paren = 0;  // the opening parenthesis
  std::size_t brace = 0;  // the first opening brace after it
};

std::size_t SkipBlanks(const char16_t* text, std::size_t p) {
  while (IsBlank(text[p])) ++p;
  return p;
}

// The keyword test at position p, which holds a lower-case "f" outside strings and comments at
// top level.
KeywordOutcome TestKeyword(const char16_t* text, std::size_t p, Definition& found) {
  // The keyword, exactly and with one space; the NUL of a short text differs from it too.
  for (std::size_t k = 0; k < kKeyword.size(); ++k) {
    if (text[p + k] != kKeyword[k]) return KeywordOutcome::kNoKeyword;
  }
  // Any blanks, then the name.
  const std::size_t name = SkipBlanks(text, p + kKeyword.size());
  if (text[name] == 0) return KeywordOutcome::kTextEnds;
  if (!IsNameStart(text[name])) return KeywordOutcome::kNoDefinition;
  std::size_t end = name + 1;
  while (IsNamePart(text[end])) ++end;
  if (text[end] == 0) return KeywordOutcome::kTextEnds;
  // Any blanks, then the parenthesis.
  const std::size_t paren = SkipBlanks(text, end);
  if (text[paren] == 0) return KeywordOutcome::kTextEnds;
  if (text[paren] != u'(') return KeywordOutcome::kNoDefinition;
  // The body is the first opening brace after the parenthesis, whatever stands between.
  std::size_t brace = paren + 1;
  while (text[brace] != u'{') {
    if (text[brace] == 0) return KeywordOutcome::kTextEnds;
    ++brace;
  }
  found = Definition{name, paren, brace};
  return KeywordOutcome::kDefinition;
}

// Hands one definition to the callback; answers what the callback answered. The label is built
// in `label`, whose storage serves every definition of the scan.
bool Report(const char* language, const char16_t* text, std::size_t start, const Definition& def,
            std::u16string* label, TTreeItemCallback callback, void* user_data) {
  label->assign(kKeyword);
  label->append(text + def.name, def.paren - def.name);  // the name and the blanks after it
  label->append(u"()");
  const TTreeItem item{label->c_str(), static_cast<int32_t>(start), static_cast<int32_t>(def.paren),
                       language};
  return callback(&item, user_data) != 0;
}

}  // namespace

void ScanBraceFunctions(const char* language, const char16_t* content, TTreeItemCallback callback,
                        void* user_data) {
  if (language == nullptr) language = "";
  if (content == nullptr) return;
  const char16_t* const text = content;
  std::u16string label;

  ScanState state = ScanState::Outside;
  int32_t BraceDepth = 0;
  bool InFunctionBody = false;  // exactly while BraceDepth is above 0

  std::size_t p = 0;
  for (;;) {
    p = SkipInert(text, p, ModeOf(state, InFunctionBody));
    switch (text[p]) {
      case 0:  // the end of the text
        return;

      case u'\r':  // a line comment runs to the next line end, CR or LF
      case u'\n':
        if (state == ScanState::InLineComment) state = ScanState::Outside;
        break;

      case u'"':  // double-quoted strings
        if (state == ScanState::Outside) {
          state = ScanState::InDoubleQuote;
        } else if (state == ScanState::InDoubleQuote) {
          state = ScanState::Outside;
        }
        break;

      case u'\'':  // single-quoted strings
        if (state == ScanState::Outside) {
          state = ScanState::InSingleQuote;
        } else if (state == ScanState::InSingleQuote) {
          state = ScanState::Outside;
        }
        break;

      case u'\\':  // inside a string a backslash steps over the next character, unless the text
                   // ends there
        if ((state == ScanState::InDoubleQuote || state == ScanState::InSingleQuote) &&
            Next(text, p) != 0) {
          p += 2;
          continue;
        }
        break;

      case u'/':  // comment openers, outside strings and comments only
        if (state == ScanState::Outside && Next(text, p) == u'*') {
          state = ScanState::InBlockComment;
          p += 2;
          continue;
        }
        if (state == ScanState::Outside && Next(text, p) == u'/') {
          state = ScanState::InLineComment;
          p += 2;
          continue;
        }
        break;

      case u'*':  // the end of a block comment
        if (state == ScanState::InBlockComment && Next(text, p) == u'/') {
          state = ScanState::Outside;
          p += 2;
          continue;
        }
        break;

      case u'f':  // a definition can begin only at top level
        if (state == ScanState::Outside && BraceDepth == 0) {
          Definition def;
          switch (TestKeyword(text, p, def)) {
            case KeywordOutcome::kNoKeyword:
              break;
            case KeywordOutcome::kNoDefinition:
              // Go on right after the keyword, so a string or comment there is seen.
              p += kKeyword.size();
              continue;
            case KeywordOutcome::kTextEnds:
              return;
            case KeywordOutcome::kDefinition:
              if (!Report(language, text, p, def, &label, callback, user_data)) return;
              // Nothing between the keyword and the body brace has been read as code.
              BraceDepth = 1;
              InFunctionBody = true;
              p = def.brace + 1;
              continue;
          }
        }
        break;

      case u'{':  // braces count only inside a reported body
        if (state == ScanState::Outside && InFunctionBody) ++BraceDepth;
        break;

      case u'}':
        if (state == ScanState::Outside && InFunctionBody) {
          --BraceDepth;
          if (BraceDepth == 0) InFunctionBody = false;
        }
        break;

      default:
        break;
    }
    ++p;
  }
}

void ScanPhpFunctions(const char* language, const char16_t* content, TTreeItemCallback callback,
                      void* user_data) {
  ScanBraceFunctions(language, content, callback, user_data);
}

}  // namespace kpx
