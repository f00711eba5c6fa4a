// TTag: one start tag as its name plus an attribute list, parsed forgivingly from tag text and
// assembled again in normalised form.
//
// Tag text is what the host passes for a start tag: the tag name first, then the attributes,
// without angle brackets. Parsing never fails: bytes that fit nowhere are skipped and an
// unclosed quote ends the parse. A tag belongs to one hook call and is never shared.
#ifndef KPX_COMMON_TAG_H_
#define KPX_COMMON_TAG_H_

#include <span>
#include <string>
#include <string_view>

#include "common/string_list.h"

namespace kpx {

// Bytes that make up names: 1 and 2, "-", 0-9, A-Z, "_", a-z.
constexpr bool IsNameChar(unsigned char c) {
  return c == 1 || c == 2 || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         c == '_' || (c >= 'a' && c <= 'z');
}

class TTag {
 public:
  TTag() = default;
  virtual ~TTag() = default;

  // Assembles the tag text: empty when Name is empty, otherwise Name followed by
  // ` name="value"` per attribute in order (each name written with the value of its first entry).
  // A value that holds a double quote goes between apostrophes instead, or, when it holds an
  // apostrophe too, between double quotes with each double quote written as &quot;.
  virtual std::string GetText() const;
  // Replaces Name and all attributes by those parsed from `text`.
  virtual void SetText(std::string_view text);

  // The value of the first attribute whose name equals `name` ignoring letter case, or empty.
  std::string_view GetAttribute(std::string_view name) const;
  // Sets, replaces (keeping the stored name's letter case) or, for a blank value, removes one
  // attribute; an empty name changes nothing.
  void SetAttribute(std::string_view name, std::string_view value);

  // Each attribute as name "=" value, values stored without quotes and trimmed.
  TStringList Attributes;
  // The tag name; empty in a new tag.
  std::string Name;
};

// Appends `value` to `text` as GetText writes an attribute value: between double quotes as a
// rule; a value holding a double quote goes between apostrophes, and one holding both kinds of
// quote between double quotes with each double quote written as &quot;, so that the text always
// reads back as one attribute.
void AppendQuotedValue(std::string_view value, std::string* text);

// Reads tag text for a hook that only looks at it: answers the Name that TTag::SetText(text)
// gives, and sets values[k] to what GetAttribute(names[k]) then answers, without building the
// attribute list. The answers are views into `text`. REQUIRES: names and values have the same
// size.
std::string_view ReadTagAttributes(std::string_view text, std::span<const std::string_view> names,
                                   std::span<std::string_view> values);

}  // namespace kpx

#endif  // KPX_COMMON_TAG_H_
