// The command line of the page commands (page_commands.h): their options and help texts, bound
// to CLI11 subcommands that load the plug-ins and run the command on the standard streams.
#ifndef KPX_HOST_PAGE_CLI_H_
#define KPX_HOST_PAGE_CLI_H_

namespace CLI {
class App;
}

namespace kpx::host {

// Adds the page commands as subcommands of the kpxhost command line. A command runs from its
// own callback and ends a status other than 0 by throwing CLI::RuntimeError(status).
void AddPageCommands(CLI::App& app);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_CLI_H_
