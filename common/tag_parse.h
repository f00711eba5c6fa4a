// ParseTag: the forgiving parse of tag text as one forward pass over explicit states, handing
// each attribute to a sink as it is read. TTag builds its attribute list from it and CompactTag
// its per-name summary, so both read every text alike.
#ifndef KPX_COMMON_TAG_PARSE_H_
#define KPX_COMMON_TAG_PARSE_H_

#include <cstddef>
#include <string_view>

#include "common/tag.h"
#include "common/text.h"

namespace kpx {

// The rest of a tag text that has not been read yet. Every consume_* helper answers whether it
// found what it looks for and moves on only then.
class TagCursor {
 public:
  explicit TagCursor(std::string_view text) : rest_(text) {}

  bool at_end() const { return rest_.empty(); }

  // The longest run of name bytes; fails on an empty run.
  bool consume_name(std::string_view* name) {
    std::size_t n = 0;
    while (n < rest_.size() && IsNameChar(static_cast<unsigned char>(rest_[n]))) ++n;
    return Take(n, name);
  }

  // The longest run of blanks; fails on an empty run.
  bool consume_blanks() {
    std::size_t n = 0;
    while (n < rest_.size() && IsBlank(static_cast<unsigned char>(rest_[n]))) ++n;
    std::string_view blanks;
    return Take(n, &blanks);
  }

  bool consume_byte(char c) {
    if (rest_.empty() || rest_.front() != c) return false;
    rest_.remove_prefix(1);
    return true;
  }

  bool consume_any_byte() {
    if (rest_.empty()) return false;
    rest_.remove_prefix(1);
    return true;
  }

  // A value between double quotes or apostrophes, without them. A quote that is never closed
  // takes the whole rest as the value.
  bool consume_quoted(std::string_view* value) {
    if (rest_.empty() || (rest_.front() != '"' && rest_.front() != '\'')) return false;
    const char quote = rest_.front();
    rest_.remove_prefix(1);
    const std::size_t close = rest_.find(quote);
    if (close == std::string_view::npos) {
      Take(rest_.size(), value);
      return true;
    }
    Take(close, value);
    rest_.remove_prefix(1);
    return true;
  }

  // A value up to the first blank or the end of the text; fails on an empty run.
  bool consume_plain(std::string_view* value) {
    std::size_t n = 0;
    while (n < rest_.size() && !IsBlank(static_cast<unsigned char>(rest_[n]))) ++n;
    return Take(n, value);
  }

 private:
  bool Take(std::size_t n, std::string_view* taken) {
    *taken = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return n > 0;
  }

  std::string_view rest_;
};

// The forgiving parse of tag text, one pass: hands the tag name, then each attribute in text
// order, to `sink`: sink.TagName(name), sink.Valueless(name) for a name without "=", and
// sink.Value(name, value) for a name with a value, trimmed (empty for "=" with nothing after
// it, which drops the attribute). The views point into `text`. Valueless and Value answer
// whether the parse goes on: a false answer ends it at once.
template <typename Sink>
void ParseTag(std::string_view text, Sink& sink) {
  // The parse moves through these states; no byte of the text is ever rejected.
  enum class State {
    kTagName,        // the tag name and the blanks after it
    kAttributeName,  // a name, or one byte that fits nowhere
    kAfterName,      // blanks, then "=" or the next attribute
    kValue,          // blanks, then a quoted or a plain value
  };
  TagCursor cursor(text);
  std::string_view name;
  State state = State::kTagName;
  for (;;) {
    switch (state) {
      case State::kTagName: {
        std::string_view tag_name;
        cursor.consume_name(&tag_name);
        sink.TagName(tag_name);
        cursor.consume_blanks();
        state = State::kAttributeName;
        break;
      }
      case State::kAttributeName:
        if (cursor.at_end()) return;
        if (cursor.consume_name(&name)) {
          state = State::kAfterName;
        } else {
          // A slash, a stray quote, an "=" without a name: skipped one byte at a time.
          cursor.consume_any_byte();
        }
        break;
      case State::kAfterName:
        cursor.consume_blanks();
        if (cursor.consume_byte('=')) {
          state = State::kValue;
        } else {
          if (!sink.Valueless(name)) return;
          state = State::kAttributeName;
        }
        break;
      case State::kValue: {
        cursor.consume_blanks();
        if (cursor.at_end()) {
          // "=" and nothing after it: the attribute is dropped, like any empty value.
          sink.Value(name, {});
          return;
        }
        std::string_view value;
        if (!cursor.consume_quoted(&value)) cursor.consume_plain(&value);
        if (!sink.Value(name, TrimBlanks(value))) return;
        cursor.consume_blanks();
        state = State::kAttributeName;
        break;
      }
    }
  }
}

}  // namespace kpx

#endif  // KPX_COMMON_TAG_PARSE_H_
