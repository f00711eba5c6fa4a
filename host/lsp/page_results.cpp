/*
 * Turns a parsed page and the loaded plug-ins into the records that the protocol features need:
 * outlines, problems and rewritten tags, all placed by offsets into the page's text. Outline and
 * check run the whole page through the hooks, while the rewrites pick one tag, find a hook for it
 * and wrap the hook's answer. A rewrite that cannot be made comes back as a value with a reason,
 * not as an exception. Text crosses between UTF-8 at the callers' side, UTF-16 in the page and
 * ANSI at the hooks.
 */
#include "host/lsp/page_results.h"

#include <algorithm>
#include <cstdint>

#include "common/platform.h"
#include "common/tag.h"
#include "host/encoding.h"
#include "host/page_run.h"
#include "host/tag_rewrite.h"

namespace kpx::host::lsp {
namespace {

std::string AnsiToUtf8(std::string_view text) { return Utf16ToUtf8(platform::AnsiToUnicode(text)); }

// Where an element ends: after its end tag or closing delimiter when it has one.
std::size_t ElementEnd(const Document& page, const Element& element) {
  // An element without an end has no closing text to add, so its range stops where its content
  // does.
  if (!element.closed) return element.content.end;
  if (element.kind == ElementKind::kAsp || element.kind == ElementKind::kPhp) {
    // The delimiter is two units long: content that ends at 40 gives 42, or the text's size if
    // that is smaller.
    return std::min(std::size_t{element.content.end} + 2, page.text().size());  // "%>" or "?>"
  }
  // The search starts at the end tag, so spaces before its bracket are covered too. With content
  // ending at 30 and "</SCRIPT>" after it, the bracket is at 38 and the result is 39.
  const std::size_t close = page.text().find(u'>', element.content.end);
  return close == std::u16string::npos ? page.text().size() : close + 1;
}

// The start tag of a SCRIPT element, the opening delimiter of a server block; nothing for a
// whole script file.
UnitRange Opening(const Element& element) {
  // The tag range stops before the closing bracket, hence the 1 added. An empty tag range marks an
  // element without a start tag, whose opening runs up to its content; the maximum keeps that
  // range from ending before it begins.
  if (element.tag.end > element.tag.begin) return {element.start, std::size_t{element.tag.end} + 1};
  return {element.start, std::max(element.start, element.content.begin)};
}

TagRewrite Refused(UnitRange range, std::string why) {
  TagRewrite rewrite;
  rewrite.range = range;
  rewrite.refusal = std::move(why);
  return rewrite;
}

// The LSP form of the new text of a tag's text range, or of the refusal.
TagRewrite FromResult(const TagSpan& span, const TagRewriteResult& result) {
  // A refusal keeps the tag's range, so the caller can still tell which tag it concerns.
  if (result.refused()) return Refused(span.text, result.reason);
  TagRewrite rewrite;
  rewrite.range = span.text;
  rewrite.text = platform::AnsiToUnicode(result.text);
  return rewrite;
}

UnitRange WithBrackets(const TagSpan& span) {
  // The text range leaves out the brackets. The end moves by 1 only if the closing bracket exists;
  // otherwise the range would take in a unit that is not part of the tag.
  return {span.start, span.text.end + (span.closed ? 1 : 0)};
}

}  // namespace

std::vector<OutlineBlock> PageResults::Outline(const Document& page) const {
  RunOptions options;
  options.outline = true;
  const PageResult result = RunPage(plugins_, page, std::string(), options);
  std::vector<OutlineBlock> blocks;
  // Both lists are walked once, side by side, and matched by start offset. The index only moves
  // forward, so a block out of order would run it to the end and finish the outline there.
  std::size_t next_element = 0;  // blocks come in the order of their elements
  for (const Block& block : result.blocks) {
    while (next_element < page.elements().size() &&
           page.elements()[next_element].start != block.start) {
      ++next_element;
    }
    if (next_element == page.elements().size()) break;
    const Element& element = page.elements()[next_element];
    OutlineBlock out;
    out.tag_name = block.tag_name;
    out.language = block.language;
    // The maximum guarantees a range that does not end before its start, whatever end was
    // computed.
    out.range = {element.start, std::max<std::size_t>(element.start, ElementEnd(page, element))};
    out.opening = Opening(element);
    for (const OutlineItem& item : block.items) out.items.push_back(item);
    blocks.push_back(std::move(out));
  }
  return blocks;
}

std::vector<Problem> PageResults::Check(const Document& page) const {
  RunOptions options;
  options.check = true;
  return RunPage(plugins_, page, std::string(), options).problems;
}

std::optional<UnitRange> PageResults::DoctypeRange(const Document& page) const {
  if (!page.doctype()) return std::nullopt;
  return WithBrackets(*page.doctype());
}

TagRewrite PageResults::SetDoctype(const Document& page, const FieldValues& values) const {
  // With no declaration there is no range to point at, so the refusal carries an empty one. The
  // later refusals carry the declaration's text range.
  if (!page.doctype()) return Refused({}, "the page has no DOCTYPE declaration");
  const TagSpan& span = *page.doctype();
  const RecordedRegistration* hooks = FindDoctypeHooks(plugins_);
  if (!hooks) return Refused(span.text, "no loaded plug-in parses and assembles !DOCTYPE");
  std::vector<DoctypeEdit> edits;
  for (const auto& [field, value] : values) edits.push_back({field, Utf8ToUtf16(value)});
  return FromResult(span, RewriteDoctypeText(page, span, *hooks, edits, "the tag"));
}

std::vector<UnitRange> PageResults::MetaRanges(const Document& page) const {
  std::vector<UnitRange> ranges;
  for (const TagSpan& span : page.metas()) ranges.push_back(WithBrackets(span));
  return ranges;
}

TagRewrite PageResults::EditMeta(const Document& page, std::size_t index,
                                 const std::string& attribute, const std::string& value) const {
  // The index counts from 0 but the message from 1: index 2 on a page with two META tags is
  // reported as number 3.
  if (index >= page.metas().size()) {
    return Refused({}, "no META tag number " + std::to_string(index + 1) + " (the page has " +
                           std::to_string(page.metas().size()) + ")");
  }
  const TagSpan& span = page.metas()[index];
  // The hook works on ANSI text, so both strings must convert without loss. A character that does
  // not fit refuses the edit instead of being written to the page as something else.
  const std::optional<std::string> ansi_attribute = ExactAnsi(Utf8ToUtf16(attribute));
  const std::optional<std::string> ansi_value = ExactAnsi(Utf8ToUtf16(value));
  if (!ansi_attribute || !ansi_value) {
    return Refused(span.text,
                   "the attribute or value holds characters that Windows-1252 "
                   "cannot represent");
  }
  // The first plug-in in load order that has a hook for this attribute wins; later ones are not
  // asked.
  const RecordedRegistration* hook = nullptr;
  for (const auto& plugin : plugins_.plugins) {
    if (!hook) hook = plugin->FindValidate("META", *ansi_attribute);
  }
  if (!hook)
    return Refused(span.text, "no loaded plug-in handles the META attribute '" + attribute + "'");
  return FromResult(span,
                    RewriteMetaText(page, span, *hook, *ansi_attribute, *ansi_value, "the tag"));
}

std::string PageResults::MetaUrl(const Document& page, std::size_t index) const {
  if (index >= page.metas().size()) return {};
  TTag tag;
  tag.SetText(platform::UnicodeToAnsi(page.Slice(page.metas()[index].text)));
  return AnsiToUtf8(tag.GetAttribute("url"));
}

TagRewrite PageResults::FoldMetaUrl(const Document& page, std::size_t index) const {
  if (index >= page.metas().size()) return Refused({}, "no such META tag");
  const TagSpan& span = page.metas()[index];
  const std::string url = MetaUrl(page, index);
  TagRewrite rewrite = url.empty() ? Refused(span.text, "the META tag has no url attribute")
                                   : EditMeta(page, index, "url", url);
  // A rewrite equal to the present text counts as nothing to do, as does a missing url. A refusal
  // by the hook is different: it leaves `applies` true, so that the caller can show the reason.
  if (url.empty() || (rewrite.refusal.empty() && rewrite.text == page.Slice(span.text))) {
    rewrite.applies = false;
  }
  return rewrite;
}

}  // namespace kpx::host::lsp
