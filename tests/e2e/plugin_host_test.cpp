// Loading real and test modules into this test executable, which exports the six registration
// entry points as kpxhost does (under its own file name, so the binding is found through the
// running process, not through a fixed name).
#include "host/plugin_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform.h"
#include "host/commands.h"
#include "tests/e2e/e2e_support.h"

namespace kpx::host {
namespace {

using testing::ScratchFolder;

TEST(LoadedPlugin, AutoRegisterRunsOnceAndRegistrationsKeepTheirOrder) {
  std::string error;
  const std::unique_ptr<LoadedPlugin> probe = LoadedPlugin::Load(KPX_E2E_PROBE, &error);
  ASSERT_TRUE(probe) << error;
  const std::span<const RecordedRegistration> r = probe->registrations();
  ASSERT_EQ(r.size(), 5u);  // twice as many if AutoRegister ran twice
  EXPECT_EQ(r[0].entry, HostEntry::kRegisterValidatePlugin);
  EXPECT_EQ(r[1].entry, HostEntry::kRegisterInclusion);
  EXPECT_EQ(r[2].entry, HostEntry::kRegisterInclusion);
  EXPECT_EQ(r[3].entry, HostEntry::kRegisterParseAssemblePlugins);
  EXPECT_EQ(r[4].entry, HostEntry::kRegisterEditPlugin);
  EXPECT_NE(r[0].attribute_hook, nullptr);
  EXPECT_NE(r[3].parse_hook, nullptr);
  EXPECT_NE(r[3].assemble_hook, nullptr);
  // Lookups fold ASCII letters only.
  EXPECT_EQ(probe->FindValidate("meta", "URL"), &r[0]);
  EXPECT_EQ(probe->FindInclusion("TREE", "Script"), &r[1]);
  EXPECT_EQ(probe->FindInclusion("check", "\xC9t\xC9"), &r[2]);
  EXPECT_EQ(probe->FindInclusion("check", "\xE9t\xE9"), nullptr);
  EXPECT_EQ(probe->FindInclusion("check", "SCRIPT"), nullptr);
  EXPECT_EQ(probe->FindParseAssemble("!doctype"), &r[3]);
}

TEST(LoadedPlugin, UnloadingReallyUnmapsTheModule) {
  for (const char* path : {KPX_E2E_PROBE, KPX_E2E_MARKWELL, KPX_E2E_TREELINE}) {
    SCOPED_TRACE(path);
    std::string error;
    std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(path, &error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_TRUE(platform::IsModuleLoaded(path));
    plugin.reset();
    EXPECT_FALSE(platform::IsModuleLoaded(path));
  }
}

// A module that carries its own copy of the C++ runtime loses it at every unload and gets a
// fresh one at the next load; loaded again, it registers afresh and its hooks work as before
// (the leak-checking build sees what each unload gives back).
TEST(LoadedPlugin, LoadedAgainAfterUnloadingItWorksAsBefore) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::string error;
    std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(KPX_E2E_TREELINE, &error);
    ASSERT_TRUE(plugin) << error;
    const RecordedRegistration* script = plugin->FindInclusion("tree", "SCRIPT");
    ASSERT_NE(script, nullptr);
    const std::vector<TreeItemRecord> items =
        CallTreeHook(script->tree_hook(), "<SCRIPT LANGUAGE=\"JavaScript\">", u"function f() {}");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, u"function f()");
    EXPECT_EQ(items[0].language, "JavaScript");
    plugin.reset();
    EXPECT_FALSE(platform::IsModuleLoaded(KPX_E2E_TREELINE));
  }
}

