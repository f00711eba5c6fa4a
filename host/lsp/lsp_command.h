// `kpxhost lsp`: the language server on standard input and output.
//
// The command loads the plug-ins once, as the other commands do, and serves one session: the
// protocol alone on standard output, log lines on standard error. Exit status 0 after a
// shutdown request, 1 when the session ended (exit, or the end of the input) without one, 2
// when no plug-in could be loaded.
#ifndef KPX_HOST_LSP_LSP_COMMAND_H_
#define KPX_HOST_LSP_LSP_COMMAND_H_

#include <istream>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace kpx::host::lsp {

struct LspOptions {
  std::string folder;  // --plugins DIR; empty: beside the executable
  bool stdio = false;  // --stdio, which some clients pass: standard streams are all there is
};

int RunLspCommand(const LspOptions& options, std::istream& in, std::ostream& out,
                  std::ostream& err);

// Adds `lsp` to the kpxhost command line. It runs from its own callback and ends a status
// other than 0 by throwing CLI::RuntimeError(status), as the page commands do.
void AddLspCommand(CLI::App& app);

}  // namespace kpx::host::lsp

#endif  // KPX_HOST_LSP_LSP_COMMAND_H_
