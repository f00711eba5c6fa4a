/*
 * Builds the two texts that a hook gets for an element, the tag text and the NUL-terminated
 * content, from slices of the document. The content keeps its length, since units are replaced one
 * for one, so an offset in it still leads back to the page; the tag text may grow by a language
 * attribute. The functions that return a HookText first ask whether the page's own text can serve
 * as it stands, and otherwise fall back on the copy that HookContentInto makes.
 */
#include "host/hook_input.h"

#include <algorithm>
#include <array>
#include <optional>

#include "host/html_chars.h"

namespace kpx::host {
namespace {

// The "type" values that make a SCRIPT element JavaScript in a browser.
constexpr std::array<std::u16string_view, 17> kJavaScriptTypes = {u"application/ecmascript",
                                                                  u"application/javascript",
                                                                  u"application/x-ecmascript",
                                                                  u"application/x-javascript",
                                                                  u"text/ecmascript",
                                                                  u"text/javascript",
                                                                  u"text/javascript1.0",
                                                                  u"text/javascript1.1",
                                                                  u"text/javascript1.2",
                                                                  u"text/javascript1.3",
                                                                  u"text/javascript1.4",
                                                                  u"text/javascript1.5",
                                                                  u"text/jscript",
                                                                  u"text/livescript",
                                                                  u"text/x-ecmascript",
                                                                  u"text/x-javascript",
                                                                  u"module"};

// Compares names exactly, so `name` must be spelled as the document stores it. An attribute with
// an empty value is still found, and callers rely on telling that from nullopt.
std::optional<Attribute> FindAttribute(const Document& document, const Element& element,
                                       std::u16string_view name) {
  const AttributeRange attributes = document.AttributesOf(element);
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    // The first of duplicates counts, as in HTML.
    if (const Attribute attribute = attributes[i]; attribute.name == name) return attribute;
  }
  return std::nullopt;
}

// ASP and PHP blocks are server code themselves, so blanking would erase the very content their
// hooks are to read.
bool BlanksServerCode(const Element& element) {
  return element.kind == ElementKind::kScript || element.kind == ElementKind::kTitle;
}

// The page's ASP language without the quotes that would end the attribute.
std::u16string ServerLanguage(const Document& document) {
  std::u16string language = document.server_language();
  std::erase(language, u'"');
  return language;
}

// The language that a SCRIPT tag without "language" runs in; empty when none is known.
std::u16string ScriptLanguage(const Document& document, const Element& element) {
  const std::optional<Attribute> type = FindAttribute(document, element, u"type");
  const std::optional<Attribute> runat = FindAttribute(document, element, u"runat");
  // A missing and a blank "type" both end up empty here; only `type` itself still tells them
  // apart. The view may point into `type`, which lives until the return.
  const std::u16string_view type_value = type ? TrimHtmlSpace(type->value) : u"";
  // Must come before the test for an empty value: runat=" Server " without "type" gives the page's
  // ASP language, while the same tag with type="" goes on to JavaScript.
  if (runat && SameIgnoringAsciiCase(TrimHtmlSpace(runat->value), u"server") && !type) {
    return ServerLanguage(document);
  }
  if (type_value.empty()) return u"JavaScript";
  if (SameIgnoringAsciiCase(type_value, u"text/vbscript")) return u"VBScript";
  // The whole value has to match: "Text/JavaScript" is found, but "text/javascript; charset=utf-8"
  // is not and ends as unknown.
  for (const std::u16string_view javascript : kJavaScriptTypes) {
    if (SameIgnoringAsciiCase(type_value, javascript)) return u"JavaScript";
  }
  return u"";  // a data block or an unknown language
}

std::u16string TagTextFromPage(const Document& document, const Element& element, bool as_written) {
  switch (element.kind) {
    case ElementKind::kAsp:
      return u"_ASP language=\"" + ServerLanguage(document) + u"\"";
    case ElementKind::kPhp:
      return u"_PHP";
    case ElementKind::kTitle:
      return std::u16string(document.Slice(element.tag));
    case ElementKind::kScript:
      break;
  }
  // Tested before the tag is sliced, so a file language wins over both the tag's own text and
  // `as_written`.
  if (!document.file_language().empty()) {
    return u"SCRIPT language=\"" + std::u16string(document.file_language()) + u"\"";
  }
  std::u16string tag(document.Slice(element.tag));
  // An empty language="" counts as present, so no second attribute is added.
  if (as_written || FindAttribute(document, element, u"language").has_value()) return tag;
  const std::u16string language = ScriptLanguage(document, element);
  if (language.empty()) return tag;
  // Appended at the very end of the slice: `SCRIPT defer` becomes `SCRIPT defer
  // language="JavaScript"`.
  return tag + u" language=\"" + language + u"\"";
}

}  // namespace