TEST(LoadPlugins, BrokenModulesAreReportedAndTheOthersStillLoad) {
  ScratchFolder folder;
  folder.Add(KPX_E2E_MARKWELL, "Markwell.kpx");
  folder.Add(KPX_E2E_TREELINE, "Treeline.kpx");
  folder.Add(KPX_E2E_NO_ENTRY, "NoEntry.kpx");
  folder.Add(KPX_E2E_BROKEN, "Broken.kpx");
  folder.Add(KPX_E2E_BROKEN, "readme.txt");  // not a *.kpx: never looked at
  ScratchFolder empty;
  const std::string missing = (folder.path() / "Missing.kpx").string();

  const PluginSet set = LoadPlugins({folder.path().string(), missing, empty.path().string()});
  ASSERT_EQ(set.plugins.size(), 2u);
  EXPECT_EQ(set.plugins[0]->path(), (folder.path() / "Markwell.kpx").string());
  EXPECT_EQ(set.plugins[1]->path(), (folder.path() / "Treeline.kpx").string());
  EXPECT_NE(set.plugins[0]->FindInclusion("check", "TITLE"), nullptr);
  EXPECT_NE(set.plugins[1]->FindInclusion("tree", "SCRIPT"), nullptr);

  ASSERT_EQ(set.failures.size(), 4u);
  EXPECT_EQ(set.failures[0].path, (folder.path() / "Broken.kpx").string());
  EXPECT_EQ(set.failures[0].reason.rfind("not a loadable module: ", 0), 0u)
      << set.failures[0].reason;
  // The system's message has its inserts filled (Windows: "%1" stands for the file).
  EXPECT_EQ(set.failures[0].reason.find('%'), std::string::npos) << set.failures[0].reason;
  EXPECT_EQ(set.failures[1].path, (folder.path() / "NoEntry.kpx").string());
  EXPECT_EQ(set.failures[1].reason, "has no AutoRegister export");
  EXPECT_EQ(set.failures[2].path, missing);
  EXPECT_EQ(set.failures[2].reason, "no such file");
  EXPECT_EQ(set.failures[3].path, empty.path().string());
  EXPECT_EQ(set.failures[3].reason, "no *.kpx plug-in in this folder");
}

TEST(PluginsCommand, ExitStatusTwoWithOneLinePerFailure) {
  ScratchFolder folder;
  folder.Add(KPX_E2E_PROBE, "BenchProbe.kpx");
  const std::string broken = folder.Add(KPX_E2E_BROKEN, "Broken.kpx");
  std::ostringstream out;
  std::ostringstream err;
  PluginsOptions options;
  options.folder = folder.path().string();
  EXPECT_EQ(RunPluginsCommand(options, out, err), kExitLoadFailure);
  const std::string errors = err.str();
  EXPECT_EQ(errors.rfind(broken + ": error: not a loadable module: ", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
  // The probe's 8-bit tag "\xC9T\xC9" (code page) is listed in UTF-8, like every other text.
  EXPECT_EQ(out.str(), (folder.path() / "BenchProbe.kpx").string() +
                           "\n"
                           "  RegisterValidatePlugin META url\n"
                           "  RegisterInclusion tree SCRIPT\n"
                           "  RegisterInclusion check \xC3\x89T\xC3\x89\n"
                           "  RegisterParseAssemblePlugins !DOCTYPE\n"
                           "  RegisterEditPlugin\n");

  std::ostringstream json;
  options.json = true;
  EXPECT_EQ(RunPluginsCommand(options, json, err), kExitLoadFailure);
  EXPECT_NE(json.str().find(R"("tag":"\u00c9T\u00c9"},{"entry":"RegisterParseAssemblePlugins")"),
            std::string::npos)
      << json.str();
  EXPECT_NE(json.str().find(R"("errors":[{"file":")"), std::string::npos) << json.str();
}

TEST(ResolvePluginPath, BareNamesAreLookedUpInThePluginFolder) {
  ScratchFolder folder;
  const std::string copy = folder.Add(KPX_E2E_PROBE, "Probe.kpx");
  const std::string dir = folder.path().string();
  EXPECT_EQ(ResolvePluginPath("Probe.kpx", dir), copy);
  EXPECT_EQ(ResolvePluginPath(copy, ""), copy);
  EXPECT_EQ(ResolvePluginPath("Nope.kpx", dir), "Nope.kpx");
  EXPECT_EQ(ResolvePluginPath("sub/Probe.kpx", dir), "sub/Probe.kpx");
}

}  // namespace
}  // namespace kpx::host
