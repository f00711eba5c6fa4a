// TTag: SetText of the input's first text, then SetAttribute edits from the rest, with the
// parse and the assembled text checked after each step.
//
// Invariants: the tag name is the longest run of name bytes at the start; every attribute has a
// non-empty name of name bytes and a value without surrounding blanks; GetText is empty exactly
// when the name is; for a tag whose attribute names are unique and whose values are all
// non-empty, SetText of GetText gives back the same name and the same entries, so no value can
// break the quoting it is written in. A value holding both kinds of quote is written between
// double quotes with each double quote as &quot;, and reads back so; a name that begins with
// byte 1 or 2 (name bytes that are blanks too) cannot read back and is left out.
// SetAttribute leaves the value it was given, trimmed, as the attribute's value.
#include <string>
#include <string_view>

#include "common/tag.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"

namespace kpx::fuzz {
namespace {

std::string Describe(const TTag& tag) {
  std::string out = "tag [" + Printable(tag.Name) + "]";
  for (int32_t i = 0; i < tag.Attributes.Count() && i < 20; ++i) {
    out += " [" + Printable(tag.Attributes.EntryAt(i)) + "]";
  }
  return out;
}

bool AllNameChars(std::string_view text) {
  for (const char c : text) {
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// What a value reads back as after GetText and SetText.
std::string ReadBack(std::string_view value) {
  if (value.find('"') == std::string_view::npos || value.find('\'') == std::string_view::npos) {
    return std::string(value);
  }
  std::string out;
  for (const char c : value) {
    if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

void CheckTag(const TTag& tag) {
  FUZZ_CHECK(AllNameChars(tag.Name), "tag name of non-name bytes: " + Describe(tag));
  bool unique_and_valued = true;
  for (int32_t i = 0; i < tag.Attributes.Count(); ++i) {
    const std::string& entry = tag.Attributes.EntryAt(i);
    const size_t eq = entry.find('=');
    FUZZ_CHECK(eq != std::string::npos, "attribute without '=': " + Describe(tag));
    const std::string_view name = tag.Attributes.NameAt(i);
    const std::string_view value = std::string_view(entry).substr(eq + 1);
    FUZZ_CHECK(!name.empty() && AllNameChars(name), "attribute name: " + Describe(tag));
    FUZZ_CHECK(TrimBlanks(value) == value, "untrimmed value: " + Describe(tag));
    // Bytes 1 and 2 are name bytes and blanks at once: at the start of a name written after a
    // space they read back as part of the blanks, so such names cannot come back unchanged.
    const bool readable = name.front() != 1 && name.front() != 2;
    unique_and_valued =
        unique_and_valued && readable && !value.empty() && tag.Attributes.FindName(name) == i;
  }

  const std::string text = tag.GetText();
  FUZZ_CHECK(text.empty() == tag.Name.empty(), "GetText " + Printable(text));
  if (text.empty()) return;
  FUZZ_CHECK(text.compare(0, tag.Name.size(), tag.Name) == 0, "GetText " + Printable(text));
  if (!unique_and_valued) return;

  TTag again;
  again.SetText(text);
  const std::string detail =
      Describe(tag) + " wrote " + Printable(text) + ", read back as " + Describe(again);
  FUZZ_CHECK(again.Name == tag.Name, detail);
  FUZZ_CHECK(again.Attributes.Count() == tag.Attributes.Count(), detail);
  for (int32_t i = 0; i < tag.Attributes.Count(); ++i) {
    FUZZ_CHECK(again.Attributes.NameAt(i) == tag.Attributes.NameAt(i), detail);
    const std::string_view value = tag.GetAttribute(tag.Attributes.NameAt(i));
    FUZZ_CHECK(again.GetAttribute(tag.Attributes.NameAt(i)) == ReadBack(value), detail);
  }
}

}  // namespace
}  // namespace kpx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx::fuzz;
  FuzzInput input(data, size);
  const std::string_view text = input.Text();
  kpx::TTag tag;
  tag.SetText(text);

  // The tag name is the longest run of name bytes at the start of the text.
  size_t n = 0;
  while (n < text.size() && kpx::IsNameChar(static_cast<unsigned char>(text[n]))) ++n;
  FUZZ_CHECK(tag.Name == text.substr(0, n), "tag name of " + Printable(text));
  CheckTag(tag);

  // Edits may bring in names of any bytes; the parse invariants hold only while every name
  // came from the parse or was made of name bytes.
  bool names_parsed = true;
  for (int edit = 0; edit < 64 && !input.empty(); ++edit) {
    const std::string_view name = input.Text();
    const std::string_view value = input.Text();
    const std::string_view trimmed = kpx::TrimBlanks(value);
    const bool existed = tag.Attributes.FindName(name) >= 0;
    const bool had_value = !tag.GetAttribute(name).empty();
    const int32_t count = tag.Attributes.Count();
    tag.SetAttribute(name, value);
    if (!name.empty() && name.find('=') == std::string_view::npos) {
      const std::string detail =
          "SetAttribute " + Printable(name) + " " + Printable(value) + " gave " + Describe(tag);
      if (!trimmed.empty()) {
        FUZZ_CHECK(kpx::LocaleSameStr(tag.GetAttribute(name), trimmed), detail);
        FUZZ_CHECK(tag.Attributes.Count() == count + (existed ? 0 : 1), detail);
      } else {
        // A blank value removes the attribute, unless its value is empty already.
        FUZZ_CHECK(tag.Attributes.Count() == count - (had_value ? 1 : 0), detail);
      }
    }
    names_parsed = names_parsed && AllNameChars(name);
    if (names_parsed) CheckTag(tag);
  }
  return 0;
}
