/*
 * Puts a new DOCTYPE declaration or META tag into pages and prints or saves the result. Both kinds
 * take one path: the edit is checked before a page is opened, then each listed page is read with
 * its raw bytes, the tag's new text is made through plug-in hooks, and Rewrite splices it in. The
 * DOCTYPE half is split between two calls, as RewriteDoctypes takes the list that
 * ParseDoctypeEdits made, while RunMeta does both steps itself. Failures travel through the shared
 * CommandReport, and a page that fails does not stop the ones after it.
 */
#include "host/page_rewrite.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "common/platform.h"
#include "host/encoding.h"
#include "host/page_file.h"
#include "host/page_results.h"
#include "host/page_source.h"

namespace kpx::host {
namespace {

// Takes a position in the decoded text, not a byte offset, and gives it as "path:line:column",
// such as "a.asp:3:7".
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
    // Emptying the list drops the ordinary files named beside standard input too, so a refused
    // command changes none of them.
    inputs.clear();
  }
  return inputs;
}

std::optional<PageFile> ReadForRewrite(const PageInput& input, std::istream& in,
                                       CommandReport& report) {
  std::string error;
  // The raw bytes must be kept: Rewrite copies everything outside the tag from them instead of
  // encoding the decoded text again.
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
  // Encoding comes before any output, so a character that the page's encoding lacks leaves nothing
  // half printed or written.
  const std::optional<std::string> encoded = Encode(text, page.document.encoding());
  if (!encoded) {
    report.Error(Where(page, range.begin), "the new text cannot be written in " +
                                               std::string(EncodingName(page.document.encoding())) +
                                               "; the file is unchanged");
    return;
  }
  // The range counts units of decoded text, while the splice needs bytes. In a UTF-8 page without
  // a byte order mark, one "é" before the range makes text position 10 byte 11.
  const std::size_t begin = page.document.ByteOffset(range.begin);
  const std::size_t end = page.document.ByteOffset(range.end);
  // The new text may differ in length: with begin 10, end 25 and 20 encoded bytes, the first 10
  // bytes stay, the 20 follow, then all from byte 25 on, and the page grows by 5.
  const std::string bytes = page.bytes.substr(0, begin) + *encoded + page.bytes.substr(end);
  if (!options.write) {
    report.Output(out, bytes);
    return;
  }
  std::string error;
  // The path must name a real file here; PagesToRewrite ensures it by refusing --write with
  // standard input.
  if (!ReplaceFileContents(page.path, bytes, &error)) {
    report.Error(page.path, error + "; the file is unchanged");
    return;
  }
  report.Note(page.path, "rewritten");
}

// The end of the error line for a refused rewrite: what became of the file.
std::string_view Unchanged(RewriteRefusal refusal) {
  // The result is glued straight onto the refusal's reason, so each text brings its own
  // punctuation, and an empty one leaves the reason to stand alone.
  switch (refusal) {
    case RewriteRefusal::kTagNotInCodePage:
      return ", so the file is unchanged";
    case RewriteRefusal::kParseHookFailed:
    case RewriteRefusal::kTagTooLong:
      return "";
    default:
      return "; the file is unchanged";
  }
}

// Puts the new text of a tag into the page, or reports why there is none.
void RewriteTag(const PageOptions& options, const PageFile& page, const TagSpan& span,
                const TagRewriteResult& rewrite, std::ostream& out, CommandReport& report) {
  if (rewrite.refused()) {
    report.Error(Where(page, span.start), rewrite.reason + std::string(Unchanged(rewrite.refusal)));
    return;
  }
  // As the scanner records it, span.text starts after the "<" and stops before the ">", so both
  // brackets stay in the page and the new text must not bring its own.
  Rewrite(options, page, span.text, rewrite.text, out, report);
}

