// The load and unload notifications of a plug-in module.
//
// The platform's module entry (module_main_posix.cpp or module_main_windows.cpp, compiled into
// each plug-in) calls these two functions when the operating system attaches or detaches the
// module; each module defines them with its own steps. Load: BindHost, then the module's own
// set-up. Unload: the same in reverse order.
#ifndef KPX_COMMON_MODULE_ENTRY_H_
#define KPX_COMMON_MODULE_ENTRY_H_

namespace kpx {

void ModuleLoaded();
void ModuleUnloading();

}  // namespace kpx

#endif  // KPX_COMMON_MODULE_ENTRY_H_
