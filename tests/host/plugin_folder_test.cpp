#include "host/plugin_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/temp_dir.h"

namespace kpx::host {
namespace {

namespace fs = std::filesystem;

// An installed layout: PREFIX/bin for kpxhost, PREFIX/lib/kpx for the modules, and another
// folder that a user may name in KPX_PLUGINS; each case puts files where it says.
TEST(PluginFolder, ChoiceFollowsTheDocumentedOrder) {
  struct Case {
    const char* name;
    bool environment_set;
    std::vector<std::string> files;  // relative to the prefix
    const char* expected;            // relative to the prefix
  };
  const Case cases[] = {
      {"the variable wins over plug-ins beside kpxhost",
       true,
       {"bin/A.kpx", "elsewhere/B.kpx"},
       "elsewhere"},
      {"a variable naming an empty folder is still taken", true, {"bin/A.kpx"}, "elsewhere"},
      {"beside kpxhost", false, {"bin/A.kpx", "lib/kpx/B.kpx"}, "bin"},
      {"the extension in any case", false, {"bin/A.KPX", "lib/kpx/B.kpx"}, "bin"},
      {"installed: ../lib/kpx", false, {"bin/kpxhost", "lib/kpx/B.kpx"}, "lib/kpx"},
      {"no plug-in anywhere: beside kpxhost", false, {"bin/kpxhost", "lib/kpx/readme"}, "bin"},
      {"a folder named like a plug-in does not count",
       false,
       {"bin/A.kpx/x", "lib/kpx/B.kpx"},
       "lib/kpx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ScopedTempDir prefix;
    fs::create_directories(prefix.path() / "bin");
    fs::create_directories(prefix.path() / "elsewhere");
    for (const std::string& file : c.files) {
      fs::create_directories((prefix.path() / file).parent_path());
      std::ofstream(prefix.path() / file) << "x";
    }
    const std::string environment =
        c.environment_set ? (prefix.path() / "elsewhere").string() : std::string();
    EXPECT_EQ(fs::path(ChoosePluginFolder(environment, (prefix.path() / "bin").string())),
              prefix.path() / c.expected);
  }
}

}  // namespace
}  // namespace kpx::host