// Splits "NAME=VALUE"; nullopt when there is no "=" or no name.
std::optional<std::pair<std::string, std::string>> SplitAssignment(const std::string& text) {
  // Only the first "=" splits, so "uri=a=b" gives "uri" and "a=b". "type=" is accepted with an
  // empty value, and "=x" is refused.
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
  const TagRewriteResult rewrite =
      RewriteDoctypeText(page.document, *doctype, hooks, edits, "the DOCTYPE declaration");
  RewriteTag(options, page, *doctype, rewrite, out, report);
}

}  // namespace

// Refused sets are reported and left out while the rest are still checked, so the list can be
// shorter than `sets`; the report tells whether one was refused.
std::vector<DoctypeEdit> ParseDoctypeEdits(const std::vector<std::string>& sets,
                                           CommandReport& report) {
  std::vector<DoctypeEdit> edits;
  for (const std::string& set : sets) {
    // Without "=" or a name before it, the edit names no field.
    const auto assignment = SplitAssignment(set);
    DoctypeEdit edit;
    if (assignment) edit = {assignment->first, ArgumentToUtf16(assignment->second)};
    const TagRewriteResult value = DoctypeFieldValue(edit);
    switch (value.refusal) {
      case RewriteRefusal::kNone:
        edits.push_back(std::move(edit));
        break;
      case RewriteRefusal::kUnknownField:
        report.Usage("--set takes FIELD=VALUE with FIELD one of type, scope, dtd, uri: '" + set +
                     "'");
        break;
      case RewriteRefusal::kValueNotInCodePage:
        report.CommandError(value.reason + ": '" + set + "'");
        break;
      default:  // kFieldEndsLiteral
        report.Usage(value.reason + ": '" + set + "'");
        break;
    }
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
  // Counted from 1 as on the command line. RewriteMeta subtracts 1 from it, so the initial 0 must
  // be replaced before use.
  std::size_t index = 0;
  // Null until a plug-in is found. RewriteMeta dereferences it without a test, relying on
  // ParseMetaEdit to return nullopt when the lookup fails.
  const RecordedRegistration* hook = nullptr;
};

// Runs its checks on without stopping at the first failure, so one run can report a bad --edit and
// a bad --index together; the report decides at the end.
std::optional<MetaEdit> ParseMetaEdit(const PageOptions& options, const PluginSet& plugins,
                                      CommandReport& report) {
  MetaEdit edit;
  const auto assignment = SplitAssignment(options.edit);
  if (!assignment) report.Usage("--edit takes ATTR=VALUE: '" + options.edit + "'");
  int index = 0;
  const auto [end, error] =
      std::from_chars(options.index.data(), options.index.data() + options.index.size(), index);
  // The whole argument must be the number: "3x" parses as 3 but stops before the end, and "0",
  // "-1", "+3" and an empty text are refused as well.
  if (error != std::errc() || end != options.index.data() + options.index.size() || index < 1) {
    report.Usage("--index takes a number from 1 on: '" + options.index + "'");
  }
  // The lower bound keeps a refused negative number from turning into a huge unsigned one.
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
      // The first plug-in in list order that handles the attribute wins; later ones are not asked.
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
  // One index serves every page, so a page with too few tags gets its own error. With 2 tags,
  // index 2 passes and reads metas[1], while 3 is reported.
  if (edit.index > metas.size()) {
    report.Error(page.path, "no META tag number " + std::to_string(edit.index) + " (the page has " +
                                std::to_string(metas.size()) + ")");
    return;
  }
  const TagSpan& meta = metas[edit.index - 1];
  const TagRewriteResult rewrite =
      RewriteMetaText(page.document, meta, *edit.hook, edit.attribute, edit.value, "the META tag");
  RewriteTag(options, page, meta, rewrite, out, report);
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
  // A refused edit ends the command before pages are listed or read.
  if (!edit) return report.status();
  for (const PageInput& input : PagesToRewrite(options, streams, report)) {
    if (const std::optional<PageFile> page = ReadForRewrite(input, streams.in, report)) {
      RewriteMeta(options, *edit, *page, streams.out, report);
    }
  }
  return report.status();
}

}  // namespace kpx::host
