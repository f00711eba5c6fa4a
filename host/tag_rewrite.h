// Rewriting one tag's text through the plug-ins' hooks: a DOCTYPE declaration built again from
// edited fields (parse hook, then assemble hook), a META tag with one attribute edited (the
// attribute hook). The stage takes a read page and the tag's span and gives the new text of the
// span's text range, or a refusal with its reason; it writes nothing. `kpxhost doctype --set`
// and `kpxhost meta --edit` put the new text into the file, the language server into an edit.
//
// The hooks read and write 8-bit text in the code page, so every text that goes through them
// must come back from the code page exactly: a tag or value that Windows-1252 cannot hold, or a
// tag with a NUL (the hook would read only up to it), is refused rather than rewritten damaged.
#ifndef KPX_HOST_TAG_REWRITE_H_
#define KPX_HOST_TAG_REWRITE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/document.h"
#include "host/plugin_host.h"

namespace kpx::host {

// Why a rewrite was refused.
enum class RewriteRefusal {
  kNone,
  kTagHoldsNul,          // the tag text holds a NUL
  kTagNotInCodePage,     // the tag text has characters that Windows-1252 cannot hold
  kTagTooLong,           // the tag text does not fit the host buffer
  kUnknownField,         // a DOCTYPE field that is none of type, scope, dtd, uri
  kFieldEndsLiteral,     // a field value with a quote, ">" or a line break
  kValueNotInCodePage,   // an edited value that Windows-1252 cannot hold
  kParseHookFailed,      // the parse hook gave no fields
  kAssembleHookFailed,   // the assemble hook gave no declaration
  kAttributeHookFailed,  // the attribute hook gave no tag
};

// The new text of a tag's text range, or why there is none.
struct TagRewriteResult {
  std::string text;  // 8-bit, as the hook wrote it; replaces the span's text range
  RewriteRefusal refusal = RewriteRefusal::kNone;
  std::string reason;  // with a refusal: why, as a phrase without a full stop

  bool refused() const { return refusal != RewriteRefusal::kNone; }
};

// One DOCTYPE field to set: its name as written and its new value.
struct DoctypeEdit {
  std::string field;
  std::u16string value;
};

// The 8-bit form of a text, or nullopt when the code page cannot hold it unchanged.
std::optional<std::string> ExactAnsi(std::u16string_view text);

// The 8-bit value of a DOCTYPE field edit, or a refusal (kUnknownField, kFieldEndsLiteral,
// kValueNotInCodePage) with its reason.
TagRewriteResult DoctypeFieldValue(const DoctypeEdit& edit);

// The declaration `doctype` of `page` after the edits, through the parse and assemble hooks of
// `hooks`; the fields that no edit names stay as the parse hook read them. A refusal that names
// the tag calls it `subject` ("the DOCTYPE declaration").
TagRewriteResult RewriteDoctypeText(const Document& page, const TagSpan& doctype,
                                    const RecordedRegistration& hooks,
                                    const std::vector<DoctypeEdit>& edits,
                                    std::string_view subject);

// The META tag `meta` of `page` after the attribute hook of `hook` has set `attribute` (8-bit)
// to `value` (8-bit). A refusal for the tag's characters calls it `subject` ("the META tag").
TagRewriteResult RewriteMetaText(const Document& page, const TagSpan& meta,
                                 const RecordedRegistration& hook, const std::string& attribute,
                                 const std::string& value, std::string_view subject);

}  // namespace kpx::host

#endif  // KPX_HOST_TAG_REWRITE_H_
