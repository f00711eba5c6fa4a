// What a page command says besides its result: error and note lines on the error stream, the
// writing of its output, and the exit status that they and the problems found add up to.
#ifndef KPX_HOST_COMMAND_REPORT_H_
#define KPX_HOST_COMMAND_REPORT_H_

#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "host/commands.h"
#include "host/plugin_host.h"

namespace kpx::host {

inline constexpr int kExitProblems = 1;
inline constexpr int kExitPageError = 2;

// Writes `text` and flushes; false when the stream failed.
bool WriteText(std::ostream& stream, std::string_view text);

class CommandReport {
 public:
  // `command`: the name that error lines without a file start with ("kpxhost check").
  CommandReport(std::string command, std::ostream& err, bool verbose)
      : command_(std::move(command)), err_(err), verbose_(verbose) {}

  const std::string& command() const { return command_; }

  // One line "WHERE: error: MESSAGE" (WHERE a file, or FILE:LINE:COL); the status becomes 2.
  void Error(const std::string& where, const std::string& message);
  // The same for the command itself ("kpxhost check: error: ...").
  void CommandError(const std::string& message) { Error(command_, message); }
  // A command line that does not make sense: one error line, and the status becomes 64.
  void Usage(const std::string& message);
  // One line "WHERE: note: MESSAGE", with --verbose only.
  void Note(const std::string& where, const std::string& message);
  // An error line for every plug-in that could not be loaded.
  void LoadFailures(const PluginSet& plugins);
  // Problems were found: the status becomes 1 unless it is higher already.
  void Problems();
  // Writes output; once a write has failed (a full disk, a closed pipe) it says so once, the
  // status becomes 2 and nothing more is written. False when the output is lost.
  bool Output(std::ostream& out, std::string_view text);

  bool failed() const { return status_ >= kExitPageError; }
  int status() const { return status_; }

 private:
  std::string command_;
  std::ostream& err_;
  bool verbose_;
  bool output_lost_ = false;
  int status_ = 0;
};

}  // namespace kpx::host

#endif  // KPX_HOST_COMMAND_REPORT_H_
