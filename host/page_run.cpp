#include "host/page_run.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "common/platform.h"
#include "common/string_list.h"
#include "common/tag.h"
#include "host/encoding.h"
#include "host/hook_input.h"

namespace kpx::host {
namespace {

std::string AnsiToUtf8(std::string_view text) { return Utf16ToUtf8(platform::AnsiToUnicode(text)); }

// The inclusion hooks of every loaded plug-in that serve a tag, in load order.
std::vector<const RecordedRegistration*> Inclusions(const PluginSet& plugins, std::string_view kind,
                                                    std::string_view tag) {
  std::vector<const RecordedRegistration*> found;
  for (const auto& plugin : plugins.plugins) {
    if (const RecordedRegistration* r = plugin->FindInclusion(kind, tag)) found.push_back(r);
  }
  return found;
}

// The text position of a hook's 16-bit index into an element's content.
std::size_t ContentPosition(const Element& element, int64_t index) {
  const int64_t clamped =
      std::clamp<int64_t>(index, 0, static_cast<int64_t>(element.content.size()));
  return element.content.begin + static_cast<std::size_t>(clamped);
}

// The range of a hook's [start, end) in an element's content; an end before the start is the
// start.
TextRange ContentRange(const Element& element, int64_t start, int64_t end) {
  const std::size_t begin = ContentPosition(element, start);
  return {begin, std::max(begin, ContentPosition(element, end))};
}

bool IsScriptBlock(ElementKind kind) { return kind != ElementKind::kTitle; }

constexpr std::size_t kElementKinds = 4;
std::size_t KindIndex(ElementKind kind) { return static_cast<std::size_t>(kind); }

// The hooks of the page's run, found once per page for each kind of element: "tree" or "check".
using HooksByKind = std::array<std::vector<const RecordedRegistration*>, kElementKinds>;
HooksByKind FindHooks(const PluginSet& plugins, std::string_view hook_kind) {
  HooksByKind hooks;
  for (const ElementKind kind :
       {ElementKind::kScript, ElementKind::kTitle, ElementKind::kAsp, ElementKind::kPhp}) {
    hooks[KindIndex(kind)] = Inclusions(plugins, hook_kind, PresentedTagName(kind));
  }
  return hooks;
}

// The tag text that the hooks are handed, in the code page, and the language that its
// "language" attribute names, in UTF-8.
struct HookTag {
  std::u16string_view written;  // the start tag in the page that it was made from
  std::string ansi;
  std::string language;
};

// What a page's hook calls share: the hooks of each kind of element, the last tag text of each
// kind and the buffer that holds a copy of the content. The blocks of a kind mostly have the
// same tag text (every ASP block has the page's, every PHP block "_PHP", SCRIPT elements of a
// page mostly one or two), so a tag is converted and read once for each run of equal texts, and
// the content buffer keeps its capacity from block to block instead of being allocated for each.
class PageCalls {
 public:
  PageCalls(const PluginSet& plugins, Document& document, const RunOptions& options)
      : document_(document), as_written_(options.as_written) {
    if (options.outline) tree_ = FindHooks(plugins, "tree");
    if (options.check) check_ = FindHooks(plugins, "check");
  }

  const std::vector<const RecordedRegistration*>& TreeHooks(ElementKind kind) const {
    return tree_[KindIndex(kind)];
  }
  const std::vector<const RecordedRegistration*>& CheckHooks(ElementKind kind) const {
    return check_[KindIndex(kind)];
  }

  const HookTag& Tag(const Element& element) {
    std::optional<HookTag>& last = tags_[KindIndex(element.kind)];
    // The tag text of an ASP or PHP block depends on the page alone.
    const bool per_page = element.kind == ElementKind::kAsp || element.kind == ElementKind::kPhp;
    if (last && per_page) return *last;
    // Otherwise it follows from the start tag as written (its attributes are read from it) and
    // the page (or the language of a whole script file, which is the page's too).
    const std::u16string_view written = document_.Slice(element.tag);
    if (last && written == last->written) return *last;
    HookTag& tag = last.emplace();
    tag.written = written;
    tag.ansi = platform::UnicodeToAnsi(PresentedTagText(document_, element, as_written_));
    TTag parsed;
    parsed.SetText(tag.ansi);
    tag.language = AnsiToUtf8(parsed.GetAttribute("language"));
    return tag;
  }

