/*
 * Builds a Document from bytes, decoded text or an editor's text, and answers questions about
 * ranges of it. Each Read overload brings its input one step further and passes it on, until the
 * one taking an IndexedText fills the fields and has ScanAs choose between a page scan and a
 * single block for the whole file. The text, position index and parts all describe the same code
 * units, so none of them can be replaced alone.
 */
#include "host/document.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <utility>

#include "host/html_chars.h"
#include "host/page_scanner.h"

namespace kpx::host {
namespace {

// The whole text as one block of a script file's language; `language` is a constant, of which
// the page keeps a view.
PageParts WholeFile(ElementKind kind, std::u16string_view language, std::size_t size) {
  if (!FitsPageRecords(size)) throw std::bad_alloc();  // as ScanPage does
  Element block;
  block.kind = kind;
  block.content = PageRange::Of({0, size});
  block.closed = true;
  PageParts parts;
  parts.elements.push_back(block);
  parts.file_language = language;
  return parts;
}

PageParts ScanAs(std::u16string_view text, SourceKind kind) {
  switch (kind) {
    case SourceKind::kPage:
      break;
    case SourceKind::kJavaScript:
      return WholeFile(ElementKind::kScript, u"JavaScript", text.size());
    case SourceKind::kVBScript:
      return WholeFile(ElementKind::kScript, u"VBScript", text.size());
    case SourceKind::kPhp: {
      // PHP 7 removed ASP tags: in a PHP file "<%" is text.
      PageParts parts = ScanPage(text, ServerOpeners::kPhpOnly);
      // Without a PHP element the scan is thrown away and the whole file becomes one PHP block.
      const bool has_php =
          std::any_of(parts.elements.begin(), parts.elements.end(),
                      [](const Element& element) { return element.kind == ElementKind::kPhp; });
      if (has_php) return parts;
      return WholeFile(ElementKind::kPhp, u"PHP", text.size());
    }
  }
  return ScanPage(text);
}

}  // namespace

SourceKind SourceKindOf(std::string_view file_name) {
  // Only the last extension counts, so "a.php.bak" is a page; so is a file named just ".js", whose
  // extension is empty.
  const std::string extension = std::filesystem::path(std::string(file_name)).extension().string();
  const auto is = [&extension](std::string_view wanted) {
    // The four-iterator form compares lengths as well, so ".jsx" does not match ".js".
    return std::equal(extension.begin(), extension.end(), wanted.begin(), wanted.end(),
                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
  };
  if (is(".js")) return SourceKind::kJavaScript;
  if (is(".vbs")) return SourceKind::kVBScript;
  if (is(".php")) return SourceKind::kPhp;
  return SourceKind::kPage;
}

Document Document::Read(std::string_view bytes, SourceKind kind) {
  return Read(DecodeIndexed(bytes), kind);
}

Document Document::Read(IndexedText indexed, SourceKind kind) {
  Document document;
  document.encoding_ = indexed.decoded.encoding;
  document.text_ = std::move(indexed.decoded.text);
  document.positions_ = std::move(indexed.positions);
  document.parts_ = ScanAs(document.text_, kind);
  // Needs text_ and positions_ in place. Keeping the answer lets HasNulIn return at once for a
  // text without NULs.
  document.has_nul_ = document.positions_.NulsBefore(document.text_, document.text_.size()) != 0;
  return document;
}

Document Document::Read(CompactText decoded, SourceKind kind) {
  IndexedText indexed;
  // The index must be built before decoded is moved from below, as it reads the text.
  indexed.positions = PositionIndex(decoded.text, decoded.encoding, std::move(decoded.short_units),
                                    decoded.input_size);
  indexed.decoded = std::move(decoded);
  // The units went into the index above; clearing gives the moved-from vector a definite, empty
  // state.
  indexed.decoded.short_units.clear();
  return Read(std::move(indexed), kind);
}

Document Document::FromText(std::u16string text, SourceKind kind) {
  CompactText decoded;
  decoded.encoding = Encoding::kUtf8;
  // Counted before the text is moved away: the size the input would have had as UTF-8 bytes.
  for (const char16_t unit : text) decoded.input_size += UnitInputSize(Encoding::kUtf8, unit);
  decoded.text = std::move(text);
  return Read(std::move(decoded), kind);
}

std::u16string_view Document::Slice(TextRange range) const {
  const std::size_t begin = std::min(range.begin, text_.size());
  // begin is at most the size, as std::clamp needs. In a text of 10 units {8, 20} gives the last
  // two, while {12, 20} and the reversed {5, 3} give nothing.
  const std::size_t end = std::clamp(range.end, begin, text_.size());
  return std::u16string_view(text_).substr(begin, end - begin);
}

bool Document::HasNulIn(TextRange range) const {
  if (!has_nul_) return false;
  // The range holds a NUL exactly when the counts before its two ends differ.
  return positions_.NulsBefore(text_, range.end) != positions_.NulsBefore(text_, range.begin);
}

std::optional<Document::EndMark> Document::MarkEndAt(std::size_t position) {
  if (position >= text_.size()) return std::nullopt;
  const char16_t unit = text_[position];
  if (unit == u'\0' || unit == u'\n' || unit == u'\r' || unit >= 0x80) return std::nullopt;
  // The mark points into text_, so the document must stay alive and unmoved until the mark is
  // gone.
  return EndMark(&text_[position]);
}

bool Document::HasServerCodeIn(TextRange range) const {
  const std::vector<PageRange>& ranges = parts_.server_ranges;
  // The ranges are sorted and do not overlap, so their ends are sorted too.
  const auto first =
      std::upper_bound(ranges.begin(), ranges.end(), range.begin,
                       [](std::size_t p, const PageRange& server) { return p < server.end; });
  // Only the first server range that ends after range.begin needs a look, as later ones begin
  // further on. With server ranges [5, 10) and [20, 30), asking for [10, 20) finds the second, and
  // 20 < 20 says no; [10, 21) overlaps it.
  return first != ranges.end() && first->begin < range.end;
}

}  // namespace kpx::host
