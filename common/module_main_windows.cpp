// The Windows module entry: the loader calls DllMain when the process attaches and detaches the
// plug-in. The C and C++ runtime's own start-up (static constructors included) has run before
// the attach notification arrives, and its shutdown (static destructors) follows the detach
// notification, so the module's steps sit between the two.
#include <windows.h>

#include "common/barrier.h"
#include "common/module_entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      kpx::Contained<&kpx::ModuleLoaded>();
      break;
    case DLL_PROCESS_DETACH:
      kpx::Contained<&kpx::ModuleUnloading>();
      break;
    default:
      // Threads that start or end in the process concern no plug-in.
      break;
  }
  return TRUE;
}