  // An item's language in UTF-8 (empty for none). The items of a block mostly name one
  // language, converted once for each run of equal names.
  const std::string& ItemLanguage(const char* ansi) {
    const std::string_view name = ansi ? std::string_view(ansi) : std::string_view();
    if (name != item_language_ansi_) {
      item_language_ansi_ = name;
      item_language_ = AnsiToUtf8(name);
    }
    return item_language_;
  }

  HookText Content(const Element& element) {
    return HookContentInPlace(document_, element, &content_);
  }
  HookText CopiedContent(const Element& element) {
    return HookContentText(document_, element, &content_);
  }

  // The item that the tree hooks' items are converted into, one for the page, so that a sink
  // that only reads it keeps its buffers from block to block.
  OutlineItem& Item() { return item_; }

 private:
  Document& document_;  // its text takes a NUL mark while a hook reads a block
  bool as_written_;
  HooksByKind tree_;
  HooksByKind check_;
  std::array<std::optional<HookTag>, kElementKinds> tags_;  // the last of each kind of element
  std::u16string content_;
  std::string item_language_ansi_;
  std::string item_language_;
  OutlineItem item_;
};

// A hook's label in UTF-8, written into `out`. Labels are mostly ASCII: measured and checked in
// one pass, then narrowed unit by unit into the buffer that `out` has already; any other goes
// through the full conversion.
void LabelToUtf8(const char16_t* label, std::string* out) {
  out->clear();
  if (label == nullptr) return;
  char16_t any = 0;  // every unit or'ed: 0x80 and up when one is beyond ASCII
  std::size_t size = 0;
  for (; label[size] != u'\0'; ++size) any |= label[size];
  if (any >= 0x80) {
    *out = Utf16ToUtf8(std::u16string_view(label, size));
    return;
  }
  out->resize(size);
  std::copy(label, label + size, out->begin());
}

// Keeps the outline in the page's records.
class KeepBlocks : public OutlineSink {
 public:
  explicit KeepBlocks(PageResult* result) : result_(result) {}
  void OnBlock(const PageResult&, Block&& block) override {
    result_->blocks.push_back(std::move(block));
  }
  void OnItem(const PageResult&, OutlineItem&& item) override {
    result_->blocks.back().items.push_back(std::move(item));
  }

