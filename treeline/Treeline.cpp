// The Treeline module: its registration table, its load and unload steps and AutoRegister.
#include "common/host_binding.h"
#include "common/module_entry.h"
#include "treeline/parse_scripts.h"

namespace kpx {
namespace {

const Registration kRegistrations[] = {
    {HostEntry::kRegisterInclusion, "tree", "SCRIPT", AsHook(&ScriptTreeHook), nullptr},
    {HostEntry::kRegisterInclusion, "tree", "_ASP", AsHook(&ScriptTreeHook), nullptr},
    {HostEntry::kRegisterInclusion, "tree", "_PHP", AsHook(&ScriptTreeHook), nullptr},
};

}  // namespace

// The language map is read after the host binding and destroyed before the host reference is
// given back.
void ModuleLoaded() {
  BindHost();
  LoadLanguageMap();
}

void ModuleUnloading() {
  UnloadLanguageMap();
  ReleaseHost();
}

}  // namespace kpx

extern "C" void KPX_CALL AutoRegister(void) { kpx::RunRegistrations(kpx::kRegistrations); }
