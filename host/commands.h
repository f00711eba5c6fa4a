// The commands of kpxhost that belong to the host itself: `plugins` and `call`. main.cpp wires
// them to the command line; they take their streams as arguments so that tests can run them.
//
// Exit statuses: kExitOk, kExitLoadFailure when a plug-in could not be loaded (the others still
// are), kExitUsage for a command line that does not parse.
#ifndef KPX_HOST_COMMANDS_H_
#define KPX_HOST_COMMANDS_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace kpx::host {

inline constexpr int kExitOk = 0;
inline constexpr int kExitLoadFailure = 2;
inline constexpr int kExitUsage = 64;

struct PluginsOptions {
  std::vector<std::string> paths;  // files or folders; empty: `folder`
  std::string folder;              // --plugins DIR; empty: beside the executable
  bool json = false;
};

// Loads the plug-ins and lists what each registered, in load order; one line
// "PATH: error: REASON" on `err` for each plug-in that could not be loaded.
int RunPluginsCommand(const PluginsOptions& options, std::ostream& out, std::ostream& err);

struct CallOptions {
  std::string plugin;  // a file, or a bare file name in `folder`
  std::string folder;  // --plugins DIR; empty: beside the executable
};

// Loads one plug-in and runs the test bench on `in` and `out` (bench.h).
int RunCallCommand(const CallOptions& options, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace kpx::host

#endif  // KPX_HOST_COMMANDS_H_
