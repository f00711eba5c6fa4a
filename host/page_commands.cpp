#include "host/page_commands.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "host/page_rewrite.h"
#include "host/page_run.h"

namespace kpx::host {
namespace {

// Options that cannot go together: one usage line each, and the status becomes 64.
void CheckOptions(const PageOptions& options, PageCommand command, CommandReport& report) {
  const auto& files = options.pages.files;
  const auto stdin_names =
      std::count(files.begin(), files.end(), "-") + (options.pages.files_from == "-" ? 1 : 0);
  if (stdin_names > 1) report.Usage("standard input (\"-\") can be read only once");
  if (files.empty() && options.pages.files_from.empty()) {
    report.Usage("no FILE given (name pages, folders with -r, or --files-from)");
  }
  if (options.format == OutputFormat::kSarif && options.column_unit == ColumnUnit::kByte) {
    report.Usage(
        "SARIF counts columns in characters or UTF-16 units: --column-unit=byte "
        "cannot be used with --format=sarif");
  }
  const bool placed_only =
      options.format == OutputFormat::kSarif || options.format == OutputFormat::kGithub;
  if ((command == PageCommand::kDoctype || command == PageCommand::kMeta) && placed_only) {
    report.Usage(std::string(command == PageCommand::kMeta ? "meta" : "doctype") +
                 " writes text, json or jsonl, not --format=" +
                 std::string(OutputFormatName(options.format)));
  }
}

RenderOptions RenderOptionsOf(const PageOptions& options) {
  RenderOptions render;
  render.unit = options.column_unit;
  std::error_code ec;
  render.base_folder = std::filesystem::current_path(ec).string();
  render.tool_version = KPX_VERSION;
  return render;
}

std::string PlaceText(const PageResult& result, std::optional<std::size_t> at, ColumnUnit unit) {
  if (!at) return result.name;
  const LineColumn place = result.document.LineColumnOf(*at, unit);
  return result.name + ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
}

// Reads every page in order, runs the hooks over it and hands the result to the renderer; the
// renderer's text is written as each page is done (an outline in the text format in pieces
// while the hooks run), and its last part after the last page.
void RenderPages(const PageOptions& options, const PluginSet& plugins, PageCommand command,
                 const RunOptions& run, const PageStreams& streams, CommandReport& report) {
  const std::vector<PageInput> inputs = ListPages(options.pages, streams.in, report);
  const std::unique_ptr<PageRenderer> renderer =
      MakeRenderer(command, options.format, RenderOptionsOf(options));
  const TextWriter write = [&](std::string_view text) { return report.Output(streams.out, text); };
  for (const PageInput& input : inputs) {
    std::string error;
    std::optional<PageFile> page = ReadPageInput(input, streams.in, KeepBytes::kNo, &error);
    if (!page) {
      report.Error(input.name, "cannot read the file: " + error);
      continue;
    }
    report.Note(input.name, "read as " + std::string(EncodingName(page->document.encoding())));
    // A format that writes an outline line by line gets it as the hooks report it.
    const std::unique_ptr<OutlineStream> stream =
        run.outline ? renderer->StreamOutline(write) : nullptr;
    RunOptions page_run = run;
    page_run.outline_sink = stream.get();
    const PageResult result = RunPage(plugins, std::move(page->document), input.name, page_run);
    for (const PageError& page_error : result.errors) {
      report.Error(PlaceText(result, page_error.at, options.column_unit), page_error.message);
    }
    if (!result.problems.empty()) report.Problems();
    if (!(stream ? stream->Finish(result) : write(renderer->Page(result)))) return;
  }
  report.Output(streams.out, renderer->Finish());
}

bool HasCheckHook(const PluginSet& plugins) {
  for (const auto& plugin : plugins.plugins) {
    for (const RecordedRegistration& r : plugin->registrations()) {
      if (r.entry == HostEntry::kRegisterInclusion && SameTagName(r.kind, "check")) return true;
    }
  }
  return false;
}

// What outline and check run: the tree or check hooks, over SCRIPT tags as the options say.
RunOptions HookOptions(const PageOptions& options, PageCommand command) {
  RunOptions run;
  run.as_written = options.as_written;
  run.outline = command == PageCommand::kOutline;
  run.check = command == PageCommand::kCheck;
  return run;
}

// The rest of a command that renders what the hooks give for every page, once its own options
// are checked: nothing more when they did not fit, else the plug-ins that failed to load, then
// the pages. check without a check hook stops there, since every page would pass unchecked.
int RenderCommand(const PageOptions& options, const PluginSet& plugins, PageCommand command,
                  const RunOptions& run, const PageStreams& streams, CommandReport& report) {
  if (report.failed()) return report.status();
  report.LoadFailures(plugins);
  if (command == PageCommand::kCheck && !HasCheckHook(plugins)) {
    const std::string folder = options.plugins.empty() ? DefaultPluginFolder() : options.plugins;
    report.CommandError("no loaded plug-in has a check hook (plug-in folder: " + folder + ")");
    return report.status();
  }
  RenderPages(options, plugins, command, run, streams, report);
  return report.status();
}

}  // namespace

int RunOutline(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams) {
  CommandReport report("kpxhost outline", streams.err, options.verbose);
  CheckOptions(options, PageCommand::kOutline, report);
  return RenderCommand(options, plugins, PageCommand::kOutline,
                       HookOptions(options, PageCommand::kOutline), streams, report);
}

int RunCheck(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams) {
  CommandReport report("kpxhost check", streams.err, options.verbose);
  CheckOptions(options, PageCommand::kCheck, report);
  return RenderCommand(options, plugins, PageCommand::kCheck,
                       HookOptions(options, PageCommand::kCheck), streams, report);
}

int RunDoctype(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams) {
  CommandReport report("kpxhost doctype", streams.err, options.verbose);
  CheckOptions(options, PageCommand::kDoctype, report);
  // The edits, checked before any file is read.
  const std::vector<DoctypeEdit> edits = ParseDoctypeEdits(options.sets, report);
  if (options.write && options.sets.empty()) {
    report.Usage("--write needs at least one --set FIELD=VALUE");
  }
  if (report.failed()) return report.status();
  report.LoadFailures(plugins);
  const RecordedRegistration* hooks = FindDoctypeHooks(plugins);
  if (!hooks) report.CommandError("no loaded plug-in parses and assembles !DOCTYPE");
  if (report.failed()) return report.status();
  if (!edits.empty()) {
    RewriteDoctypes(options, *hooks, edits, streams, report);
    return report.status();
  }
  RunOptions run;
  run.doctype = true;
  RenderPages(options, plugins, PageCommand::kDoctype, run, streams, report);
  return report.status();
}

int ListMetas(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams) {
  CommandReport report("kpxhost meta", streams.err, options.verbose);
  CheckOptions(options, PageCommand::kMeta, report);
  if (options.write) report.Usage("--write needs --edit ATTR=VALUE");
  RunOptions run;
  run.metas = true;
  return RenderCommand(options, plugins, PageCommand::kMeta, run, streams, report);
}

}  // namespace kpx::host
