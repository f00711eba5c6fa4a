// The parts of a page that the page scanner finds (page_scanner.h) and that the editor hands to
// the hooks: SCRIPT and TITLE elements, server-side blocks, META tags and the DOCTYPE
// declaration, each with its exact text range. Plain records; ranges are text offsets
// (positions.h).
#ifndef KPX_HOST_PAGE_PARTS_H_
#define KPX_HOST_PAGE_PARTS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/positions.h"

namespace kpx::host {

enum class ElementKind {
  kScript,  // a SCRIPT element, or a whole script file
  kTitle,   // a TITLE element
  kAsp,     // a classic ASP block <% ... %> (not the <%@ ... %> directive)
  kPhp,     // a PHP block <?php ... ?> or <?= ... ?>
};

// One attribute of a start tag, as HTML reads it: the name in ASCII small letters, the value
// without its quotes and with its character references decoded (char_refs.h).
struct Attribute {
  std::u16string name;
  std::u16string value;
  bool has_value = false;
  friend bool operator==(const Attribute&, const Attribute&) = default;
};

// An element or server-side block whose content goes to the tree and check hooks.
// A page holds one per block: `closed` shares the word of `kind`, and the language of a whole
// script file is a view of a constant, not a string of its own.
struct Element {
  ElementKind kind = ElementKind::kScript;
  bool closed = false;    // false: it ran to the end of the text
  std::size_t start = 0;  // the "<" that opens it
  // The start tag without its angle brackets, nor blanks or a "/" before the ">"; empty for
  // server-side blocks and whole script files.
  TextRange tag;
  TextRange content;
  std::vector<Attribute> attributes;  // of the start tag
  // Whole script files: the language of the file ("JavaScript", "VBScript" or "PHP").
  std::u16string_view file_language;
  friend bool operator==(const Element&, const Element&) = default;
};

// A start tag or declaration that a hook may rewrite: META, DOCTYPE.
struct TagSpan {
  std::size_t start = 0;  // the "<"
  // The text without its angle brackets, nor blanks (or a "/") before the ">": the range that a
  // rewrite replaces.
  TextRange text;
  bool closed = false;  // false: no ">" before the end of the text
  friend bool operator==(const TagSpan&, const TagSpan&) = default;
};

// Everything the page scanner keeps of one page.
struct PageParts {
  // SCRIPT and TITLE elements and server-side blocks, in the order in which they begin.
  std::vector<Element> elements;
  std::vector<TagSpan> metas;
  std::optional<TagSpan> doctype;  // the first one
  // The language of the page's classic ASP blocks, as the first directive that names one
  // writes it.
  std::u16string server_language = u"VBScript";
  // Every server-side block with its delimiters, directives included, in text order.
  std::vector<TextRange> server_ranges;
  friend bool operator==(const PageParts&, const PageParts&) = default;
};

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_PARTS_H_
