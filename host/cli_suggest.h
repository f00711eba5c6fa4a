// "Did you mean" for the command line: the known name closest to a mistyped one.
#ifndef KPX_HOST_CLI_SUGGEST_H_
#define KPX_HOST_CLI_SUGGEST_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace kpx::host {

// The name of `names` fewest edits away from `typed` (an edit inserts, removes, replaces or
// swaps two neighbouring characters), when it is near enough to be the one meant: at most two
// edits, and fewer than half of the typed name's length.
std::optional<std::string> ClosestName(std::string_view typed,
                                       const std::vector<std::string>& names);

// When the first argument names no command of `app` (and is no option), writes
// "kpxhost: error: unknown command 'X'; did you mean 'Y'? (see --help)" to `err` and returns
// true.
bool ReportUnknownCommand(const CLI::App& app, int argc, char** argv, std::ostream& err);

}  // namespace kpx::host

#endif  // KPX_HOST_CLI_SUGGEST_H_
