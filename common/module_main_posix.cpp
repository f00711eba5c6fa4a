// The POSIX module entry: the loader runs these when it maps and unmaps the plug-in.
#include "common/barrier.h"
#include "common/module_entry.h"

namespace {

__attribute__((constructor)) void OnModuleLoad() { kpx::Contained<&kpx::ModuleLoaded>(); }
__attribute__((destructor)) void OnModuleUnload() { kpx::Contained<&kpx::ModuleUnloading>(); }

}  // namespace
