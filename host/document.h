// The document reader of kpxhost: page bytes to text with positions, and the parts of the page
// that the editor hands to the hooks.
//
// Document::Read decodes the bytes (see encoding.h) and walks the text once, as a browser's
// tokenizer reads HTML, with a layer in front of it for server-side code: the server runs before
// the browser sees the page, so `<% ... %>`, `<?php ... ?>` and `<?= ... ?>` are found wherever
// they stand (in text, in a tag, in a comment, in a script), and the HTML reading goes on
// afterwards in the state it was in. What the reader keeps, each with its exact text range:
// - SCRIPT elements (start tag and raw content up to the end tag that ends it in HTML),
//   TITLE elements (content up to their end tag), and the server-side blocks;
// - every META start tag; the first DOCTYPE declaration;
// - the page language of classic ASP (`<%@ Language=... %>`, VBScript when not given).
// Comments, STYLE and the other raw-text elements are passed over. An element or block left open
// runs to the end of the text.
//
// Positions are 0-based indexes of UTF-16 code units into text(); a TextRange is [begin, end).
// The reader never fails, whatever the bytes, and takes time linear in their number. A Document
// is immutable once read and may be shared between threads.
#ifndef KPX_HOST_DOCUMENT_H_
#define KPX_HOST_DOCUMENT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/encoding.h"

namespace kpx::host {

struct TextRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

// 1-based line and column; columns count characters (a surrogate pair is one).
struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

enum class ElementKind {
  kScript,  // a SCRIPT element, or a whole script file
  kTitle,   // a TITLE element
  kAsp,     // a classic ASP block <% ... %> (not the <%@ ... %> directive)
  kPhp,     // a PHP block <?php ... ?> or <?= ... ?>
};

// One attribute of a start tag, as HTML reads it: the name in ASCII small letters, the value
// without its quotes.
struct Attribute {
  std::u16string name;
  std::u16string value;
  bool has_value = false;
};

// An element or server-side block whose content goes to the tree and check hooks.
struct Element {
  ElementKind kind = ElementKind::kScript;
  std::size_t start = 0;  // the "<" that opens it
  // The start tag without its angle brackets, nor blanks or a "/" before the ">"; empty for
  // server-side blocks and whole script files.
  TextRange tag;
  TextRange content;
  bool closed = false;                // false: it ran to the end of the text
  std::vector<Attribute> attributes;  // of the start tag
  std::u16string file_language;       // whole script files: the language of the file
};

// A start tag or declaration that a hook may rewrite: META, DOCTYPE.
struct TagSpan {
  std::size_t start = 0;  // the "<"
  // The text without its angle brackets, nor blanks (or a "/") before the ">": the range that a
  // rewrite replaces.
  TextRange text;
  bool closed = false;  // false: no ">" before the end of the text
};

// What the bytes are: a page, or a script file that is one block of its language. A PHP file
// that holds a PHP opening tag is read as a page, since PHP itself reads it so.
enum class SourceKind { kPage, kJavaScript, kVBScript, kPhp };

class Document {
 public:
  static Document Read(std::string_view bytes, SourceKind kind = SourceKind::kPage);
  // The same from bytes decoded already (by a PieceDecoder, say).
  static Document Read(CompactText decoded, SourceKind kind = SourceKind::kPage);

  Encoding encoding() const { return encoding_; }
  const std::u16string& text() const { return text_; }
  std::u16string_view Slice(TextRange range) const;

  // The offset in the bytes read of the code unit at `position`; text().size() gives the size of
  // the input. REQUIRES: position <= text().size(). This and LineColumnOf walk at most a few
  // hundred units from the nearest checkpoint, whatever the size of the text.
  std::size_t ByteOffset(std::size_t position) const;
  // Line and column of `position` (text().size() is allowed). Carriage return plus line feed,
  // a carriage return alone and a line feed alone each end one line.
  LineColumn LineColumnOf(std::size_t position) const;

