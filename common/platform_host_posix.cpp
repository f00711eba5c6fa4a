// POSIX implementation of the host's part of the platform layer (platform.h: command line, file
// names). Kept apart from platform_posix.cpp so that the plug-ins, which never use it, do not
// carry it.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform.h"

namespace kpx::platform {

// The system hands over arguments and file names as bytes, and the shell has expanded the
// wildcards already.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments) {
  return arguments;
}

std::string EnvironmentValue(const char* name) {
  const char* value = getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::filesystem::path PathFromUtf8(const std::string& name) { return std::filesystem::path(name); }

std::string PathToUtf8(const std::filesystem::path& path) { return path.native(); }

std::filesystem::path ProcessExecutableFile() {
  return std::filesystem::path(ProcessExecutablePath());
}

}  // namespace kpx::platform
