// The host's document reader on arbitrary bytes, read as a page or as a script file.
//
// Invariants: reading twice gives the same result; byte offsets rise with the position, the
// first after the byte-order mark and the last at the size of the input; lines and columns rise
// with the position; every element, META tag and DOCTYPE lies inside the text, begins with "<"
// (a whole script file aside), and elements come in the order in which they begin; the content
// handed to a hook has the element's length and holds no NUL; the presented tag texts hold no
// NUL either.
#include <string>

#include "fuzz/fuzz_support.h"
#include "host/document.h"
#include "host/hook_input.h"

namespace kpx::fuzz {
namespace {

using host::Document;
using host::Element;
using host::TextRange;

void CheckRange(const TextRange& range, size_t size, const std::string& what) {
  FUZZ_CHECK(range.begin <= range.end && range.end <= size, what + " range outside the text");
}

void CheckDocument(const Document& document, size_t input_size, host::SourceKind kind) {
  const std::u16string& text = document.text();
  const size_t n = text.size();
  FUZZ_CHECK(document.ByteOffset(0) == host::ByteOrderMarkSize(document.encoding()) ||
                 (n == 0 && document.ByteOffset(0) == input_size),
             "offset of the first character");
  FUZZ_CHECK(document.ByteOffset(n) == input_size, "offset past the last character");
  host::LineColumn previous = document.LineColumnOf(0);
  FUZZ_CHECK(previous.line == 1 && previous.column == 1, "position 0 is not line 1, column 1");
  for (size_t i = 1; i <= n; ++i) {
    FUZZ_CHECK(document.ByteOffset(i - 1) <= document.ByteOffset(i), "byte offsets fall");
    const host::LineColumn here = document.LineColumnOf(i);
    FUZZ_CHECK(
        here.line > previous.line || (here.line == previous.line && here.column >= previous.column),
        "lines and columns fall at " + std::to_string(i));
    previous = here;
  }

  size_t previous_start = 0;
  for (const Element& element : document.elements()) {
    const std::string what = "element at " + std::to_string(element.start);
    FUZZ_CHECK(element.start >= previous_start, "elements out of order: " + what);
    previous_start = element.start;
    CheckRange(element.tag, n, what + " tag");
    CheckRange(element.content, n, what + " content");
    if (kind == host::SourceKind::kPage || element.start < n) {
      FUZZ_CHECK(element.start <= element.content.begin, what);
    }
    if (document.file_language().empty()) {
      FUZZ_CHECK(element.start < n && text[element.start] == u'<', what + " does not open at <");
    }
    const std::u16string content = host::HookContent(document, element);
    FUZZ_CHECK(content.size() == element.content.size(), what + " hook content length");
    FUZZ_CHECK(content.find(u'\0') == std::u16string::npos, what + " hook content holds a NUL");
    for (const bool as_written : {false, true}) {
      const std::u16string tag = host::PresentedTagText(document, element, as_written);
      FUZZ_CHECK(tag.find(u'\0') == std::u16string::npos, what + " tag text holds a NUL");
    }
  }
  for (const host::TagSpan& meta : document.metas()) {
    CheckRange(meta.text, n, "META");
    FUZZ_CHECK(meta.start < n && text[meta.start] == u'<' && meta.start < meta.text.begin + 1,
               "META does not open at <");
  }
  if (document.doctype()) {
    CheckRange(document.doctype()->text, n, "DOCTYPE");
    FUZZ_CHECK(text[document.doctype()->start] == u'<', "DOCTYPE does not open at <");
  }
}

bool SameDocument(const Document& a, const Document& b) {
  if (a.text() != b.text() || a.elements().size() != b.elements().size() ||
      a.metas().size() != b.metas().size() || a.doctype().has_value() != b.doctype().has_value())
    return false;
  for (size_t i = 0; i < a.elements().size(); ++i) {
    const Element& x = a.elements()[i];
    const Element& y = b.elements()[i];
    if (x.start != y.start || !(x.tag == y.tag) || !(x.content == y.content) ||
        x.closed != y.closed || x.kind != y.kind)
      return false;
  }
  return true;
}

}  // namespace
}  // namespace kpx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx::fuzz;
  FuzzInput input(data, size);
  const auto kind = static_cast<kpx::host::SourceKind>(input.Byte() % 4);
  const std::string_view bytes = input.Rest();
  const Document document = Document::Read(bytes, kind);
  CheckDocument(document, bytes.size(), kind);
  FUZZ_CHECK(SameDocument(document, Document::Read(bytes, kind)), "a second read differs");
  return 0;
}
