/*
 * Picks the plug-in folder by probing the disk with PluginFilesIn. DefaultPluginFolder only
 * gathers the live environment value and executable path; ChoosePluginFolder decides from its
 * arguments.
 */
#include "host/plugin_folder.h"

#include <filesystem>

#include "common/platform_host.h"
#include "host/plugin_host.h"

namespace kpx::host {

namespace fs = std::filesystem;

std::string ChoosePluginFolder(const std::string& environment,
                               const std::string& executable_folder) {
  if (!environment.empty()) return environment;
  if (!PluginFilesIn(executable_folder).empty()) return executable_folder;
  // With /usr/bin as the executable folder, the parent is /usr and the candidate /usr/lib/kpx.
  const std::string installed =
      platform::PathToUtf8(platform::PathFromUtf8(executable_folder).parent_path() / "lib" / "kpx");
  if (!PluginFilesIn(installed).empty()) return installed;
  return executable_folder;
}

std::string DefaultPluginFolder() {
  return ChoosePluginFolder(platform::EnvironmentValue(kPluginFolderVariable),
                            platform::PathToUtf8(platform::ProcessExecutableFile().parent_path()));
}

}  // namespace kpx::host
