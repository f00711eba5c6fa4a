// A host that exits with its plug-ins still loaded, as many programs do: the process then runs
// the modules' static destructors and their unload notifications in one sequence at exit. Nothing
// may be destroyed twice there. The test passes in the body; the check is the clean exit (glibc's
// double-free check, the sanitize build or valgrind fail the process otherwise).
#include <gtest/gtest.h>

#include <string>

#include "common/host_contract.h"
#include "common/platform.h"
#include "host/plugin_host.h"

namespace kpx::host {
namespace {

TEST(PluginsLoadedAtExit, HooksWorkAndTheProcessEndsCleanly) {
  for (const char* file : {"Treeline.kpx", "Markwell.kpx"}) {
    std::string error;
    // Loaded without an owner that would unload it: it stays until the process ends.
    const platform::ModuleHandle module =
        platform::LoadModuleFromPath(std::string(KPX_HOSTILE_PLUGINS) + "/" + file, &error);
    ASSERT_NE(module, nullptr) << file << ": " << error;
    const auto auto_register =
        reinterpret_cast<TAutoRegister>(platform::FindExport(module, "AutoRegister"));
    ASSERT_NE(auto_register, nullptr);
    auto_register();
  }
}

}  // namespace
}  // namespace kpx::host
