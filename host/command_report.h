// What a page command says besides its result: error and note lines on the error stream, and the
// exit status that they and the problems found add up to.
#ifndef KPX_HOST_COMMAND_REPORT_H_
#define KPX_HOST_COMMAND_REPORT_H_

#include <ostream>
#include <string>
#include <string_view>

#include "host/plugin_host.h"

namespace kpx::host {

inline constexpr int kExitProblems = 1;
inline constexpr int kExitPageError = 2;

// Writes `text` and flushes.
void WriteText(std::ostream& stream, std::string_view text);

class CommandReport {
 public:
  CommandReport(std::ostream& err, bool verbose) : err_(err), verbose_(verbose) {}

  // One line "WHERE: error: MESSAGE" (WHERE a file, or FILE:LINE:COL); the status becomes 2.
  void Error(const std::string& where, const std::string& message);
  // One line "WHERE: note: MESSAGE", with --verbose only.
  void Note(const std::string& where, const std::string& message);
  // An error line for every plug-in that could not be loaded.
  void LoadFailures(const PluginSet& plugins);
  // Problems were found: the status becomes 1 unless it is 2 already.
  void Problems();

  bool failed() const { return status_ == kExitPageError; }
  int status() const { return status_; }

 private:
  std::ostream& err_;
  bool verbose_;
  int status_ = 0;
};

}  // namespace kpx::host

#endif  // KPX_HOST_COMMAND_REPORT_H_
