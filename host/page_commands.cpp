#include "host/page_commands.h"

#include <CLI/CLI.hpp>

namespace kpx::host {

// The page commands land with their own change.
void AddPageCommands(CLI::App& /*app*/) {}

}  // namespace kpx::host
