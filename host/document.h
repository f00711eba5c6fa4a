// A page as kpxhost reads it: bytes decoded to text (encoding.h), the position index over that
// text (positions.h), and the parts that the page scanner found in it (page_scanner.h).
//
// Document::Read is the reading stage of the page path: decode, index, scan. A script file is
// one block of its language instead of a page. Positions are 0-based indexes of UTF-16 code
// units into text(); a TextRange is [begin, end). Reading never fails, whatever the bytes, and
// takes time linear in their number. A Document is immutable once read, except for the NUL mark
// that its one owner may set for a hook call (MarkEndAt), and may be shared between threads while
// no mark is set.
#ifndef KPX_HOST_DOCUMENT_H_
#define KPX_HOST_DOCUMENT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/encoding.h"
#include "host/indexed_text.h"
#include "host/page_parts.h"
#include "host/position_cursor.h"
#include "host/positions.h"

namespace kpx::host {

// What the bytes are: a page, or a script file that is one block of its language. A PHP file
// that holds a PHP opening tag is read as a page, since PHP itself reads it so.
enum class SourceKind { kPage, kJavaScript, kVBScript, kPhp };

// The kind of a file by its name: .js, .vbs and .php (ASCII case ignored) are script files,
// everything else a page.
SourceKind SourceKindOf(std::string_view file_name);

class Document {
 public:
  static Document Read(std::string_view bytes, SourceKind kind = SourceKind::kPage);
  // The same from bytes decoded and indexed already (by an IndexingDecoder, say).
  static Document Read(IndexedText indexed, SourceKind kind = SourceKind::kPage);
  // The same from bytes decoded already, indexed in one pass over the text.
  static Document Read(CompactText decoded, SourceKind kind = SourceKind::kPage);
  // A text that arrives decoded (from an editor's buffer, say): byte offsets and byte columns
  // are those of its UTF-8 form.
  static Document FromText(std::u16string text, SourceKind kind = SourceKind::kPage);

  Encoding encoding() const { return encoding_; }
  const std::u16string& text() const { return text_; }
  std::u16string_view Slice(TextRange range) const;

  // Positions, as PositionIndex answers them for this text.
  std::size_t ByteOffset(std::size_t position) const {
    return positions_.ByteOffset(text_, position);
  }
  LineColumn LineColumnOf(std::size_t position, ColumnUnit unit = ColumnUnit::kChar) const {
    return positions_.LineColumnOf(text_, position, unit);
  }
  std::size_t OffsetOf(LineColumn at, ColumnUnit unit = ColumnUnit::kChar) const {
    return positions_.OffsetOf(text_, at, unit);
  }
  // The same answers for positions asked mostly in text order, each walking on from the last.
  PositionCursor Cursor() const { return PositionCursor(positions_, text_); }
  bool HasNulIn(TextRange range) const;

  const PageParts& parts() const { return parts_; }
  // SCRIPT and TITLE elements and server-side blocks, in the order in which they begin.
  const ElementList& elements() const { return parts_.elements; }
  // The attributes of `element`'s start tag.
  AttributeRange AttributesOf(const Element& element) const { return parts_.AttributesOf(element); }
  // Whole script files: the language of the file; empty for a page.
  std::u16string_view file_language() const { return parts_.file_language; }
  const std::vector<TagSpan>& metas() const { return parts_.metas; }
  const std::optional<TagSpan>& doctype() const { return parts_.doctype; }
  // The language of the page's classic ASP blocks, as the directive writes it.
  const std::u16string& server_language() const { return parts_.server_language; }
  // Whether server-side code (a block or directive, delimiters included) overlaps `range`.
  bool HasServerCodeIn(TextRange range) const;

  // A NUL in place of one unit of the text for as long as the mark lives; the unit is put back
  // when it goes. The text from any position before it is then a NUL-terminated string that a
  // hook can be handed without a copy.
  class EndMark {
   public:
    EndMark(EndMark&& other) noexcept
        : unit_(std::exchange(other.unit_, nullptr)), saved_(other.saved_) {}
    EndMark& operator=(EndMark&&) = delete;
    ~EndMark() {
      if (unit_ != nullptr) *unit_ = saved_;
    }

   private:
    friend class Document;
    explicit EndMark(char16_t* unit) : unit_(unit), saved_(*unit) { *unit = u'\0'; }
    char16_t* unit_;
    char16_t saved_;
  };
  // For the document's one owner, while nothing else reads it: a mark at `position`, when the
  // unit there is ASCII and neither a line break nor a NUL; nothing otherwise. While it lives,
  // positions are answered as before (the unit was one column and one byte, and ended no line);
  // only NulsBefore counts the mark.
  std::optional<EndMark> MarkEndAt(std::size_t position);

 private:
  Encoding encoding_ = Encoding::kUtf8;
  std::u16string text_;
  PositionIndex positions_;
  PageParts parts_;
  bool has_nul_ = false;  // anywhere in the text
};

}  // namespace kpx::host

#endif  // KPX_HOST_DOCUMENT_H_
