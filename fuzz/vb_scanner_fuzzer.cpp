// ScanVbProcedures on arbitrary 16-bit content.
//
// Positions count bytes of the content's 8-bit copy in the ANSI code page, the copy the scanner
// reads. Invariants: items in text order within the copy; each item is a header as it stands in
// the copy: "sub " or "function " in any letter case at Start, then spaces and tabs, then the
// name (ASCII letters, digits and "_", possibly empty) ending at End, where no further name byte
// follows, and the Label "Sub " or "Function " + the name + "()"; the language label as passed;
// a false answer or an exception from the callback ends the scan after exactly the items before
// it; and the items are exactly those of the plain reference scanner, which steps one byte at a
// time.
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_check.h"
#include "treeline/vb_scanner.h"

namespace kpx::fuzz {
namespace {

bool IsNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

void CheckHeader(const TreeItemCopy& item, std::string_view copy) {
  const std::string where = "item " + Printable(item.label) + " at " + std::to_string(item.start) +
                            ".." + std::to_string(item.end) + " of " +
                            Printable(copy.substr(0, 200));
  std::string label;
  for (const char16_t u : item.label) {
    FUZZ_CHECK(u < 128, "non-ASCII label: " + where);
    label += static_cast<char>(u);
  }
  std::string_view keyword;
  std::string_view prefix;
  if (label.rfind("Sub ", 0) == 0) {
    keyword = "sub ";
    prefix = "Sub ";
  } else {
    keyword = "function ";
    prefix = "Function ";
  }
  FUZZ_CHECK(label.rfind(prefix, 0) == 0 && label.size() >= prefix.size() + 2 &&
                 label.substr(label.size() - 2) == "()",
             "label form: " + where);
  const std::string_view name =
      std::string_view(label).substr(prefix.size(), label.size() - prefix.size() - 2);
  const size_t start = item.start;
  const size_t end = item.end;
  FUZZ_CHECK(start + keyword.size() <= copy.size() &&
                 LocaleSameText(copy.substr(start, keyword.size()), keyword),
             "no keyword at Start: " + where);
  FUZZ_CHECK(end >= start + keyword.size() + name.size(), "name overlaps the keyword: " + where);
  const size_t name_start = end - name.size();
  FUZZ_CHECK(copy.substr(name_start, name.size()) == name, "label is not the text: " + where);
  for (const char c : name) FUZZ_CHECK(IsNameByte(c), "name byte: " + where);
  for (size_t i = start + keyword.size(); i < name_start; ++i) {
    FUZZ_CHECK(copy[i] == ' ' || copy[i] == '\t', "not a space or tab before the name: " + where);
  }
  FUZZ_CHECK(end == copy.size() || !IsNameByte(copy[end]), "name cut short: " + where);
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
  const std::string copy = kpx::platform::UnicodeToAnsi(content.view());

  TreeSink full;
  kpx::ScanVbProcedures(language.get(), content.get(), &CollectTreeItem, &full);
  CheckTreeItemOrder(full.items, copy.size(), language.view());
  for (const TreeItemCopy& item : full.items) CheckHeader(item, copy);
  CheckSameAsReference(full.items, kpx::reference::ScanVbProcedures(language.get(), content.view(),
                                                                    &kpx::platform::UnicodeToAnsi));

  CheckStopAndThrow(
      [&](TreeSink& sink) {
        kpx::ScanVbProcedures(language.get(), content.get(), &CollectTreeItem, &sink);
      },
      full.items, control);
  return 0;
}
