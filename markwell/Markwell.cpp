// The Markwell module: its registration table, its load and unload steps and AutoRegister.
#include <iterator>

#include "common/host_binding.h"
#include "common/module_entry.h"
#include "markwell/title_plugin.h"

namespace kpx {
namespace {

const Registration kRegistrations[] = {
    {HostEntry::kRegisterInclusion, "check", "TITLE", AsHook(&TitleCheckHook), nullptr},
};

}  // namespace

void ModuleLoaded() { BindHost(); }
void ModuleUnloading() { ReleaseHost(); }

}  // namespace kpx

extern "C" void KPX_CALL AutoRegister(void) { kpx::RunRegistrations(kpx::kRegistrations); }
