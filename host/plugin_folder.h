// Where kpxhost finds its plug-ins when the command line does not say (no --plugins DIR).
//
// The places, in order: the folder named by the environment variable KPX_PLUGINS; the folder
// that holds kpxhost itself (a build tree's bin/, the unpacked Windows zip); `../lib/kpx`
// beside that folder (an installed kpxhost in PREFIX/bin with its modules in PREFIX/lib/kpx).
// A folder given by the user (the option or the variable) is taken as given, so that a wrong
// one is reported rather than passed over; of the two built-in places the first that holds a
// *.kpx file wins, and the folder of kpxhost when neither does.
#ifndef KPX_HOST_PLUGIN_FOLDER_H_
#define KPX_HOST_PLUGIN_FOLDER_H_

#include <string>

namespace kpx::host {

// The environment variable that names the plug-in folder.
inline constexpr char kPluginFolderVariable[] = "KPX_PLUGINS";

// The order above, for --help.
inline constexpr char kPluginFolderHelp[] =
    "Plug-ins are loaded from --plugins DIR; without it from the folder in the environment "
    "variable KPX_PLUGINS; without that from the folder that holds kpxhost, or, when that holds "
    "no *.kpx file, from ../lib/kpx beside it.";

// The choice above from its inputs: `environment` is the variable's value (empty: not set) and
// `executable_folder` the folder of kpxhost.
std::string ChoosePluginFolder(const std::string& environment,
                               const std::string& executable_folder);

}  // namespace kpx::host

#endif  // KPX_HOST_PLUGIN_FOLDER_H_