// The result has exactly element.content.size() units, which the HookText functions rely on when
// they set size_ from the element.
void HookContentInto(const Document& document, const Element& element, std::u16string* content) {
  content->assign(document.Slice(element.content));
  if (BlanksServerCode(element)) {
    const TextRange within = element.content;
    const std::vector<PageRange>& ranges = document.parts().server_ranges;
    // The ranges are sorted and do not overlap: the first that ends after the content begins.
    auto server = std::upper_bound(ranges.begin(), ranges.end(), within.begin,
                                   [](std::size_t p, const PageRange& r) { return p < r.end; });
    // Ranges may stick out at either end and are clipped. With content 100 to 200, a range 90 to
    // 110 blanks units 0 to 9, a range 195 to 220 blanks units 95 to 99, and one that begins at
    // 200 ends the loop.
    for (; server != ranges.end() && server->begin < within.end; ++server) {
      const std::size_t begin = std::max<std::size_t>(server->begin, within.begin);
      const std::size_t end = std::min<std::size_t>(server->end, within.end);
      for (std::size_t p = begin; p < end; ++p) {
        char16_t& unit = (*content)[p - within.begin];
        // A NUL inside server code turns into a space here, before the loop below could make it
        // U+FFFD.
        if (unit != '\r' && unit != '\n') unit = ' ';
      }
    }
  }
  // Every unit stored, a NUL as U+FFFD: a loop without a branch, which compiles to vector code.
  for (char16_t& unit : *content) unit = unit == u'\0' ? u'\uFFFD' : unit;
}

std::u16string HookContent(const Document& document, const Element& element) {
  std::u16string content;
  HookContentInto(document, element, &content);
  return content;
}

namespace {

// True when the hooks get the content as the document's text has it: nothing to blank out and
// no NUL.
bool Unchanged(const Document& document, const Element& element) {
  // For ASP and PHP blocks the first test is false at once, so only a NUL can force a copy.
  const bool blanked = BlanksServerCode(element) && document.HasServerCodeIn(element.content);
  return !blanked && !document.HasNulIn(element.content);
}

// True when the content runs to the end of the text, where the text's own NUL follows.
bool RunsToTheEnd(const Document& document, const Element& element) {
  // A hook reading up to the NUL would otherwise run on into the markup after the element.
  return element.content.end >= document.text().size();
}

}  // namespace

HookText HookContentText(const Document& document, const Element& element) {
  HookText hook_text;
  hook_text.size_ = element.content.size();
  if (Unchanged(document, element) && RunsToTheEnd(document, element)) {
    hook_text.borrowed_ = document.Slice(element.content).data();
  } else {
    // borrowed_ stays null here; c_str() asks copy_ at each call, so the pointer is right even
    // after the HookText is moved.
    hook_text.copy_ = HookContent(document, element);
  }
  return hook_text;
}

// `buffer` is left untouched when the page's text serves, so callers must read through the
// HookText and not the buffer.
HookText HookContentText(const Document& document, const Element& element, std::u16string* buffer) {
  HookText hook_text;
  hook_text.size_ = element.content.size();
  if (Unchanged(document, element) && RunsToTheEnd(document, element)) {
    hook_text.borrowed_ = document.Slice(element.content).data();
  } else {
    HookContentInto(document, element, buffer);
    // Taken only after the buffer is filled, because filling may reallocate it.
    hook_text.borrowed_ = buffer->c_str();
  }
  return hook_text;
}

HookText HookContentInPlace(Document& document, const Element& element, std::u16string* buffer) {
  HookText hook_text;
  hook_text.size_ = element.content.size();
  if (Unchanged(document, element)) {
    if (!RunsToTheEnd(document, element)) {
      // Content 100 to 200 in a text of 500 units asks for a mark at unit 200. No mark may be
      // granted, and the copy below then takes over.
      std::optional<Document::EndMark> end = document.MarkEndAt(element.content.end);
      // The HookText takes over the mark, which ties the mark's life to that of the pointer handed
      // out.
      if (end) hook_text.end_.emplace(std::move(*end));
    }
    if (RunsToTheEnd(document, element) || hook_text.end_) {
      hook_text.borrowed_ = document.Slice(element.content).data();
      return hook_text;
    }
  }
  HookContentInto(document, element, buffer);
  hook_text.borrowed_ = buffer->c_str();
  return hook_text;
}

std::u16string PresentedTagText(const Document& document, const Element& element, bool as_written) {
  // A NUL from the page would end the hook's text early; as in the content, it becomes U+FFFD.
  std::u16string tag = TagTextFromPage(document, element, as_written);
  // Runs over the finished text, so NULs in an added ASP or file language are replaced too.
  std::replace(tag.begin(), tag.end(), u'\0', u'\uFFFD');
  return tag;
}

// The views refer to string literals, so they stay valid for the whole run.
std::string_view PresentedTagName(ElementKind kind) {
  switch (kind) {
    case ElementKind::kScript:
      return "SCRIPT";
    case ElementKind::kTitle:
      return "TITLE";
    case ElementKind::kAsp:
      return "_ASP";
    case ElementKind::kPhp:
      return "_PHP";
  }
  return "";
}

}  // namespace kpx::host
