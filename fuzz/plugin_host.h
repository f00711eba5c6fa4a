// A minimal host for the fuzz targets that call hooks the way the editor does: it exports the
// six registration entry points, loads a plug-in module from the build's bin folder, calls its
// AutoRegister and keeps the hook addresses that the module registers. Every hook is then
// called through the address the module handed over, never through a symbol of its code.
//
// A module is loaded once per process and stays loaded, so that libFuzzer keeps its coverage
// counters. Registrations from the loading of one module are kept apart from another's.
#ifndef KPX_FUZZ_PLUGIN_HOST_H_
#define KPX_FUZZ_PLUGIN_HOST_H_

#include <map>
#include <string>
#include <utility>

#include "common/host_contract.h"

namespace kpx::fuzz {

struct PluginHooks {
  std::map<std::string, TTreeHook> tree;                                       // by tag name
  std::map<std::string, TCheckHook> check;                                     // by tag name
  std::map<std::pair<std::string, std::string>, TAttributeHook> attribute;     // (tag, attribute)
  std::map<std::string, std::pair<TParseHook, TAssembleHook>> parse_assemble;  // by tag name
};

// The full path of a plug-in file in the build's plug-in folder.
std::string PluginPath(const std::string& file_name);

// Loads `file_name` (for instance "Markwell.kpx") from the plug-in folder of the build, once,
// and answers what it registered. Aborts when the module cannot be loaded.
const PluginHooks& LoadPlugin(const std::string& file_name);

// The hook registered for a key, or abort with a message naming it.
TTreeHook TreeHook(const PluginHooks& hooks, const std::string& tag);
TCheckHook CheckHook(const PluginHooks& hooks, const std::string& tag);
TAttributeHook AttributeHook(const PluginHooks& hooks, const std::string& tag,
                             const std::string& attribute);
std::pair<TParseHook, TAssembleHook> ParseAssembleHooks(const PluginHooks& hooks,
                                                        const std::string& tag);

}  // namespace kpx::fuzz

#endif  // KPX_FUZZ_PLUGIN_HOST_H_
