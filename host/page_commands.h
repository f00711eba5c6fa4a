// The page commands of kpxhost (outline, check, doctype, meta): the editor's side of the hook
// calls, run on real files with the plug-ins that the editor loads.
//
// Each command is a function from its options, the loaded plug-ins and its pages to output on
// `out` and error lines on `err`, and returns its exit status; the command line (page_cli.h) only
// parses options, loads the plug-ins and calls it. Pages come from page_source.h (files,
// folders with -r, lists, standard input). outline, check and doctype run the hooks of each page
// into result records (page_run.h) and render them (page_render.h) as each page is done.
// doctype --set and meta rewrite one range of a page; the rest of the file stays byte for byte,
// and the file is replaced through a temporary file (page_file.h).
//
// Exit statuses: 0 success (for check: no problem), 1 check found problems, 2 an error (an
// unreadable file, a page without the declaration or META tag asked for, a text that the 8-bit
// code page cannot hold, a plug-in that could not be loaded, no check hook for check, output
// that could not be written), 64 options that do not fit together; each error is one line on
// `err`.
#ifndef KPX_HOST_PAGE_COMMANDS_H_
#define KPX_HOST_PAGE_COMMANDS_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "host/command_report.h"
#include "host/page_render.h"
#include "host/page_source.h"
#include "host/plugin_host.h"

namespace kpx::host {

// The options of all page commands; each command uses its share.
struct PageOptions {
  PageSelection pages;
  std::string plugins;  // the plug-in folder, for messages; empty: beside the executable
  OutputFormat format = OutputFormat::kText;
  ColumnUnit column_unit = ColumnUnit::kChar;
  bool verbose = false;
  bool as_written = false;
  std::vector<std::string> sets;  // doctype --set FIELD=VALUE
  bool write = false;
  std::string edit;  // meta --edit ATTR=VALUE
  std::string index = "1";
};

// The streams of a command: standard input (for "-" and --files-from -), output, errors.
struct PageStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

int RunOutline(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams);
int RunCheck(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams);
int RunDoctype(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams);
// meta with --edit rewrites a tag; without it, it lists the META tags of each page with their
// ranges (ListMetas).
int RunMeta(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams);
int ListMetas(const PageOptions& options, const PluginSet& plugins, const PageStreams& streams);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_COMMANDS_H_
