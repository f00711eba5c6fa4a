// The page commands of kpxhost (outline, check, doctype, meta): the editor's side of the hook
// calls, run on real files.
#ifndef KPX_HOST_PAGE_COMMANDS_H_
#define KPX_HOST_PAGE_COMMANDS_H_

namespace CLI {
class App;
}

namespace kpx::host {

// Adds the page commands as subcommands of the kpxhost command line.
void AddPageCommands(CLI::App& app);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_COMMANDS_H_
