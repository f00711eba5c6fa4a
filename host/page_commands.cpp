#include "host/page_commands.h"

#include <optional>
#include <string>
#include <utility>

#include "host/page_rewrite.h"
#include "host/page_run.h"
#include "host/page_source.h"

namespace kpx::host {
namespace {

// Reads every page in order, runs the hooks over it and hands the result to the renderer; the
// renderer's text is written as each page is done, and its last part after the last page.
void RenderPages(const PageOptions& options, const PluginSet& plugins, PageCommand command,
                 const RunOptions& run, std::ostream& out, CommandReport& report) {
  const std::unique_ptr<PageRenderer> renderer = MakeRenderer(command, options.format, {});
  for (const std::string& path : options.files) {
    std::string error;
    std::optional<PageFile> page = ReadPageFile(path, KeepBytes::kNo, &error);
    if (!page) {
      report.Error(path, "cannot read the file: " + error);
      continue;
    }
    report.Note(path, "read as " + std::string(EncodingName(page->document.encoding())));
    const PageResult result = RunPage(plugins, std::move(page->document), path, run);
    for (const PageError& page_error : result.errors) {
      std::string where = path;
      if (page_error.at) {
        const LineColumn at = result.document.LineColumnOf(*page_error.at);
        where += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
      }
      report.Error(where, page_error.message);
    }
    if (!result.problems.empty()) report.Problems();
    WriteText(out, renderer->Page(result));
  }
  WriteText(out, renderer->Finish());
}

}  // namespace

int RunOutline(const PageOptions& options, const PluginSet& plugins, std::ostream& out,
               std::ostream& err) {
  CommandReport report(err, options.verbose);
  report.LoadFailures(plugins);
  RunOptions run;
  run.outline = true;
  run.as_written = options.as_written;
  RenderPages(options, plugins, PageCommand::kOutline, run, out, report);
  return report.status();
}

int RunCheck(const PageOptions& options, const PluginSet& plugins, std::ostream& out,
             std::ostream& err) {
  CommandReport report(err, options.verbose);
  report.LoadFailures(plugins);
  RunOptions run;
  run.check = true;
  run.as_written = options.as_written;
  RenderPages(options, plugins, PageCommand::kCheck, run, out, report);
  return report.status();
}

int RunDoctype(const PageOptions& options, const PluginSet& plugins, std::ostream& out,
               std::ostream& err) {
  CommandReport report(err, options.verbose);
  report.LoadFailures(plugins);
  // The edits and the hooks, checked before any file is read.
  const std::vector<DoctypeEdit> edits = ParseDoctypeEdits(options.sets, report);
  if (options.write && options.sets.empty()) {
    report.Error("kpxhost doctype", "--write needs at least one --set FIELD=VALUE");
  }
  const RecordedRegistration* hooks = FindDoctypeHooks(plugins);
  if (!hooks) report.Error("kpxhost doctype", "no loaded plug-in parses and assembles !DOCTYPE");
  if (report.failed()) return report.status();
  if (!edits.empty()) {
    RewriteDoctypes(options, *hooks, edits, out, report);
    return report.status();
  }
  RunOptions run;
  run.doctype = true;
  RenderPages(options, plugins, PageCommand::kDoctype, run, out, report);
  return report.status();
}

}  // namespace kpx::host
