// The page commands of kpxhost (outline, check, doctype, meta): the editor's side of the hook
// calls, run on real files with the plug-ins that the editor loads.
//
// Each command is a function from its options, the loaded plug-ins and its pages to output on
// `out` and error lines on `err`, and returns its exit status; the command line (page_cli.h) only
// parses options, loads the plug-ins and calls it. outline, check and doctype read each page
// (page_source.h), run the hooks into result records (page_run.h) and render them
// (page_render.h). doctype --set and meta rewrite one range of a page; the rest of the file stays
// byte for byte, and the file is replaced through a temporary file (page_file.h).
//
// Exit statuses: 0 success (for check: no problem), 1 check found problems, 2 an error (an
// unreadable file, a page without the declaration or META tag asked for, a text that the 8-bit
// code page cannot hold, a plug-in that could not be loaded); each error is one line on `err`.
#ifndef KPX_HOST_PAGE_COMMANDS_H_
#define KPX_HOST_PAGE_COMMANDS_H_

#include <ostream>
#include <string>
#include <vector>

#include "host/command_report.h"
#include "host/page_render.h"
#include "host/plugin_host.h"

namespace kpx::host {

// The options of all page commands; each command uses its share.
struct PageOptions {
  std::vector<std::string> files;
  std::string plugins;  // --plugins DIR; empty: beside the executable
  OutputFormat format = OutputFormat::kText;
  bool verbose = false;
  bool as_written = false;
  std::vector<std::string> sets;  // doctype --set FIELD=VALUE
  bool write = false;
  std::string edit;  // meta --edit ATTR=VALUE
  std::string index = "1";
};

int RunOutline(const PageOptions& options, const PluginSet& plugins, std::ostream& out,
               std::ostream& err);
int RunCheck(const PageOptions& options, const PluginSet& plugins, std::ostream& out,
             std::ostream& err);
int RunDoctype(const PageOptions& options, const PluginSet& plugins, std::ostream& out,
               std::ostream& err);
int RunMeta(const PageOptions& options, const PluginSet& plugins, std::ostream& out,
            std::ostream& err);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_COMMANDS_H_
