/*
 * Writes messages and output, flushing after each write, and folds what happened into one exit
 * status. Errors and problems only raise that status, so the order of calls between them does not
 * matter.
 */
#include "host/command_report.h"

#include <algorithm>

namespace kpx::host {

bool WriteText(std::ostream& stream, std::string_view text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.flush();
  return static_cast<bool>(stream);
}

void CommandReport::Error(const std::string& where, const std::string& message) {
  WriteText(err_, where + ": error: " + message + "\n");
  // After Usage the status stays 64, since max(64, 2) is 64; 0 or 1 becomes 2.
  status_ = std::max(status_, kExitPageError);
}

void CommandReport::Usage(const std::string& message) {
  WriteText(err_, command_ + ": error: " + message + "\n");
  status_ = kExitUsage;
}

void CommandReport::Note(const std::string& where, const std::string& message) {
  if (verbose_) WriteText(err_, where + ": note: " + message + "\n");
}

void CommandReport::LoadFailures(const PluginSet& plugins) {
  for (const LoadFailure& failure : plugins.failures) Error(failure.path, failure.reason);
}

void CommandReport::Problems() {
  if (status_ == 0) status_ = kExitProblems;
}

bool CommandReport::Output(std::ostream& out, std::string_view text) {
  if (output_lost_) return false;
  // Empty text succeeds without touching the stream, so it cannot reveal a failed one.
  if (text.empty() || WriteText(out, text)) return true;
  output_lost_ = true;
  CommandError("cannot write the output (standard output failed)");
  return false;
}

}  // namespace kpx::host