  // SCRIPT and TITLE elements and server-side blocks, in the order in which they begin.
  const std::vector<Element>& elements() const { return elements_; }
  const std::vector<TagSpan>& metas() const { return metas_; }
  const std::optional<TagSpan>& doctype() const { return doctype_; }
  // The language of the page's classic ASP blocks, as the directive writes it.
  const std::u16string& server_language() const { return server_language_; }

  // The content of an element as the hooks receive it. Server-side code inside the content of a
  // SCRIPT or TITLE element is not part of the page that the browser reads, so it is blanked
  // out (line breaks kept, so positions and lines stay); a NUL, which would end the hook's text,
  // becomes U+FFFD.
  std::u16string HookContent(const Element& element) const;

  // The same content as HookContent, NUL-terminated for a hook. When the text of the document
  // already is that content up to its end (nothing to blank out, no NUL, and the content runs to
  // the end of the text, where the text's own NUL follows), it points into the text, and the
  // document must outlive it; otherwise it holds a copy.
  class HookText {
   public:
    const char16_t* c_str() const { return copy_ ? copy_->c_str() : borrowed_; }
    std::size_t size() const { return size_; }

   private:
    friend class Document;
    std::optional<std::u16string> copy_;
    const char16_t* borrowed_ = nullptr;
    std::size_t size_ = 0;
  };
  HookText HookContentText(const Element& element) const;

 private:
  friend class PageScanner;

  // Where the text stands at a position: its line and column, its offset in the input, and the
  // number of NULs before it.
  struct Cursor {
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t byte = 0;
    std::size_t nuls = 0;
  };
  // A cursor is kept every kCheckpointSpan units; any other position is found by a walk of
  // fewer units than that from the checkpoint before it.
  static constexpr std::size_t kCheckpointSpan = 256;

  void IndexPositions();
  // Moves `cursor` from position `from` to position `to`, one unit at a time.
  void Advance(std::size_t from, std::size_t to, Cursor* cursor) const;
  // The same for the common run of text that allows a shortcut; false when it does not.
  bool AdvanceOverAsciiLines(std::size_t from, std::size_t to, Cursor* cursor) const;
  Cursor CursorAt(std::size_t position) const;
  bool HasServerCodeIn(TextRange range) const;
  bool HasNulIn(TextRange range) const;

  Encoding encoding_ = Encoding::kUtf8;
  std::u16string text_;
  std::size_t input_size_ = 0;
  std::vector<ShortUnit> short_units_;
  std::vector<Cursor> checkpoints_;  // at positions 0, kCheckpointSpan, ... up to text_.size()
  std::vector<Element> elements_;
  std::vector<TagSpan> metas_;
  std::optional<TagSpan> doctype_;
  std::u16string server_language_ = u"VBScript";
  std::vector<TextRange> server_ranges_;  // every server-side block with its delimiters
};

// The tag text that the host hands to the tree and check hooks for an element:
// - SCRIPT: the start tag as written. When it has no "language" attribute and `as_written` is
//   false, the language that the page uses is added as ` language="..."`: JavaScript when
//   "type" is missing, empty, a JavaScript MIME type or "module"; VBScript for "text/vbscript";
//   the page's ASP language for a server-side script without "type"; nothing for other types.
// - TITLE: the start tag as written. ASP blocks: `_ASP language="<page language>"`.
//   PHP blocks: `_PHP`. Whole script files: `SCRIPT language="<file language>"`.
// A NUL of the page becomes U+FFFD, as in HookContent.
std::u16string PresentedTagText(const Document& document, const Element& element, bool as_written);

// "SCRIPT", "TITLE", "_ASP" or "_PHP": the tag name under which the editor presents the element.
std::string_view PresentedTagName(ElementKind kind);

}  // namespace kpx::host

#endif  // KPX_HOST_DOCUMENT_H_
