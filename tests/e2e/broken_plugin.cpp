// Broken*.kpx: deliberately broken plug-ins, one per way a third-party module can go wrong, for
// the host's tests. One source; KPX_BROKEN_VARIANT picks what AutoRegister does:
//   1 NullHooks:    registers every kind of hook with a null address
//   2 Throws:       lets an exception out of AutoRegister (no barrier)
//   3 Crashes:      writes to an address nobody owns inside AutoRegister
//   4 BadPointer:   hands the host a tag name at an address nobody owns
//   5 Garbage:      null, huge, unknown and 8-bit texts beside one working check hook
//   6 CrashingHook: a tree hook for SCRIPT that crashes when it is called
// The module binds to the host as the real ones do, so it calls the real entry points.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/host_binding.h"
#include "common/module_entry.h"

namespace kpx {
namespace {

// An address in the first page, which no process maps: a store there is an access violation.
// Read from a volatile, so that the compiler cannot see the address.
volatile std::uintptr_t g_nowhere = 16;
void TouchNothing() { *reinterpret_cast<volatile int*>(g_nowhere) = 1; }

template <typename Fn>
Fn Slot(HostEntry entry) {
  return reinterpret_cast<Fn>(g_host.Slots[static_cast<int>(entry)]);
}

void KPX_CALL CrashingTreeHook(const char*, const char16_t*, TTreeItemCallback, void*) {
  TouchNothing();
}

void KPX_CALL QuietCheckHook(const char*, const char16_t*, TCheckItemCallback, void*) {}

}  // namespace

void KPX_CALL ModuleLoaded() { BindHost(); }
void KPX_CALL ModuleUnloading() { ReleaseHost(); }

}  // namespace kpx

extern "C" void KPX_CALL AutoRegister(void) {
  using namespace kpx;
  const auto inclusion = Slot<TRegisterInclusion>(HostEntry::kRegisterInclusion);
  const auto validate = Slot<TRegisterValidatePlugin>(HostEntry::kRegisterValidatePlugin);
  const auto parse_assemble =
      Slot<TRegisterParseAssemblePlugins>(HostEntry::kRegisterParseAssemblePlugins);
  if (inclusion == nullptr || validate == nullptr || parse_assemble == nullptr) return;
  switch (KPX_BROKEN_VARIANT) {
    case 1:
      inclusion("tree", "SCRIPT", nullptr);
      inclusion("tree", "_PHP", nullptr);
      inclusion("check", "TITLE", nullptr);
      validate("META", "content", nullptr);
      parse_assemble("!DOCTYPE", nullptr, nullptr);
      break;
    case 2:
      throw std::runtime_error("a plug-in that gives up while it registers");
    case 3:
      TouchNothing();
      break;
    case 4:
      inclusion("tree", reinterpret_cast<const char*>(g_nowhere), AsHook(&CrashingTreeHook));
      break;
    case 5: {
      const std::string huge(100000, 'T');
      inclusion(nullptr, nullptr, AsHook(&QuietCheckHook));
      inclusion("bogus", "SCRIPT", AsHook(&QuietCheckHook));
      inclusion("check", huge.c_str(), AsHook(&QuietCheckHook));
      inclusion("check", "\x81\x8D\xFF\x01", AsHook(&QuietCheckHook));
      validate(nullptr, nullptr, nullptr);
      inclusion("check", "H1", AsHook(&QuietCheckHook));
      break;
    }
    case 6:
      inclusion("tree", "SCRIPT", AsHook(&CrashingTreeHook));
      break;
    default:
      break;
  }
}
