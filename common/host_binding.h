// The binding of a plug-in module to its host: the module-wide slots of the host's six
// registration entry points, filled once while the module loads and only read afterwards, and
// the table-driven registration that AutoRegister performs.
//
// Each module has its own copy of this state. BindHost and ReleaseHost run inside the operating
// system's load and unload of the module (see module_entry.h); nothing here takes a lock.
#ifndef KPX_COMMON_HOST_BINDING_H_
#define KPX_COMMON_HOST_BINDING_H_

#include <span>

#include "common/host_contract.h"
#include "common/platform.h"

namespace kpx {

// The six entry points in the order in which BindHost looks them up.
enum class HostEntry : int {
  kRegisterEditPlugin,
  kRegisterValidatePlugin,
  kRegisterTypeEditPlugin,
  kRegisterTypeValidatePlugin,
  kRegisterInclusion,
  kRegisterParseAssemblePlugins,
};
inline constexpr int kHostEntryCount = 6;

// Their exported names, indexed by HostEntry.
extern const char* const kHostEntryNames[kHostEntryCount];

// Module-wide state: the host executable's handle (null when its load failed) and one slot per
// entry point (null when the host does not export the name).
struct HostBinding {
  platform::ModuleHandle HostModule;
  void* Slots[kHostEntryCount];
};
extern HostBinding g_host;

// Finds the running executable by its file name, loads it by that bare name (one more
// reference) and looks up the six names. Checks nothing; a failure leaves slots empty.
void BindHost();
// Gives back the reference that BindHost took, once.
void ReleaseHost();

// One row of a module's registration table.
struct Registration {
  HostEntry entry;       // kRegisterValidatePlugin, kRegisterInclusion or
                         // kRegisterParseAssemblePlugins
  const char* text1;     // validate: tag name; inclusion: kind; parse/assemble: tag name
  const char* text2;     // validate: attribute name; inclusion: tag name; parse/assemble: unused
  TInclusionHook hook1;  // validate: attribute hook; inclusion: hook; parse/assemble: parse hook
  TInclusionHook hook2;  // parse/assemble: assemble hook; unused otherwise
};

// Makes the calls of the table through the slots, one after the other, and skips a row whose
// slot is empty.
void RunRegistrations(std::span<const Registration> rows);

// Turns any hook into the generic function pointer that a Registration row carries.
template <typename Hook>
constexpr TInclusionHook AsHook(Hook hook) {
  return reinterpret_cast<TInclusionHook>(hook);
}

}  // namespace kpx

#endif  // KPX_COMMON_HOST_BINDING_H_
