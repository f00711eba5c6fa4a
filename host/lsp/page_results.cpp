#include "host/lsp/page_results.h"

#include <algorithm>
#include <cstdint>

#include "common/platform.h"
#include "common/string_list.h"
#include "common/tag.h"
#include "host/encoding.h"
#include "host/page_run.h"

namespace kpx::host::lsp {
namespace {

std::string AnsiToUtf8(std::string_view text) { return Utf16ToUtf8(platform::AnsiToUnicode(text)); }

// The 8-bit form of a text, or nullopt when the code page cannot hold it unchanged.
std::optional<std::string> ExactAnsi(std::u16string_view text) {
  std::string ansi = platform::UnicodeToAnsi(text);
  if (platform::AnsiToUnicode(ansi) != text) return std::nullopt;
  return ansi;
}

// Where an element ends: after its end tag or closing delimiter when it has one.
std::size_t ElementEnd(const Document& page, const Element& element) {
  if (!element.closed) return element.content.end;
  if (element.kind == ElementKind::kAsp || element.kind == ElementKind::kPhp) {
    return std::min(element.content.end + 2, page.text().size());  // "%>" or "?>"
  }
  const std::size_t close = page.text().find(u'>', element.content.end);
  return close == std::u16string::npos ? page.text().size() : close + 1;
}

// The start tag of a SCRIPT element, the opening delimiter of a server block; nothing for a
// whole script file.
UnitRange Opening(const Element& element) {
  if (element.tag.end > element.tag.begin) return {element.start, element.tag.end + 1};
  return {element.start, std::max(element.start, element.content.begin)};
}

TagRewrite Refused(UnitRange range, std::string why) {
  TagRewrite rewrite;
  rewrite.range = range;
  rewrite.refusal = std::move(why);
  return rewrite;
}

// The 8-bit text of a tag that a hook is to rewrite, or the reason why it cannot be.
std::optional<std::string> AnsiForRewrite(const Document& page, const TagSpan& span,
                                          std::string& refusal) {
  const std::u16string_view text = page.Slice(span.text);
  if (text.find(u'\0') != std::u16string_view::npos) {
    refusal = "the tag holds a NUL character";
    return std::nullopt;
  }
  std::optional<std::string> ansi = ExactAnsi(text);
  if (!ansi) {
    refusal =
        "the tag holds characters that Windows-1252 cannot represent; the plug-ins cannot "
        "rewrite it without damage";
  }
  return ansi;
}

// A value for a DOCTYPE field in 8-bit text, or the reason why it cannot be one.
std::optional<std::string> FieldValue(const std::string& field, const std::string& utf8,
                                      std::string& refusal) {
  const bool known = std::any_of(std::begin(kDoctypeFields), std::end(kDoctypeFields),
                                 [&](std::string_view name) { return SameTagName(name, field); });
  if (!known) {
    refusal = "unknown DOCTYPE field '" + field + "' (type, scope, dtd or uri)";
    return std::nullopt;
  }
  const std::u16string value = Utf8ToUtf16(utf8);
  // A quote, ">" or line break would end the literal, the declaration or the field line.
  if (value.find_first_of(u"\">\r\n") != std::u16string::npos) {
    refusal = "a DOCTYPE field cannot hold '\"', '>' or a line break";
    return std::nullopt;
  }
  std::optional<std::string> ansi = ExactAnsi(value);
  if (!ansi) refusal = "the value holds characters that Windows-1252 cannot represent";
  return ansi;
}

UnitRange WithBrackets(const TagSpan& span) {
  return {span.start, span.text.end + (span.closed ? 1 : 0)};
}

}  // namespace

std::vector<OutlineBlock> PageResults::Outline(const Document& page) const {
  RunOptions options;
  options.outline = true;
  const PageResult result = RunPage(plugins_, page, std::string(), options);
  std::vector<OutlineBlock> blocks;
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
    out.range = {element.start, std::max(element.start, ElementEnd(page, element))};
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
  if (!page.doctype()) return Refused({}, "the page has no DOCTYPE declaration");
  const TagSpan& span = *page.doctype();
  const RecordedRegistration* hooks = FindDoctypeHooks(plugins_);
  if (!hooks) return Refused(span.text, "no loaded plug-in parses and assembles !DOCTYPE");
  std::string refusal;
  const std::optional<std::string> ansi = AnsiForRewrite(page, span, refusal);
  if (!ansi) return Refused(span.text, refusal);
  const ParseResult parsed = CallParseHook(hooks->parse_hook, ansi->c_str());
  if (parsed.error) return Refused(span.text, "the parse hook failed: " + *parsed.error);
  TStringList fields;
  fields.FromText(parsed.fields);
  for (const auto& [field, value] : values) {
    const std::optional<std::string> ansi_value = FieldValue(field, value, refusal);
    if (!ansi_value) return Refused(span.text, refusal);
    fields.SetValueOf(field, *ansi_value);
  }
  // The tag name as the page spells it; the parse hook does not keep it.
  const std::string tag_name = ansi->substr(0, ansi->find_first_of(" \t\r\n\f"));
  const AssembleResult assembled =
      CallAssembleHook(hooks->assemble_hook, tag_name.c_str(), fields.ToText().c_str());
  if (assembled.error || assembled.text.empty()) {
    return Refused(span.text, "the assemble hook gave no declaration" +
                                  (assembled.error ? ": " + *assembled.error : std::string()));
  }
  TagRewrite rewrite;
  rewrite.range = span.text;
  rewrite.text = platform::AnsiToUnicode(assembled.text);
  return rewrite;
}

std::vector<UnitRange> PageResults::MetaRanges(const Document& page) const {
  std::vector<UnitRange> ranges;
  for (const TagSpan& span : page.metas()) ranges.push_back(WithBrackets(span));
  return ranges;
}

TagRewrite PageResults::EditMeta(const Document& page, std::size_t index,
                                 const std::string& attribute, const std::string& value) const {
  if (index >= page.metas().size()) {
    return Refused({}, "no META tag number " + std::to_string(index + 1) + " (the page has " +
                           std::to_string(page.metas().size()) + ")");
  }
  const TagSpan& span = page.metas()[index];
  const std::optional<std::string> ansi_attribute = ExactAnsi(Utf8ToUtf16(attribute));
  const std::optional<std::string> ansi_value = ExactAnsi(Utf8ToUtf16(value));
  if (!ansi_attribute || !ansi_value) {
    return Refused(span.text,
                   "the attribute or value holds characters that Windows-1252 "
                   "cannot represent");
  }
  const RecordedRegistration* hook = nullptr;
  for (const auto& plugin : plugins_.plugins) {
    if (!hook) hook = plugin->FindValidate("META", *ansi_attribute);
  }
  if (!hook)
    return Refused(span.text, "no loaded plug-in handles the META attribute '" + attribute + "'");
  std::string refusal;
  const std::optional<std::string> tag_text = AnsiForRewrite(page, span, refusal);
  if (!tag_text) return Refused(span.text, refusal);
  if (tag_text->size() >= KPX_HOST_BUFFER_CAPACITY) {
    return Refused(span.text, "the META tag is too long for the host buffer");
  }
  const ValidateResult result = CallValidateHook(hook->attribute_hook, ansi_attribute->c_str(),
                                                 ansi_value->c_str(), *tag_text);
  if (result.error || result.tag.empty()) {
    return Refused(span.text, "the attribute hook gave no tag" +
                                  (result.error ? ": " + *result.error : std::string()));
  }
  TagRewrite rewrite;
  rewrite.range = span.text;
  rewrite.text = platform::AnsiToUnicode(result.tag);
  return rewrite;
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
  if (url.empty() || (rewrite.refusal.empty() && rewrite.text == page.Slice(span.text))) {
    rewrite.applies = false;
  }
  return rewrite;
}

}  // namespace kpx::host::lsp
