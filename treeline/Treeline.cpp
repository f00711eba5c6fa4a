// The Treeline module: its registration table, its load and unload steps and AutoRegister.
#include <span>

#include "common/host_binding.h"
#include "common/module_entry.h"

namespace kpx {

void ModuleLoaded() { BindHost(); }
void ModuleUnloading() { ReleaseHost(); }

}  // namespace kpx

// No hook is registered yet; the script tree hook joins with its own change.
extern "C" void KPX_CALL AutoRegister(void) {
  kpx::RunRegistrations(std::span<const kpx::Registration>());
}
