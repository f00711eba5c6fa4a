// A host that exports none of the six registration entry points: the modules load, find empty
// slots, skip every registration and unload, all without a crash.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/platform.h"
#include "host/bench.h"
#include "host/plugin_host.h"

namespace kpx::host {
namespace {

TEST(BareHost, ModulesLoadWithoutRegisteringAndUnload) {
  for (const char* path : {KPX_E2E_MARKWELL, KPX_E2E_TREELINE, KPX_E2E_PROBE}) {
    SCOPED_TRACE(path);
    std::string error;
    std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(path, &error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_TRUE(plugin->registrations().empty());
    EXPECT_EQ(AnswerRequest(*plugin, R"({"op":"registrations"})"), R"({"registrations":[]})");
    EXPECT_EQ(AnswerRequest(*plugin, R"({"op":"check","for":"TITLE","content":"<"})"),
              R"({"error":"no check hook registered for TITLE"})");
    plugin.reset();
    EXPECT_FALSE(platform::IsModuleLoaded(path));
  }
}

}  // namespace
}  // namespace kpx::host
