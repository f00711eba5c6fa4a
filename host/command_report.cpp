#include "host/command_report.h"

namespace kpx::host {

void WriteText(std::ostream& stream, std::string_view text) {
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream.flush();
}

void CommandReport::Error(const std::string& where, const std::string& message) {
  WriteText(err_, where + ": error: " + message + "\n");
  status_ = kExitPageError;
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

}  // namespace kpx::host
