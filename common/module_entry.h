// The load and unload notifications of a plug-in module.
//
// The platform's module entry (module_main_posix.cpp or module_main_windows.cpp, compiled into
// each plug-in) calls these two functions when the operating system attaches or detaches the
// module; each module defines them with its own steps. Load: BindHost, then the module's own
// set-up. Unload: the same in reverse order.
//
// Both run through the exception barrier (barrier.h), so they have the boundary's calling
// convention. A load that fails part way leaves what it set up so far, which the unload then
// gives back; a module's own set-up is built aside and stored only once it is whole.
#ifndef KPX_COMMON_MODULE_ENTRY_H_
#define KPX_COMMON_MODULE_ENTRY_H_

#include "common/host_contract.h"

namespace kpx {

void KPX_CALL ModuleLoaded();
void KPX_CALL ModuleUnloading();

}  // namespace kpx

#endif  // KPX_COMMON_MODULE_ENTRY_H_
