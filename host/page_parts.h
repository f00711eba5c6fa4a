// The parts of a page that the page scanner finds (page_scanner.h) and that the editor hands to
// the hooks: SCRIPT and TITLE elements, server-side blocks, META tags and the DOCTYPE
// declaration, each with its exact text range. Plain records; ranges are text offsets
// (positions.h).
#ifndef KPX_HOST_PAGE_PARTS_H_
#define KPX_HOST_PAGE_PARTS_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/positions.h"

namespace kpx::host {

enum class ElementKind : uint8_t {
  kScript,  // a SCRIPT element, or a whole script file
  kTitle,   // a TITLE element
  kAsp,     // a classic ASP block <% ... %> (not the <%@ ... %> directive)
  kPhp,     // a PHP block <?php ... ?> or <?= ... ?>
};

// One attribute of a start tag, as HTML reads it: the name in ASCII small letters, the value
// without its quotes and with its character references decoded (char_refs.h). Views of the
// page's attribute texts (PageParts), valid while the page lives.
struct Attribute {
  std::u16string_view name;
  std::u16string_view value;
  bool has_value = false;
  friend bool operator==(const Attribute&, const Attribute&) = default;
};

// The page scanner reads texts of at most kMaxPageText units (page_scanner.h), so a page's
// records keep their offsets, and their counts of what the text holds, in 32 bits: half the
// room of a TextRange, which they widen to. (A hook's positions have 31 bits.)
inline constexpr std::size_t kMaxPageText = UINT32_MAX;

// True when the records of a text of `size` units can hold its offsets.
constexpr bool FitsPageRecords(std::size_t size) {
  return static_cast<uint64_t>(size) <= kMaxPageText;  // always, where size_t has 32 bits
}

// An offset or count of a page's records. REQUIRES: offset <= kMaxPageText.
inline uint32_t PageOffset(std::size_t offset) {
  assert(FitsPageRecords(offset));
  return static_cast<uint32_t>(offset);
}

// A TextRange in 32-bit offsets.
struct PageRange {
  uint32_t begin = 0;
  uint32_t end = 0;
  std::size_t size() const { return end - begin; }
  operator TextRange() const { return {begin, end}; }  // widening loses nothing
  // REQUIRES: range.end <= kMaxPageText.
  static PageRange Of(TextRange range) { return {PageOffset(range.begin), PageOffset(range.end)}; }
  friend bool operator==(const PageRange&, const PageRange&) = default;
};

// An element or server-side block whose content goes to the tree and check hooks. A page holds
// one per block, so the record is kept small: its attributes stand in the page's one store
// (PageParts::attributes), and what is the same for every element of the page (the language of
// a whole script file) is the page's.
struct Element {
  ElementKind kind = ElementKind::kScript;
  bool closed = false;  // false: it ran to the end of the text
  uint32_t start = 0;   // the "<" that opens it
  // The start tag without its angle brackets, nor blanks or a "/" before the ">"; empty for
  // server-side blocks and whole script files.
  PageRange tag;
  PageRange content;
  // Those of the start tag: PageParts::attributes from first_attribute on.
  uint32_t first_attribute = 0;
  uint32_t attribute_count = 0;
  friend bool operator==(const Element&, const Element&) = default;
};
static_assert(sizeof(Element) == 32, "a page holds one Element per block: keep it small");

// An attribute as a page keeps it: its name and then its value in the page's attribute texts.
// Names are cut short (at 17 units) by the scanner, so a byte holds their size.
struct AttributeEntry {
  uint32_t begin = 0;
  uint32_t value_size = 0;
  uint8_t name_size = 0;
  bool has_value = false;
  friend bool operator==(const AttributeEntry&, const AttributeEntry&) = default;
};

// Elements and attributes are kept in deques: they grow a block at a time and never move what
// they hold, so a page's records never stand twice in memory while they are read, and take
// little more room than they fill.
using ElementList = std::deque<Element>;
using AttributeList = std::deque<AttributeEntry>;

struct PageParts;

// The attributes of one start tag.
class AttributeRange {
 public:
  AttributeRange(const PageParts& parts, std::size_t first, std::size_t count)
      : parts_(&parts), first_(first), count_(count) {}
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // REQUIRES: index < size().
  Attribute operator[](std::size_t index) const;

 private:
  const PageParts* parts_;
  std::size_t first_;
  std::size_t count_;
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
  ElementList elements;
  // The attributes of the elements' start tags, element after element (an element whose start
  // tag repeats the attributes of the one recorded before it shares its entries), and the texts
  // of their names and values, one after the other.
  AttributeList attributes;
  std::u16string attribute_texts;
  std::vector<TagSpan> metas;
  std::optional<TagSpan> doctype;  // the first one
  // The language of the page's classic ASP blocks, as the first directive that names one
  // writes it.
  std::u16string server_language = u"VBScript";
  // Every server-side block with its delimiters, directives included, in text order.
  std::vector<PageRange> server_ranges;
  // Whole script files: the language of the file ("JavaScript", "VBScript" or "PHP"), a view
  // of a constant; empty for a page.
  std::u16string_view file_language;
  // The attributes of `element`'s start tag.
  AttributeRange AttributesOf(const Element& element) const {
    return {*this, element.first_attribute, element.attribute_count};
  }
  Attribute AttributeAt(std::size_t index) const {
    const AttributeEntry& entry = attributes[index];
    const std::u16string_view texts = attribute_texts;
    return {texts.substr(entry.begin, entry.name_size),
            texts.substr(entry.begin + entry.name_size, entry.value_size), entry.has_value};
  }
  friend bool operator==(const PageParts&, const PageParts&) = default;
};

inline Attribute AttributeRange::operator[](std::size_t index) const {
  assert(index < count_);
  return parts_->AttributeAt(first_ + index);
}

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_PARTS_H_