 private:
  PageResult* result_;
};

void OutlineElement(PageCalls& calls, const Element& element, OutlineSink& sink,
                    const PageResult& result) {
  const auto& hooks = calls.TreeHooks(element.kind);
  if (!IsScriptBlock(element.kind) && hooks.empty()) return;
  const HookTag& tag = calls.Tag(element);
  const HookText content = calls.Content(element);
  Block block;
  block.kind = element.kind;
  block.tag_name = std::string(PresentedTagName(element.kind));
  block.language = element.kind == ElementKind::kPhp ? "PHP" : tag.language;
  block.start = element.start;
  block.content = element.content;
  sink.OnBlock(result, std::move(block));
  // Each item is converted as the hook reports it, so that the hook's own form of the labels is
  // never held beside the page's.
  OutlineItem& item = calls.Item();
  const auto each = [&](const TreeItemView& reported) {
    LabelToUtf8(reported.label, &item.label);
    item.language = calls.ItemLanguage(reported.language);
    item.range = ContentRange(element, reported.start, reported.end);
    item.hook_start = reported.start;
    item.hook_end = reported.end;
    sink.OnItem(result, std::move(item));
    return true;
  };
  for (const RecordedRegistration* hook : hooks) {
    CallTreeHookEach(hook->tree_hook(), tag.ansi.c_str(), content.c_str(), each);
  }
}

void CheckElement(PageCalls& calls, const Element& element, PageResult* result) {
  const std::string_view name = PresentedTagName(element.kind);
  const auto& hooks = calls.CheckHooks(element.kind);
  if (hooks.empty()) return;
  const HookTag& tag = calls.Tag(element);
  // A copy: the rules below read the page's text where the problems begin, which may be where
  // the content ends.
  const HookText content = calls.CopiedContent(element);
  const std::u16string& text = result->document.text();
  for (const RecordedRegistration* hook : hooks) {
    for (const CheckItemRecord& item :
         CallCheckHook(hook->check_hook(), tag.ansi.c_str(), content.c_str())) {
      Problem problem;
      problem.range = ContentRange(element, item.start, item.end);
      const std::size_t at = problem.range.begin;
      problem.rule = RuleId(name, at < text.size() ? text[at] : u'\0');
      problem.severity = Severity::kWarning;
      problem.message = AnsiToUtf8(item.message.value_or(""));
      problem.kind = item.kind;
      result->problems.push_back(std::move(problem));
    }
  }
}

void ReadDoctype(const PluginSet& plugins, PageResult* result) {
  const Document& document = result->document;
  const std::optional<TagSpan>& doctype = document.doctype();
  const RecordedRegistration* hooks = FindDoctypeHooks(plugins);
  if (!hooks) {
    result->errors.push_back({std::nullopt, "no loaded plug-in parses and assembles !DOCTYPE"});
    return;
  }
  if (!doctype) {
    result->errors.push_back({std::nullopt, "no DOCTYPE declaration"});
    return;
  }
  // Shown only, never written back: a character outside the code page may stand as "?".
  const std::string ansi = platform::UnicodeToAnsi(document.Slice(doctype->text));
  const ParseResult parsed = CallParseHook(hooks->parse_hook, ansi.c_str());
  if (parsed.error) {
    result->errors.push_back({doctype->start, "the parse hook failed: " + *parsed.error});
    return;
  }
  TStringList fields;
  fields.FromText(parsed.fields);
  DoctypeFields record;
  record.start = doctype->start;
  record.range = doctype->text;
  for (std::size_t i = 0; i < kDoctypeFieldNames.size(); ++i) {
    record.values[i] = AnsiToUtf8(fields.ValueOf(kDoctypeFieldNames[i]));
  }
  result->doctype = std::move(record);
}

}  // namespace

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      return "note";
  }
  return "";
}

SourceRange Place(const Document& document, TextRange range, ColumnUnit unit) {
  return {document.LineColumnOf(range.begin, unit), document.LineColumnOf(range.end, unit)};
}

std::string RuleId(std::string_view tag_name, char16_t character) {
  std::string rule;
  for (const char c : tag_name) {
    if (c != '_') rule.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
  }
  if (character == '<') return rule + "-lt";
  if (character == '>') return rule + "-gt";
  return rule + "-char";
}

const RecordedRegistration* FindDoctypeHooks(const PluginSet& plugins) {
  for (const auto& plugin : plugins.plugins) {
    if (const RecordedRegistration* hooks = plugin->FindParseAssemble("!DOCTYPE")) return hooks;
  }
  return nullptr;
}

PageResult RunPage(const PluginSet& plugins, Document document, std::string name,
                   const RunOptions& options) {
  PageResult result{std::move(name), std::move(document), {}, {}, {}, {}, {}};
  // At most one block per element: reserved once, the vector of blocks is never copied to a
  // bigger one while the page's other records are held.
  KeepBlocks keep(&result);
  OutlineSink& sink = options.outline_sink ? *options.outline_sink : keep;
  if (options.outline && !options.outline_sink) {
    result.blocks.reserve(result.document.elements().size());
  }
  PageCalls calls(plugins, result.document, options);
  for (const Element& element : result.document.elements()) {
    if (options.outline) OutlineElement(calls, element, sink, result);
    if (options.check) CheckElement(calls, element, &result);
  }
  if (options.doctype) ReadDoctype(plugins, &result);
  if (options.metas) {
    for (const TagSpan& meta : result.document.metas()) {
      result.metas.push_back(
          {meta.start, meta.text, Utf16ToUtf8(result.document.Slice(meta.text))});
    }
  }
  return result;
}

PageResult RunPageText(const PluginSet& plugins, std::u16string text, std::string name,
                       const RunOptions& options) {
  const SourceKind kind = SourceKindOf(name);
  return RunPage(plugins, Document::FromText(std::move(text), kind), std::move(name), options);
}

}  // namespace kpx::host
