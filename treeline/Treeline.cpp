// The Treeline module: its registration table, its load and unload steps and AutoRegister.
// Every hook is registered in its contained form (barrier.h).
#include "common/barrier.h"
#include "common/host_binding.h"
#include "common/module_entry.h"
#include "treeline/parse_scripts.h"

namespace kpx {
namespace {

const Registration kRegistrations[] = {
    {HostEntry::kRegisterInclusion, "tree", "SCRIPT", AsHook(Contained<&ScriptTreeHook>), nullptr},
    {HostEntry::kRegisterInclusion, "tree", "_ASP", AsHook(Contained<&ScriptTreeHook>), nullptr},
    {HostEntry::kRegisterInclusion, "tree", "_PHP", AsHook(Contained<&ScriptTreeHook>), nullptr},
};

}  // namespace

// The language map is read after the host binding and destroyed before the host reference is
// given back.
void KPX_CALL ModuleLoaded() {
  BindHost();
  LoadLanguageMap();
}

void KPX_CALL ModuleUnloading() {
  UnloadLanguageMap();
  ReleaseHost();
}

namespace {
void KPX_CALL Register() { RunRegistrations(kRegistrations); }
}  // namespace

}  // namespace kpx

extern "C" void KPX_CALL AutoRegister(void) { kpx::Contained<&kpx::Register>(); }
