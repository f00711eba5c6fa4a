// What the hooks are handed for an element of a page: the tag text and the content, as the
// editor presents them.
#ifndef KPX_HOST_HOOK_INPUT_H_
#define KPX_HOST_HOOK_INPUT_H_

#include <optional>
#include <string>
#include <string_view>

#include "host/document.h"

namespace kpx::host {

// The content of an element as the hooks receive it. Server-side code inside the content of a
// SCRIPT or TITLE element is not part of the page that the browser reads, so it is blanked out
// (line breaks kept, so positions and lines stay); a NUL, which would end the hook's text,
// becomes U+FFFD.
std::u16string HookContent(const Document& document, const Element& element);
// The same, written into `content` (its capacity kept: a caller that hands the hooks one block
// after another allocates once).
void HookContentInto(const Document& document, const Element& element, std::u16string* content);

// The same content as HookContent, NUL-terminated for a hook. When the text of the document
// already is that content up to its end (nothing to blank out, no NUL, and the content runs to
// the end of the text, where the text's own NUL follows), it points into the text, and the
// document must outlive it; otherwise it holds a copy.
class HookText {
 public:
  const char16_t* c_str() const { return copy_ ? copy_->c_str() : borrowed_; }
  std::size_t size() const { return size_; }

 private:
  friend HookText HookContentText(const Document& document, const Element& element);
  friend HookText HookContentText(const Document& document, const Element& element,
                                  std::u16string* buffer);
  friend HookText HookContentInPlace(Document& document, const Element& element,
                                     std::u16string* buffer);
  std::optional<std::u16string> copy_;
  std::optional<Document::EndMark> end_;
  const char16_t* borrowed_ = nullptr;
  std::size_t size_ = 0;
};
HookText HookContentText(const Document& document, const Element& element);
// The same with a copy written into `buffer` instead of one of its own: the HookText then points
// into `buffer`, which must outlive it and stay unchanged while it is used.
HookText HookContentText(const Document& document, const Element& element, std::u16string* buffer);
// The same for the document's one owner: when the hooks get the content unchanged (nothing to
// blank out, no NUL), it points into the document's text, ended by a NUL mark that stays for as
// long as the HookText lives (Document::MarkEndAt); otherwise it holds a copy in `buffer`.
HookText HookContentInPlace(Document& document, const Element& element, std::u16string* buffer);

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

#endif  // KPX_HOST_HOOK_INPUT_H_
