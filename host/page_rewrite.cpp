#include "host/page_rewrite.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "common/platform.h"
#include "common/string_list.h"
#include "host/encoding.h"
#include "host/page_file.h"
#include "host/page_results.h"
#include "host/page_source.h"

namespace kpx::host {
namespace {

// The 8-bit form of a text, or nullopt when the code page cannot hold it unchanged.
std::optional<std::string> ExactAnsi(std::u16string_view text) {
  std::string ansi = platform::UnicodeToAnsi(text);
  if (platform::AnsiToUnicode(ansi) != text) return std::nullopt;
  return ansi;
}

std::string Where(const PageFile& page, std::size_t position) {
  const LineColumn at = page.document.LineColumnOf(position);
  return page.path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

// The pages to rewrite; standard input can be printed rewritten but not written back.
std::vector<PageInput> PagesToRewrite(const PageOptions& options, const PageStreams& streams,
                                      CommandReport& report) {
  std::vector<PageInput> inputs = ListPages(options.pages, streams.in, report);
  if (options.write && std::any_of(inputs.begin(), inputs.end(),
                                   [](const PageInput& input) { return input.standard_input; })) {
    report.Usage("--write cannot rewrite standard input");
    inputs.clear();
  }
  return inputs;
}

std::optional<PageFile> ReadForRewrite(const PageInput& input, std::istream& in,
                                       CommandReport& report) {
  std::string error;
  std::optional<PageFile> page = ReadPageInput(input, in, KeepBytes::kYes, &error);
  if (!page) {
    report.Error(input.name, "cannot read the file: " + error);
    return std::nullopt;
  }
  report.Note(input.name, "read as " + std::string(EncodingName(page->document.encoding())));
  return page;
}

// Replaces the text range of a page by `replacement` (8-bit text from a hook) and prints the
// page, or writes it back with --write. Every byte outside the range stays as it was.
void Rewrite(const PageOptions& options, const PageFile& page, TextRange range,
             std::string_view replacement, std::ostream& out, CommandReport& report) {
  const std::u16string text = platform::AnsiToUnicode(replacement);
  const std::optional<std::string> encoded = Encode(text, page.document.encoding());
  if (!encoded) {
    report.Error(Where(page, range.begin), "the new text cannot be written in " +
                                               std::string(EncodingName(page.document.encoding())) +
                                               "; the file is unchanged");
    return;
  }
  const std::size_t begin = page.document.ByteOffset(range.begin);
  const std::size_t end = page.document.ByteOffset(range.end);
  const std::string bytes = page.bytes.substr(0, begin) + *encoded + page.bytes.substr(end);
  if (!options.write) {
    report.Output(out, bytes);
    return;
  }
  std::string error;
  if (!ReplaceFileContents(page.path, bytes, &error)) {
    report.Error(page.path, error + "; the file is unchanged");
    return;
  }
  report.Note(page.path, "rewritten");
}

// The 8-bit form of a text that a hook is to rewrite; an error when the code page cannot hold
// it, since writing the hook's answer back would damage it.
std::optional<std::string> AnsiForRewrite(const PageFile& page, const TagSpan& span,
                                          std::string_view what, CommandReport& report) {
  const std::u16string_view text = page.document.Slice(span.text);
  if (text.find(u'\0') != std::u16string_view::npos) {
    // The hook would read only up to the NUL, and the rest of the text would be lost.
    report.Error(Where(page, span.start),
                 std::string(what) + " holds a NUL character; the file is unchanged");
    return std::nullopt;
  }
  std::optional<std::string> ansi = ExactAnsi(text);
  if (!ansi) {
    report.Error(Where(page, span.start),
                 std::string(what) +
                     " holds characters that Windows-1252 cannot represent; the plug-ins cannot "
                     "rewrite it without damage, so the file is unchanged");
  }
  return ansi;
}

// Splits "NAME=VALUE"; nullopt when there is no "=" or no name.
std::optional<std::pair<std::string, std::string>> SplitAssignment(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return std::nullopt;
  return std::make_pair(text.substr(0, equals), text.substr(equals + 1));
}

void RewriteDoctype(const PageOptions& options, const RecordedRegistration& hooks,
                    const std::vector<DoctypeEdit>& edits, const PageFile& page, std::ostream& out,
                    CommandReport& report) {
  const std::optional<TagSpan>& doctype = page.document.doctype();
  if (!doctype) {
    report.Error(page.path, "no DOCTYPE declaration");
    return;
  }
  const std::optional<std::string> ansi =
      AnsiForRewrite(page, *doctype, "the DOCTYPE declaration", report);
  if (!ansi) return;
  const ParseResult parsed = CallParseHook(hooks.parse_hook, ansi->c_str());
  if (parsed.error) {
    report.Error(Where(page, doctype->start), "the parse hook failed: " + *parsed.error);
    return;
  }
  TStringList fields;
  fields.FromText(parsed.fields);
  for (const DoctypeEdit& edit : edits) fields.SetValueOf(edit.field, edit.value);
  // The tag name as the page spells it; the parse hook does not keep it.
  const std::string tag_name = ansi->substr(0, ansi->find_first_of(" \t\r\n\f"));
  const AssembleResult assembled =
      CallAssembleHook(hooks.assemble_hook, tag_name.c_str(), fields.ToText().c_str());
  if (assembled.error || assembled.text.empty()) {
    report.Error(Where(page, doctype->start),
                 "the assemble hook gave no declaration" +
                     (assembled.error ? ": " + *assembled.error : std::string()) +
                     "; the file is unchanged");
    return;
  }
  Rewrite(options, page, doctype->text, assembled.text, out, report);
}

}  // namespace

std::vector<DoctypeEdit> ParseDoctypeEdits(const std::vector<std::string>& sets,
                                           CommandReport& report) {
  std::vector<DoctypeEdit> edits;
  for (const std::string& set : sets) {
    auto assignment = SplitAssignment(set);
    const bool known =
        assignment &&
        std::any_of(kDoctypeFieldNames.begin(), kDoctypeFieldNames.end(),
                    [&](std::string_view field) { return SameTagName(field, assignment->first); });
    if (!known) {
      report.Usage("--set takes FIELD=VALUE with FIELD one of type, scope, dtd, uri: '" + set +
                   "'");
      continue;
    }
    const std::u16string value = ArgumentToUtf16(assignment->second);
    // A quote, ">" or line break would end the literal, the declaration or the field line.
    if (value.find_first_of(u"\">\r\n") != std::u16string::npos) {
      report.Usage("a DOCTYPE field cannot hold '\"', '>' or a line break: '" + set + "'");
      continue;
    }
    const std::optional<std::string> ansi = ExactAnsi(value);
    if (!ansi) {
      report.CommandError("the value holds characters that Windows-1252 cannot represent: '" + set +
                          "'");
      continue;
    }
    edits.push_back({assignment->first, *ansi});
  }
  return edits;
}

void RewriteDoctypes(const PageOptions& options, const RecordedRegistration& hooks,
                     const std::vector<DoctypeEdit>& edits, const PageStreams& streams,
                     CommandReport& report) {
  for (const PageInput& input : PagesToRewrite(options, streams, report)) {
    if (const std::optional<PageFile> page = ReadForRewrite(input, streams.in, report)) {
      RewriteDoctype(options, hooks, edits, *page, streams.out, report);
    }
  }
}

namespace {

// The META edit of the command line, checked: the attribute, its value in the code page, the
// index of the tag and the hook that handles the attribute.
struct MetaEdit {
  std::string attribute;
  std::string value;
  std::size_t index = 0;
  const RecordedRegistration* hook = nullptr;
};

std::optional<MetaEdit> ParseMetaEdit(const PageOptions& options, const PluginSet& plugins,
                                      CommandReport& report) {
  MetaEdit edit;
  const auto assignment = SplitAssignment(options.edit);
  if (!assignment) report.Usage("--edit takes ATTR=VALUE: '" + options.edit + "'");
  int index = 0;
  const auto [end, error] =
      std::from_chars(options.index.data(), options.index.data() + options.index.size(), index);
  if (error != std::errc() || end != options.index.data() + options.index.size() || index < 1) {
    report.Usage("--index takes a number from 1 on: '" + options.index + "'");
  }
  edit.index = static_cast<std::size_t>(std::max(index, 1));
  if (assignment) {
    edit.attribute = assignment->first;
    const std::optional<std::string> value = ExactAnsi(ArgumentToUtf16(assignment->second));
    if (!value) {
      report.Error(
          "kpxhost meta",
          "the value holds characters that Windows-1252 cannot represent: '" + options.edit + "'");
    }
    edit.value = value.value_or("");
    for (const auto& plugin : plugins.plugins) {
      if (!edit.hook) edit.hook = plugin->FindValidate("META", edit.attribute);
    }
    if (!edit.hook) {
      report.CommandError("no loaded plug-in handles the META attribute '" + edit.attribute + "'");
    }
  }
  if (report.failed()) return std::nullopt;
  return edit;
}

void RewriteMeta(const PageOptions& options, const MetaEdit& edit, const PageFile& page,
                 std::ostream& out, CommandReport& report) {
  const std::vector<TagSpan>& metas = page.document.metas();
  if (edit.index > metas.size()) {
    report.Error(page.path, "no META tag number " + std::to_string(edit.index) + " (the page has " +
                                std::to_string(metas.size()) + ")");
    return;
  }
  const TagSpan& meta = metas[edit.index - 1];
  const std::optional<std::string> tag_text = AnsiForRewrite(page, meta, "the META tag", report);
  if (!tag_text) return;
  if (tag_text->size() >= KPX_HOST_BUFFER_CAPACITY) {
    report.Error(Where(page, meta.start), "the META tag is too long for the host buffer");
    return;
  }
  const ValidateResult result = CallValidateHook(edit.hook->attribute_hook, edit.attribute.c_str(),
                                                 edit.value.c_str(), *tag_text);
  if (result.error || result.tag.empty()) {
    report.Error(Where(page, meta.start),
                 "the attribute hook gave no tag" +
                     (result.error ? ": " + *result.error : std::string()) +
                     "; the file is unchanged");
    return;
  }
  Rewrite(options, page, meta.text, result.tag, out, report);
}

}  // namespace

int RunMeta(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams) {
  if (options.edit.empty()) return ListMetas(options, plugins, streams);
  CommandReport report("kpxhost meta", streams.err, options.verbose);
  if (options.pages.files.empty() && options.pages.files_from.empty()) {
    report.Usage("no FILE given (name pages, folders with -r, or --files-from)");
    return report.status();
  }
  report.LoadFailures(plugins);
  const std::optional<MetaEdit> edit = ParseMetaEdit(options, plugins, report);
  if (!edit) return report.status();
  for (const PageInput& input : PagesToRewrite(options, streams, report)) {
    if (const std::optional<PageFile> page = ReadForRewrite(input, streams.in, report)) {
      RewriteMeta(options, *edit, *page, streams.out, report);
    }
  }
  return report.status();
}

}  // namespace kpx::host
