/*
 * Runs one language server session from the command line: it loads the plug-ins of a single
 * folder, reports what loaded and what failed, and hands the streams to the server loop.
 * Registration and running are separate, so the run function takes its streams as parameters,
 * while the command-line callback passes the standard ones. The status travels back as a return
 * value and becomes an exception only in the callback.
 */
#include "host/lsp/lsp_command.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "host/lsp/server.h"
#include "host/plugin_folder.h"
#include "host/plugin_host.h"

namespace kpx::host::lsp {
namespace {

constexpr int kExitNoPlugins = 2;

constexpr char kDescription[] =
    "Run a language server (the Language Server Protocol, JSON-RPC with Content-Length "
    "framing) on standard input and output, for editors other than the one the plug-ins were "
    "made for: document symbols (the outline of every script block), diagnostics (the check "
    "hooks' problems), code actions and the commands kpx.doctype.set and kpx.meta.edit (the "
    "DOCTYPE and META rewrites). Logs go to standard error.";

constexpr char kFooter[] =
    "Exit status: 0 the session ended after a shutdown request, 1 it ended without one, 2 no "
    "plug-in could be loaded.";

// The line and its newline go out in one write and are flushed at once, so that a client reading
// the log sees it while the session is still running.
void WriteLine(std::ostream& err, const std::string& line) {
  const std::string text = line + "\n";
  err.write(text.data(), static_cast<std::streamsize>(text.size()));
  err.flush();
}

}  // namespace

int RunLspCommand(const LspOptions& options, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  const std::string folder = options.folder.empty() ? DefaultPluginFolder() : options.folder;
  const PluginSet plugins = LoadPlugins({folder});
  // A plug-in that fails to load is reported but does not stop the session; only an empty set
  // does.
  for (const LoadFailure& failure : plugins.failures) {
    WriteLine(err, failure.path + ": error: " + failure.reason);
  }
  if (plugins.plugins.empty()) {
    WriteLine(err, "kpxhost lsp: error: no plug-in loaded from " + folder);
    return kExitNoPlugins;
  }
  for (const auto& plugin : plugins.plugins)
    WriteLine(err, "kpxhost lsp: loaded " + plugin->path());
  return Serve(plugins, in, out, err);
}

void AddLspCommand(CLI::App& app) {
  auto options = std::make_shared<LspOptions>();
  CLI::App* command = app.add_subcommand("lsp", kDescription);
  command->add_option("--plugins", options->folder,
                      std::string("Folder whose *.kpx plug-ins are loaded. ") + kPluginFolderHelp);
  command->add_flag("--stdio", options->stdio,
                    "Accepted for clients that pass it; the server always uses standard streams");
  command->footer(kFooter);
  // The parser writes into the options after this function has returned, so the callback's copy of
  // the shared pointer keeps them alive until then.
  command->callback([options] {
    const int status = RunLspCommand(*options, std::cin, std::cout, std::cerr);
    if (status != 0) throw CLI::RuntimeError(status);
  });
}

}  // namespace kpx::host::lsp
