// Treeline's language map, end to end: a copy of the built module is loaded by the host from a
// scratch folder, with or without an INI file beside it, and its tree hook is called the way the
// editor calls it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin_host.h"
#include "tests/e2e/e2e_support.h"

namespace kpx::host {
namespace {

struct Item {
  std::u16string label;
  int32_t start = 0;
  int32_t end = 0;
  std::string language;
  bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Item& item) {
  return os << "{" << std::string(item.label.begin(), item.label.end()) << ", " << item.start
            << ", " << item.end << ", " << item.language << "}";
}

// The brace scanner reports the function, the VBScript scanner the Sub, so the items show which
// scanner ran.
const char16_t kContent[] = u"Sub vb\nfunction js() {}";
Item BraceItem(const std::string& language) { return {u"function js()", 7, 18, language}; }
Item VbItem(const std::string& language) { return {u"Sub vb()", 0, 6, language}; }

class TreelineIniTest : public ::testing::Test {
 protected:
  // Writes `ini_text` as `file_name` (a path inside the scratch folder).
  void WriteIni(const std::string& file_name, const std::string& ini_text) {
    std::ofstream((folder_.path() / file_name).string(), std::ios::binary) << ini_text;
  }

  // Loads a copy of the built module named `file_name` (a path inside the scratch folder).
  std::unique_ptr<LoadedPlugin> LoadCopy(const std::string& file_name) {
    std::string error;
    std::unique_ptr<LoadedPlugin> plugin =
        LoadedPlugin::Load(folder_.Add(KPX_E2E_TREELINE, file_name), &error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
  }

  static std::vector<Item> Tree(const LoadedPlugin& plugin, const char* for_tag,
                                const char* tag_text) {
    const RecordedRegistration* r = plugin.FindInclusion("tree", for_tag);
    EXPECT_NE(r, nullptr) << for_tag;
    if (r == nullptr) return {};
    std::vector<Item> items;
    for (const TreeItemRecord& record : CallTreeHook(r->tree_hook(), tag_text, kContent)) {
      items.push_back({record.label.value_or(u"(null)"), record.start, record.end,
                       record.language.value_or("(null)")});
    }
    return items;
  }

  struct Route {
    const char* for_tag;
    const char* tag;
    std::vector<Item> items;
  };

  static void CheckRoutes(const LoadedPlugin& plugin, const std::vector<Route>& routes) {
    for (const Route& r : routes) {
      SCOPED_TRACE(r.tag);
      EXPECT_EQ(Tree(plugin, r.for_tag, r.tag), r.items);
    }
  }

  testing::ScratchFolder folder_;
};

TEST_F(TreelineIniTest, WithoutAnIniNamesAreTakenAsWritten) {
  const std::unique_ptr<LoadedPlugin> plugin = LoadCopy("Treeline.kpx");
  ASSERT_NE(plugin, nullptr);
  CheckRoutes(*plugin, {
                           {"SCRIPT", "SCRIPT language=JScript", {}},
                           {"SCRIPT", "SCRIPT language=javaSCRIPT", {BraceItem("javaSCRIPT")}},
                           {"_ASP", "_ASP language=VBScript", {VbItem("ASP-VBScript")}},
                           {"_PHP", "_PHP language=JScript", {BraceItem("PHP")}},
                       });
}

TEST_F(TreelineIniTest, ScriptNamesTranslateLanguageNames) {
  WriteIni("Treeline.ini",
           "; alternative language names\r\n"
           "[Other]\r\nPerl=JavaScript\r\n"
           "[scriptnames]\r\n"
           "JScript = JavaScript\r\n"
           "VBS=\"VBScript\"\r\n"
           "php5=php\r\n"
           "JavaScript=\r\n"
           "Chain=JScript\r\n");
  const std::unique_ptr<LoadedPlugin> plugin = LoadCopy("Treeline.kpx");
  ASSERT_NE(plugin, nullptr);
  CheckRoutes(*plugin, {
                           {"SCRIPT", "SCRIPT language=jscript", {BraceItem("jscript")}},
                           {"SCRIPT", "SCRIPT language=VBS runat=server", {VbItem("ASP-VBS")}},
                           {"SCRIPT", "SCRIPT language=php5 runat=server", {BraceItem("php5")}},
                           {"_ASP", "_ASP language=vbs", {VbItem("ASP-vbs")}},
                           {"_ASP", "_ASP language=PHP5", {BraceItem("PHP5")}},
                           {"_PHP", "_PHP language=VBS", {BraceItem("PHP")}},
                           // An empty value is no translation; the map is followed one step.
                           {"SCRIPT", "SCRIPT language=JavaScript", {BraceItem("JavaScript")}},
                           {"SCRIPT", "SCRIPT language=Chain", {}},
                           // Another section is not read.
                           {"SCRIPT", "SCRIPT language=Perl", {}},
                       });
}

TEST_F(TreelineIniTest, TheIniFollowsTheModulesOwnNameAndIsReadAtLoad) {
  WriteIni("Treeline.ini", "[ScriptNames]\nJScript=JavaScript\n");
  WriteIni("Outline.ini", "[ScriptNames]\nVBS=VBScript\n");
  {
    const std::unique_ptr<LoadedPlugin> plugin = LoadCopy("Outline.kpx");
    ASSERT_NE(plugin, nullptr);
    CheckRoutes(*plugin, {
                             {"SCRIPT", "SCRIPT language=VBS", {VbItem("VBS")}},
                             {"SCRIPT", "SCRIPT language=JScript", {}},
                         });
    // A change to the file takes effect at the next load only.
    WriteIni("Outline.ini", "[ScriptNames]\nJScript=JavaScript\n");
    CheckRoutes(*plugin, {{"SCRIPT", "SCRIPT language=JScript", {}}});
  }
  const std::unique_ptr<LoadedPlugin> again = LoadCopy("Outline.kpx");
  ASSERT_NE(again, nullptr);
  CheckRoutes(*again, {
                          {"SCRIPT", "SCRIPT language=JScript", {BraceItem("JScript")}},
                          {"SCRIPT", "SCRIPT language=VBS", {}},
                      });
}

// The module's path is taken whole before ".ini" replaces its extension: a path of 259
// characters, the longest the system still loads from, would read "Treelin.ini" if it were cut
// to 254.
TEST_F(TreelineIniTest, ALongModulePathIsTakenWhole) {
  const std::size_t shortest = (folder_.path() / "x" / "Treeline.kpx").string().size();
  ASSERT_LT(shortest, 259u);
  const std::string folder = "long" + std::string(259 - shortest - 4 + 1, 'd');
  std::filesystem::create_directories(folder_.path() / folder);
  ASSERT_EQ((folder_.path() / folder / "Treeline.kpx").string().size(), 259u);
  WriteIni(folder + "/Treeline.ini", "[ScriptNames]\nJScript=JavaScript\n");
  const std::unique_ptr<LoadedPlugin> plugin = LoadCopy(folder + "/Treeline.kpx");
  ASSERT_NE(plugin, nullptr);
  CheckRoutes(*plugin, {{"SCRIPT", "SCRIPT language=JScript", {BraceItem("JScript")}}});
}

}  // namespace
}  // namespace kpx::host
