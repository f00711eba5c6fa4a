/*
 * Turns one tag of a page into its new text by way of the plug-ins' hooks, in steps that each give
 * a text or end the rewrite with a refusal. The tag is first narrowed to 8 bits. A DOCTYPE then
 * goes through the parse hook, a field list that takes the edits, and the assemble hook; a META
 * tag goes through the attribute hook alone. Text and refusal travel in the same result type, so
 * refused() must be tested before the text is used.
 */
#include "host/tag_rewrite.h"

#include <algorithm>
#include <utility>

#include "common/platform.h"
#include "common/string_list.h"
#include "host/page_results.h"

namespace kpx::host {
namespace {

TagRewriteResult Refused(RewriteRefusal refusal, std::string reason) {
  TagRewriteResult result;
  result.refusal = refusal;
  result.reason = std::move(reason);
  return result;
}

// Leaves the refusal at kNone, which is what makes refused() answer false.
TagRewriteResult NewText(std::string text) {
  TagRewriteResult result;
  result.text = std::move(text);
  return result;
}

// The 8-bit text of a tag that a hook is to rewrite, or the refusal: the hook would read a
// text with a NUL only up to it, and one outside the code page would come back damaged.
TagRewriteResult TagTextForHooks(const Document& page, const TagSpan& span,
                                 std::string_view subject) {
  const std::u16string_view text = page.Slice(span.text);
  if (text.find(u'\0') != std::u16string_view::npos) {
    return Refused(RewriteRefusal::kTagHoldsNul, std::string(subject) + " holds a NUL character");
  }
  std::optional<std::string> ansi = ExactAnsi(text);
  if (!ansi) {
    return Refused(RewriteRefusal::kTagNotInCodePage,
                   std::string(subject) +
                       " holds characters that Windows-1252 cannot represent; the plug-ins "
                       "cannot rewrite it without damage");
  }
  return NewText(std::move(*ansi));
}

// ": ERROR" after a hook's failure message, when the hook call said why.
std::string Because(const std::optional<std::string>& error) {
  // Empty without an error, so the caller's message reads as a whole phrase either way.
  return error ? ": " + *error : std::string();
}

}  // namespace

std::optional<std::string> ExactAnsi(std::u16string_view text) {
  std::string ansi = platform::UnicodeToAnsi(text);
  // A character that the conversion replaced or dropped does not come back as itself, so comparing
  // the round trip with the original finds the loss.
  if (platform::AnsiToUnicode(ansi) != text) return std::nullopt;
  return ansi;
}

// The checks run in order, field name, forbidden characters, code page, and the first that fails
// gives the reason.
TagRewriteResult DoctypeFieldValue(const DoctypeEdit& edit) {
  const bool known =
      std::any_of(kDoctypeFieldNames.begin(), kDoctypeFieldNames.end(),
                  [&](std::string_view name) { return SameTagName(name, edit.field); });
  if (!known) {
    return Refused(RewriteRefusal::kUnknownField,
                   "unknown DOCTYPE field '" + edit.field + "' (type, scope, dtd or uri)");
  }
  // A quote, ">" or line break would end the literal, the declaration or the field line.
  if (edit.value.find_first_of(u"\">\r\n") != std::u16string::npos) {
    return Refused(RewriteRefusal::kFieldEndsLiteral,
                   "a DOCTYPE field cannot hold '\"', '>' or a line break");
  }
  std::optional<std::string> ansi = ExactAnsi(edit.value);
  if (!ansi) {
    return Refused(RewriteRefusal::kValueNotInCodePage,
                   "the value holds characters that Windows-1252 cannot represent");
  }
  return NewText(std::move(*ansi));
}

TagRewriteResult RewriteDoctypeText(const Document& page, const TagSpan& doctype,
                                    const RecordedRegistration& hooks,
                                    const std::vector<DoctypeEdit>& edits,
                                    std::string_view subject) {
  const TagRewriteResult tag = TagTextForHooks(page, doctype, subject);
  if (tag.refused()) return tag;
  const ParseResult parsed = CallParseHook(hooks.parse_hook, tag.text.c_str());
  if (parsed.error) {
    return Refused(RewriteRefusal::kParseHookFailed, "the parse hook failed: " + *parsed.error);
  }
  TStringList fields;
  fields.FromText(parsed.fields);
  // Edits are set in the order given, over the fields the parse hook read. One refused edit ends
  // the whole rewrite before the assemble hook is called.
  for (const DoctypeEdit& edit : edits) {
    const TagRewriteResult value = DoctypeFieldValue(edit);
    if (value.refused()) return value;
    fields.SetValueOf(edit.field, value.text);
  }
  // The tag name as the page spells it; the parse hook does not keep it.
  const std::string tag_name = tag.text.substr(0, tag.text.find_first_of(" \t\r\n\f"));
  // The name runs to the first blank, so "!doctype html" gives "!doctype"; a text with no blank is
  // all name. The temporary from ToText() lives until the call returns, so its pointer holds that
  // long.
  AssembleResult assembled =
      CallAssembleHook(hooks.assemble_hook, tag_name.c_str(), fields.ToText().c_str());
  // An empty text is refused even without an error, since it would replace the declaration with
  // nothing.
  if (assembled.error || assembled.text.empty()) {
    return Refused(RewriteRefusal::kAssembleHookFailed,
                   "the assemble hook gave no declaration" + Because(assembled.error));
  }
  return NewText(std::move(assembled.text));
}

TagRewriteResult RewriteMetaText(const Document& page, const TagSpan& meta,
                                 const RecordedRegistration& hook, const std::string& attribute,
                                 const std::string& value, std::string_view subject) {
  const TagRewriteResult tag = TagTextForHooks(page, meta, subject);
  if (tag.refused()) return tag;
  // The attribute hook edits the tag in place in a host buffer, where the terminating NUL takes
  // one byte, so a text of exactly the capacity is already too long.
  if (tag.text.size() >= KPX_HOST_BUFFER_CAPACITY) {
    return Refused(RewriteRefusal::kTagTooLong, "the META tag is too long for the host buffer");
  }
  ValidateResult result =
      CallValidateHook(hook.attribute_hook, attribute.c_str(), value.c_str(), tag.text);
  if (result.error || result.tag.empty()) {
    return Refused(RewriteRefusal::kAttributeHookFailed,
                   "the attribute hook gave no tag" + Because(result.error));
  }
  return NewText(std::move(result.tag));
}

}  // namespace kpx::host
