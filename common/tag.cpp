#include "common/tag.h"

#include <cassert>

#include "common/tag_parse.h"
#include "common/text.h"

namespace kpx {
namespace {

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
    bool Valueless(std::string_view name) {
      tag.Attributes.Append(std::string(name) + "=");
      return true;
    }
    // The first occurrence of a name keeps its position; the last one gives its value and
    // spelling; an empty value removes it.
    bool Value(std::string_view name, std::string_view value) {
      tag.Attributes.SetValueOf(name, value);
      return true;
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
    bool Valueless(std::string_view /*name*/) { return true; }
    bool Value(std::string_view name, std::string_view value) {
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (SameName(name, names[k])) values[k] = value;
      }
      return true;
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
