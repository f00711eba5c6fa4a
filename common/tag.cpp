#include "common/tag.h"

#include <cassert>

#include "common/text.h"

namespace kpx {
namespace {

// The rest of a tag text that has not been read yet. Every consume_* helper answers whether it
// found what it looks for and moves on only then.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : rest_(text) {}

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

// How a value goes back into tag text. Between double quotes as a rule; a value holding a double
// quote goes between apostrophes, and one holding both kinds of quote between double quotes
// with each double quote as a character reference, so that the text always reads back as one
// attribute.
void AppendQuotedValue(std::string_view value, std::string* text) {
  const bool has_double = value.find('"') != std::string_view::npos;
  if (!has_double) {
    text->append(1, '"').append(value).append(1, '"');
  } else if (value.find('\'') == std::string_view::npos) {
    text->append(1, '\'').append(value).append(1, '\'');
  } else {
    text->append(1, '"');
    for (const char c : value) {
      if (c == '"') {
        text->append("&quot;");
      } else {
        text->append(1, c);
      }
    }
    text->append(1, '"');
  }
}

// The forgiving parse of tag text, one pass: hands the tag name, then each attribute in text
// order, to `sink`: sink.TagName(name), sink.Valueless(name) for a name without "=", and
// sink.Value(name, value) for a name with a value, trimmed (empty for "=" with nothing after
// it, which drops the attribute). The views point into `text`.
template <typename Sink>
void ParseTag(std::string_view text, Sink& sink) {
  // The parse moves through these states; no byte of the text is ever rejected.
  enum class State {
    kTagName,        // the tag name and the blanks after it
    kAttributeName,  // a name, or one byte that fits nowhere
    kAfterName,      // blanks, then "=" or the next attribute
    kValue,          // blanks, then a quoted or a plain value
  };
  Cursor cursor(text);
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
          sink.Valueless(name);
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
        sink.Value(name, TrimBlanks(value));
        cursor.consume_blanks();
        state = State::kAttributeName;
        break;
      }
    }
  }
}

// True when `text` is printable ASCII, which the locale compares as after folding A-Z onto a-z.
bool IsPrintableAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) return false;
  }
  return true;
}

// Equality of attribute names as the attribute list compares them (LocaleSameText), without
// asking the locale for printable ASCII.
bool SameName(std::string_view a, std::string_view b) {
  if (!IsPrintableAscii(a) || !IsPrintableAscii(b)) return LocaleSameText(a, b);
  if (a.size() != b.size()) return false;
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (fold(a[k]) != fold(b[k])) return false;
  }
  return true;
}

}  // namespace

std::string TTag::GetText() const {
  if (Name.empty()) return {};
  std::string text = Name;
  for (int32_t i = 0; i < Attributes.Count(); ++i) {
    // A repeated name is written with the value of its first entry.
    const std::string_view name = Attributes.NameAt(i);
    text.append(1, ' ').append(name).append(1, '=');
    AppendQuotedValue(Attributes.ValueOfNameAt(i), &text);
  }
  return text;
}

void TTag::SetText(std::string_view text) {
  // Name and attributes as the parse gives them; the list's own rules place each attribute.
  struct Sink {
    TTag& tag;
    void TagName(std::string_view name) {
      tag.Name = std::string(name);
      tag.Attributes.RemoveAll();
    }
    // An attribute without a value is stored with an empty one, beside any earlier one.
    void Valueless(std::string_view name) { tag.Attributes.Append(std::string(name) + "="); }
    // The first occurrence of a name keeps its position; the last one gives its value and
    // spelling; an empty value removes it.
    void Value(std::string_view name, std::string_view value) {
      tag.Attributes.SetValueOf(name, value);
    }
  };
  // The parse reads its own copy, so that a text taken from this tag itself stays readable.
  const std::string copy(text);
  Sink sink{*this};
  ParseTag(copy, sink);
}

std::string_view ReadTagAttributes(std::string_view text, std::span<const std::string_view> names,
                                   std::span<std::string_view> values) {
  // Under one name the attribute list holds its first entry and, after it, only entries of
  // names without "=" (a value for a name that has an entry replaces the first), whose values
  // are empty. So a value sets the answer, an empty one (which removes the first entry) empties
  // it, and a name without "=" never changes it. Names that equal each other under the locale
  // find the same entries, and other names none of them.
  struct Sink {
    std::span<const std::string_view> names;
    std::span<std::string_view> values;
    std::string_view tag_name;
    void TagName(std::string_view name) { tag_name = name; }
    void Valueless(std::string_view /*name*/) {}
    void Value(std::string_view name, std::string_view value) {
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (SameName(name, names[k])) values[k] = value;
      }
    }
  };
  assert(names.size() == values.size());
  for (std::string_view& value : values) value = {};
  Sink sink{names, values, {}};
  ParseTag(text, sink);
  return sink.tag_name;
}

std::string_view TTag::GetAttribute(std::string_view name) const {
  return Attributes.ValueOf(name);
}

void TTag::SetAttribute(std::string_view name, std::string_view value) {
  if (name.empty()) return;
  const std::string_view trimmed = TrimBlanks(value);
  if (LocaleSameStr(trimmed, GetAttribute(name))) return;
  const int32_t index = Attributes.FindName(name);
  if (index < 0) {
    Attributes.Append(std::string(name) + "=" + std::string(trimmed));
  } else if (trimmed.empty()) {
    Attributes.RemoveAt(index);
  } else {
    // The stored spelling of the name stays.
    Attributes.ReplaceAt(index, std::string(Attributes.NameAt(index)) + "=" + std::string(trimmed));
  }
}

}  // namespace kpx
