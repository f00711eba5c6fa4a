#include "host/php_code.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "common/unit_vectors.h"

namespace kpx::host {
namespace {

// PHP's names are bytes: ASCII letters, digits, "_" and every byte from 0x80 up. Any unit of
// 0x80 or more stands for such bytes in UTF-8, so it counts as a name character here.
constexpr bool IsNameStart(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
constexpr bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// PHP's whitespace between tokens.
constexpr bool IsPhpBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The blanks allowed after "<<<" and before a closing label.
constexpr bool IsSpaceOrTab(char16_t c) { return c == ' ' || c == '\t'; }

constexpr char16_t AsciiLower(char16_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

class PhpCodeReader {
 public:
  // `strides`: step over the inert units of code, strings and comments and over names eight at
  // a time (false: one unit at a time, the plain form that the tests compare the strides with).
  PhpCodeReader(std::u16string_view text, std::size_t begin, bool strides)
      : text_(text), size_(text.size()), pos_(std::min(begin, text.size())), strides_(strides) {}

  PhpCode Run() {
    while (pos_ < size_) {
      if (strides_ && SkipInert()) break;
      std::optional<PhpCode> end;
      switch (state_) {
        case State::kCode:
          end = StepCode();
          break;
        case State::kSingleQuoted:
        case State::kDoubleQuoted:
        case State::kBacktick:
          StepQuoted();
          break;
        case State::kHeredoc:
        case State::kNowdoc:
          StepHeredocBody();
          break;
        case State::kLineComment:
        case State::kBlockComment:
          end = StepComment();
          break;
      }
      if (end) return *end;
    }
    return {size_, halt_step_ > 0 ? PhpCodeEnd::kHalt : PhpCodeEnd::kEndOfText};
  }

 private:
  // What the reader is inside. Single quotes and comments hold nothing nested and go back to
  // code when they end; the other strings are entered by pushing the context that they
  // interrupt, so that interpolated code inside them can hold strings again.
  enum class State {
    kCode,
    kSingleQuoted,
    kDoubleQuoted,
    kBacktick,
    kHeredoc,  // label_ closes it
    kNowdoc,   // label_ closes it; no escapes, no interpolation
    kLineComment,
    kBlockComment,
  };

  // A context interrupted by a string or by interpolated code.
  struct Frame {
    State state;
    std::u16string_view label;
    std::size_t depth;
  };

  // Moves pos_ over the units that code, a string, a heredoc or a comment passes one by one
  // without doing anything, in vector strides up to the few units that it reacts to. Answers
  // true at the end of the text.
  bool SkipInert() {
    using vec::Units;
    const auto skip = [this](auto test) {
      pos_ += vec::FirstMarkedWithin(text_.data() + pos_, size_ - pos_, test);
    };
    switch (state_) {
      case State::kCode:
        // Units that code passes by (blanks, digits, operators, names) stay inert only while no
        // "->" has just been read and no halt statement is being read.
        if (after_arrow_ || halt_step_ > 0) return false;
        SkipInertCode();
        break;
      case State::kSingleQuoted:
        skip([](Units u) { return (u == '\\') | (u == '\''); });
        break;
      case State::kDoubleQuoted:
        skip([](Units u) { return (u == '\\') | (u == '"') | (u == '{') | (u == '$'); });
        break;
      case State::kBacktick:
        skip([](Units u) { return (u == '\\') | (u == '`') | (u == '{') | (u == '$'); });
        break;
      case State::kHeredoc:
        skip([](Units u) {
          return (u == '\r') | (u == '\n') | (u == '\\') | (u == '{') | (u == '$');
        });
        break;
      case State::kNowdoc:
        skip([](Units u) { return (u == '\r') | (u == '\n'); });
        break;
      case State::kLineComment:
        skip([](Units u) { return (u == '?') | (u == '\r') | (u == '\n'); });
        break;
      case State::kBlockComment:
        skip([](Units u) { return u == '*'; });
        break;
    }
    return pos_ >= size_;
  }

  // Code passes by blanks, digits, most operators and names: only a name can be a keyword,
  // and the one keyword that matters, "__halt_compiler", begins with "_". So the strides stop
  // at "_" and at the units that open or end something; a "_" that a name begun before it holds
  // (a letter between it and the last unit that is no name character, since a name begins at
  // a letter or "_" and takes the digits after it) goes on with that name. A variable ("$" and
  // a name) is never a keyword either, so "$" passes too, and a "_" after it goes on with its
  // name. Braces pass outside interpolated code; inside it they count its depth.
  void SkipInertCode() {
    const auto stops = [](vec::Units u) {
      // '"' and "#", "-" and "/" each found by one test.
      return ((u | 1) == '#') | (u == '\'') | ((u | 2) == '/') | (u == '<') | (u == '?') |
             (u == '\\') | ((u - '_') < 2);
    };
    for (;;) {
      const std::size_t start = pos_;
      if (InInterpolation()) {
        pos_ += vec::FirstMarkedWithin(text_.data() + pos_, size_ - pos_, [stops](vec::Units u) {
          return stops(u) | (u == '{') | (u == '}');
        });
      } else {
        pos_ += vec::FirstMarkedWithin(text_.data() + pos_, size_ - pos_, stops);
      }
      if (pos_ >= size_ || text_[pos_] != '_' || !InsideName(start)) return;
      SkipName();
    }
  }

  // Whether the unit at pos_ belongs to a name that begins in [start, pos_) or to the name of a
  // variable whose "$" stands there.
  bool InsideName(std::size_t start) const {
    std::size_t p = pos_;
    for (; p > start && IsNameChar(text_[p - 1]); --p) {
      if (IsNameStart(text_[p - 1])) return true;
    }
    return p > start && text_[p - 1] == '$';
  }

  char16_t Peek(std::size_t ahead) const {
    return pos_ + ahead < size_ ? text_[pos_ + ahead] : u'\0';
  }
  bool At(std::u16string_view word) const { return text_.substr(pos_).starts_with(word); }
  void Advance(std::size_t count) { pos_ = std::min(pos_ + count, size_); }
  std::optional<PhpCode> Skip(std::size_t count) {
    Advance(count);
    return std::nullopt;
  }

  // Code inside "{$...}" or "${...}" of a string: the stack then holds the string.
  bool InInterpolation() const { return !frames_.empty(); }

  void Push(State state) {
    frames_.push_back({state_, label_, depth_});
    state_ = state;
  }
  void Pop() {
    const Frame frame = frames_.back();
    frames_.pop_back();
    state_ = frame.state;
    label_ = frame.label;
    depth_ = frame.depth;
  }

  // A "?>" ends the block, and with it a halt statement still being read.
  PhpCode CloseTag() const {
    return {pos_, halt_step_ > 0 ? PhpCodeEnd::kHalt : PhpCodeEnd::kCloseTag};
  }

  std::optional<PhpCode> StepCode() {
    const char16_t c = text_[pos_];
    // After "->" or "?->" (blanks and comments allowed) a name is a property or method, never
    // a keyword, and there even "#[" is a comment.
    const bool after_arrow = std::exchange(after_arrow_, false);
    const bool opens_comment = (c == '#' && (Peek(1) != '[' || after_arrow)) ||
                               (c == '/' && (Peek(1) == '/' || Peek(1) == '*'));
    if (opens_comment) after_arrow_ = after_arrow;
    if (halt_step_ > 0 && !IsPhpBlank(c) && !opens_comment) return StepHaltStatement(c);
    switch (c) {
      case '?':
        if (Peek(1) == '>') return CloseTag();
        // "??" is one token, so "??>" holds no closing tag.
        if (Peek(1) == '?') return Skip(2);
        break;
      case '\'':
        state_ = State::kSingleQuoted;
        break;
      case '"':
        Push(State::kDoubleQuoted);
        break;
      case '`':
        Push(State::kBacktick);
        break;
      case '#':
        // "#[" opens an attribute, which is code; any other "#" a one-line comment.
        if (!opens_comment) return Skip(2);
        state_ = State::kLineComment;
        break;
      case '/':
        if (opens_comment) {
          state_ = Peek(1) == '/' ? State::kLineComment : State::kBlockComment;
          return Skip(2);
        }
        break;
      case '<':
        // Not a heredoc: "<<" is a shift, and the third "<" starts the next token.
        if (At(u"<<<")) return OpenHeredoc() ? std::nullopt : Skip(2);
        break;
      case '-':
        after_arrow_ = Peek(1) == '>';
        if (after_arrow_) return Skip(2);
        break;
      case '{':
        if (InInterpolation()) ++depth_;
        break;
      case '}':
        // The brace that ends interpolated code goes back to its string.
        if (InInterpolation()) {
          ++pos_;
          if (depth_ == 0) {
            Pop();
          } else {
            --depth_;
          }
          return std::nullopt;
        }
        break;
      case '$':
      case '\\':
        // A variable, or a name after a namespace separator: never a keyword.
        ++pos_;
        SkipName();
        return std::nullopt;
      default:
        if (IsNameStart(c)) {
          ReadName(after_arrow);
          return std::nullopt;
        }
        if (IsPhpBlank(c)) after_arrow_ = after_arrow;
        break;
    }
    ++pos_;
    return std::nullopt;
  }

  void SkipName() {
    if (strides_) {
      pos_ += vec::FirstMarkedWithin(text_.data() + pos_, size_ - pos_, [](vec::Units u) {
        const vec::Marks name =
            (((u | 0x20) - 'a') < 26) | ((u - '0') < 10) | (u == '_') | (u >= 0x80);
        return ~name;
      });
      return;
    }
    while (pos_ < size_ && IsNameChar(text_[pos_])) ++pos_;
  }

  // A name in code; "__halt_compiler" alone (not the first part of a qualified name such as
  // "__halt_compiler\x") starts the halt statement.
  void ReadName(bool after_arrow) {
    const std::size_t start = pos_;
    SkipName();
    const bool qualified = Peek(0) == '\\' && IsNameStart(Peek(1));
    if (!after_arrow && !qualified &&
        SameIgnoringAsciiCase(text_.substr(start, pos_ - start), u"__halt_compiler")) {
      halt_step_ = 1;
    }
  }

  // The tokens after "__halt_compiler": "(", ")", then ";" or "?>" (blanks and comments
  // between them were passed over).
  std::optional<PhpCode> StepHaltStatement(char16_t c) {
    if (c == '?' && Peek(1) == '>') return CloseTag();
    constexpr char16_t kExpected[] = {u'(', u')', u';'};
    if (c != kExpected[halt_step_ - 1]) return PhpCode{pos_, PhpCodeEnd::kHalt};
    ++pos_;
    if (++halt_step_ > 3) return PhpCode{pos_, PhpCodeEnd::kHalt};
    return std::nullopt;
  }

  // At "<<<": the opening of a heredoc or nowdoc is "<<<", spaces or tabs, the label (bare, in
  // double quotes, or in single quotes for a nowdoc) and a line end. True when it is one.
  bool OpenHeredoc() {
    std::size_t p = pos_ + 3;
    while (p < size_ && IsSpaceOrTab(text_[p])) ++p;
    char16_t quote = 0;
    if (p < size_ && (text_[p] == '"' || text_[p] == '\'')) quote = text_[p++];
    const std::size_t label_begin = p;
    if (p >= size_ || !IsNameStart(text_[p])) return false;
    while (p < size_ && IsNameChar(text_[p])) ++p;
    const std::size_t label_end = p;
    if (quote != 0 && (p >= size_ || text_[p++] != quote)) return false;
    if (p >= size_ || (text_[p] != '\n' && text_[p] != '\r')) return false;
    p += text_[p] == '\r' && p + 1 < size_ && text_[p + 1] == '\n' ? 2 : 1;

    Push(quote == '\'' ? State::kNowdoc : State::kHeredoc);
    label_ = text_.substr(label_begin, label_end - label_begin);
    pos_ = p;
    // The body may be empty: the closing label on the very next line.
    CloseAtLabel();
    return true;
  }

  // At the start of a line of a heredoc or nowdoc body: spaces or tabs, then the label and no
  // name character after it close the body (indented closing labels are PHP 7.3's).
  void CloseAtLabel() {
    std::size_t p = pos_;
    while (p < size_ && IsSpaceOrTab(text_[p])) ++p;
    if (!text_.substr(p).starts_with(label_)) return;
    const std::size_t after = p + label_.size();
    if (after < size_ && IsNameChar(text_[after])) return;
    pos_ = after;
    Pop();
  }

  // "{$" and "${" in a double-quoted string, backticks or a heredoc open interpolated code,
  // which a "}" at its own brace level ends. True when one opens at pos_.
  bool OpenInterpolation() {
    const char16_t c = text_[pos_];
    if (!((c == '{' && Peek(1) == '$') || (c == '$' && Peek(1) == '{'))) return false;
    Push(State::kCode);
    depth_ = 0;
    // "{$": the code starts at the "$"; "${": after the brace.
    Advance(c == '{' ? 1 : 2);
    // "${name}" and "${name[" name a variable: that name is never a keyword.
    if (c == '$') {
      std::size_t p = pos_;
      while (p < size_ && IsNameChar(text_[p])) ++p;
      if (p > pos_ && IsNameStart(text_[pos_]) && p < size_ &&
          (text_[p] == '}' || text_[p] == '[')) {
        pos_ = p;
      }
    }
    return true;
  }

  void StepQuoted() {
    const char16_t c = text_[pos_];
    // A backslash escapes the next character, whatever it is.
    if (c == '\\') return Advance(2);
    switch (state_) {
      case State::kSingleQuoted:
        if (c == '\'') state_ = State::kCode;
        break;
      case State::kDoubleQuoted:
      case State::kBacktick:
        if (c == (state_ == State::kDoubleQuoted ? u'"' : u'`')) {
          Pop();
        } else if (OpenInterpolation()) {
          return;
        }
        break;
      default:
        break;
    }
    ++pos_;
  }

  void StepHeredocBody() {
    const char16_t c = text_[pos_];
    if (c == '\r' || c == '\n') {
      Advance(c == '\r' && Peek(1) == '\n' ? 2 : 1);
      CloseAtLabel();
      return;
    }
    if (state_ == State::kHeredoc) {
      // A backslash escapes the next character, except a line end, which still starts a line
      // that the label may close.
      if (c == '\\') return Advance(Peek(1) == '\n' || Peek(1) == '\r' ? 1 : 2);
      if (OpenInterpolation()) return;
    }
    ++pos_;
  }

  std::optional<PhpCode> StepComment() {
    const char16_t c = text_[pos_];
    if (state_ == State::kLineComment) {
      // A one-line comment ends at the line end, or just before "?>".
      if (c == '?' && Peek(1) == '>') return CloseTag();
      if (c == '\n' || c == '\r') state_ = State::kCode;
    } else if (c == '*' && Peek(1) == '/') {
      state_ = State::kCode;
      return Skip(2);
    }
    ++pos_;
    return std::nullopt;
  }

  const std::u16string_view text_;
  const std::size_t size_;
  std::size_t pos_;
  const bool strides_;

  State state_ = State::kCode;
  std::u16string_view label_;  // of the heredoc or nowdoc being read
  std::size_t depth_ = 0;      // of braces inside interpolated code
  std::vector<Frame> frames_;  // the contexts that strings and interpolation interrupted
  bool after_arrow_ = false;
  int halt_step_ = 0;  // 0, or 1 to 3: the token of the halt statement that comes next
};

}  // namespace

PhpCode ReadPhpCode(std::u16string_view text, std::size_t begin) {
  return PhpCodeReader(text, begin, true).Run();
}

PhpCode ReadPhpCodeUnitByUnit(std::u16string_view text, std::size_t begin) {
  return PhpCodeReader(text, begin, false).Run();
}

}  // namespace kpx::host
