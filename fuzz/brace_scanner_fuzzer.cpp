// ScanBraceFunctions and ScanPhpFunctions on arbitrary 16-bit content.
//
// Invariants: items in text order within the content; each item is a definition as it stands in
// the text: "function " at Start, then blanks, then the name (ASCII; a letter, "_" or "$" first,
// then those or digits) and the blanks after it up to the "(" at End, an opening brace somewhere
// after it, and the Label "function " + the text from the name to End + "()"; the language
// label as passed; a false answer or an exception from the callback ends the scan after exactly
// the items before it; the PHP entry gives the same items; and the items are exactly those of the
// plain reference scanner, which steps one character at a time.
#include <string>
#include <vector>

#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_check.h"
#include "treeline/brace_scanner.h"

namespace kpx::fuzz {
namespace {

constexpr std::u16string_view kKeyword = u"function ";

// Names are JavaScript and PHP identifiers of ASCII characters: a letter, "_" or "$" first,
// then those and the digits.
bool IsNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'$';
}
bool IsNamePart(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }

void CheckDefinition(const TreeItemCopy& item, std::u16string_view content) {
  const std::string where = "item " + Printable(item.label) + " at " + std::to_string(item.start) +
                            ".." + std::to_string(item.end) + " of " +
                            Printable(content.substr(0, 200));
  const std::u16string_view label = item.label;
  FUZZ_CHECK(label.size() >= kKeyword.size() + 3 && label.substr(0, kKeyword.size()) == kKeyword &&
                 label.substr(label.size() - 2) == u"()",
             "label form: " + where);
  const std::u16string_view name = label.substr(kKeyword.size(), label.size() - 11);
  const size_t start = item.start;
  const size_t end = item.end;
  FUZZ_CHECK(content.substr(start, kKeyword.size()) == kKeyword, "no keyword at Start: " + where);
  FUZZ_CHECK(end < content.size() && content[end] == u'(', "no parenthesis at End: " + where);
  FUZZ_CHECK(end >= start + kKeyword.size() + name.size(), "name overlaps the keyword: " + where);
  const size_t name_start = end - name.size();
  FUZZ_CHECK(content.substr(name_start, name.size()) == name, "label is not the text: " + where);
  for (size_t i = start + kKeyword.size(); i < name_start; ++i) {
    FUZZ_CHECK(IsBlank(content[i]), "non-blank before the name: " + where);
  }
  // The name, then the blanks before the parenthesis.
  size_t n = 0;
  while (n < name.size() && IsNamePart(name[n])) ++n;
  FUZZ_CHECK(n > 0 && IsNameStart(name.front()), "name does not begin a name: " + where);
  for (size_t i = n; i < name.size(); ++i) {
    FUZZ_CHECK(IsBlank(name[i]), "name followed by more than blanks: " + where);
  }
  FUZZ_CHECK(content.find(u'{', end) != std::u16string_view::npos, "no brace after: " + where);
}

}  // namespace
}  // namespace kpx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx::fuzz;
  FuzzInput input(data, size);
  const uint8_t control = input.Byte();
  const ExactText language(input.Text());
  const ExactText16 content(WidenFuzzBytes(input.Rest()));

  TreeSink full;
  kpx::ScanBraceFunctions(language.get(), content.get(), &CollectTreeItem, &full);
  CheckTreeItemOrder(full.items, content.size(), language.view());
  for (const TreeItemCopy& item : full.items) CheckDefinition(item, content.view());
  CheckSameAsReference(full.items,
                       kpx::reference::ScanBraceFunctions(language.get(), content.view()));

  TreeSink php;
  kpx::ScanPhpFunctions(language.get(), content.get(), &CollectTreeItem, &php);
  FUZZ_CHECK(php.items == full.items, "ScanPhpFunctions differs from ScanBraceFunctions");

  CheckStopAndThrow(
      [&](TreeSink& sink) {
        kpx::ScanBraceFunctions(language.get(), content.get(), &CollectTreeItem, &sink);
      },
      full.items, control);
  return 0;
}
