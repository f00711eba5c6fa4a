#include "treeline/parse_scripts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/ini_text.h"
#include "common/platform.h"
#include "tests/treeline/tree_items.h"

namespace kpx {
namespace {

using testing::CollectItems;
using testing::Item;
using testing::ItemSink;

// The brace scanner reports the function, the VBScript scanner the Sub (and no more, since it
// stays open), so the items show which scanner ran.
const std::u16string kContent = u"Sub vb\nfunction js() {}";

Item BraceItem(const std::string& language) { return {"function js()", 7, 18, language}; }
Item VbItem(const std::string& language) { return {"Sub vb()", 0, 6, language}; }

std::vector<Item> Tree(const char* tag_text) {
  ItemSink sink;
  ScriptTreeHook(tag_text, kContent.c_str(), &CollectItems, &sink);
  return sink.items;
}

// Installs a language map read from an INI text for one test and removes it afterwards.
class LanguageMapTest : public ::testing::Test {
 protected:
  void UseIni(const std::string& ini_text) {
    LanguageMap = std::make_unique<TStringList>();
    FillLanguageMap(*LanguageMap, IniSectionEntries(ini_text, kScriptNamesSection));
  }
  void TearDown() override { UnloadLanguageMap(); }
};

struct Route {
  const char* tag;
  std::vector<Item> items;
};

void CheckRoutes(const std::vector<Route>& routes) {
  for (const Route& r : routes) {
    SCOPED_TRACE(r.tag);
    EXPECT_EQ(Tree(r.tag), r.items);
  }
}

TEST_F(LanguageMapTest, RoutingWithoutAMap) {
  CheckRoutes({
      {"SCRIPT language=javascript", {BraceItem("javascript")}},
      {"SCRIPT language=\"JAVAscript\"", {BraceItem("JAVAscript")}},
      {"SCRIPT language=VBScript", {VbItem("VBScript")}},
      {"SCRIPT language=php", {BraceItem("php")}},
      {"SCRIPT language=JavaScript runat=SERVER", {BraceItem("ASP-JavaScript")}},
      {"SCRIPT language=vbscript runat=Server", {VbItem("ASP-vbscript")}},
      {"SCRIPT language=Php runat=server", {BraceItem("Php")}},
      {"SCRIPT language=JavaScript runat=client", {BraceItem("JavaScript")}},
      {"SCRIPT language=JScript", {}},
      {"SCRIPT", {}},
      {"SCRIPT type=text/javascript lang=javascript", {}},
      {"_PHP", {BraceItem("PHP")}},
      {"_PHP language=VBScript runat=server", {BraceItem("PHP")}},
      {"_ASP language=JavaScript", {BraceItem("ASP-JavaScript")}},
      {"_ASP language=vbscript", {VbItem("ASP-vbscript")}},
      {"_ASP language=php", {BraceItem("php")}},
      {"_ASP", {}},
      {"_ASP language=perl", {}},
      // Names that differ from the server-side blocks in letter case are routed like SCRIPT.
      {"_asp language=JavaScript", {BraceItem("JavaScript")}},
      {"_Asp language=JavaScript runat=server", {BraceItem("ASP-JavaScript")}},
      {"_php language=vbscript", {VbItem("vbscript")}},
      {"_php", {}},
      {"", {}},
  });
  ItemSink sink;
  ScriptTreeHook(nullptr, kContent.c_str(), &CollectItems, &sink);
  ScriptTreeHook("SCRIPT language=JavaScript", nullptr, &CollectItems, &sink);
  EXPECT_TRUE(sink.items.empty());
}

TEST_F(LanguageMapTest, RoutingThroughTheMap) {
  UseIni(
      "[ScriptNames]\n"
      "JScript=JavaScript\n"
      "VBS = VBScript\n"
      "php5='php'\n"
      "JavaScript=\n"
      "Chain=JScript\n"
      "VBScript=Perl\n");
  CheckRoutes({
      // Items carry the name as the document writes it, never the map's value.
      {"SCRIPT language=jscript", {BraceItem("jscript")}},
      {"SCRIPT language=VBS runat=server", {VbItem("ASP-VBS")}},
      {"SCRIPT language=php5 runat=server", {BraceItem("php5")}},
      {"_ASP language=jscript", {BraceItem("ASP-jscript")}},
      {"_ASP language=PHP5", {BraceItem("PHP5")}},
      {"_PHP language=VBS", {BraceItem("PHP")}},
      // A line with an empty value is no line at all.
      {"SCRIPT language=JavaScript", {BraceItem("JavaScript")}},
      // The map is followed one step only.
      {"SCRIPT language=Chain", {}},
      // A mapped value wins over the name itself.
      {"SCRIPT language=VBScript", {}},
      {"_ASP language=VBScript", {}},
  });
}

// The hook remembers what it read from recent tags, never where the map sent them: the same
// tag texts route anew once the map changes.
TEST_F(LanguageMapTest, RoutingFollowsTheMapThatHoldsAtEachCall) {
  const std::vector<Route> before = {
      {"SCRIPT language=VBScript runat=server", {VbItem("ASP-VBScript")}},
      {"_ASP language=JScript", {}},
  };
  CheckRoutes(before);
  UseIni("[ScriptNames]\nVBScript=Perl\nJScript=JavaScript\n");
  CheckRoutes({
      {"SCRIPT language=VBScript runat=server", {}},
      {"_ASP language=JScript", {BraceItem("ASP-JScript")}},
  });
  UnloadLanguageMap();
  CheckRoutes(before);
}

TEST_F(LanguageMapTest, MapKeepsTheKeysInFileOrder) {
  UseIni("[scriptnames]\nB=2\nA=1\nb=3\n[ScriptNames]\nC=4\n");
  ASSERT_EQ(LanguageMap->Count(), 3);
  EXPECT_EQ(LanguageMap->EntryAt(0), "B=2");
  EXPECT_EQ(LanguageMap->EntryAt(1), "A=1");
  // A repeated key reads the value of its first line, as the profile reader answers.
  EXPECT_EQ(LanguageMap->EntryAt(2), "b=2");
  EXPECT_EQ(LanguageMap->ValueOf("b"), "2");
}

TEST_F(LanguageMapTest, LoadReadsTheIniBesideTheModule) {
  // In this test program the module is the test executable itself.
  const std::string ini_path = IniPathFor(platform::OwnModulePath());
  std::remove(ini_path.c_str());
  LoadLanguageMap();
  ASSERT_NE(LanguageMap, nullptr);
  EXPECT_EQ(LanguageMap->Count(), 0);

  std::ofstream(ini_path, std::ios::binary) << "; names\r\n[ScriptNames]\r\nJScript=JavaScript\r\n";
  LoadLanguageMap();
  std::remove(ini_path.c_str());
  ASSERT_EQ(LanguageMap->Count(), 1);
  EXPECT_EQ(LanguageMap->EntryAt(0), "JScript=JavaScript");
  EXPECT_EQ(Tree("SCRIPT language=jscript"), std::vector<Item>{BraceItem("jscript")});
}

TEST(IniPath, ExtensionOfTheFileNameReplaced) {
  const std::string long_folder = "/" + std::string(300, 'd') + ".x";
  struct Case {
    std::string module, ini;
  } cases[] = {
      {"/opt/kpx/Treeline.kpx", "/opt/kpx/Treeline.ini"},
      {"/opt/kpx.d/Treeline", "/opt/kpx.d/Treeline.ini"},
      {"C:\\Program Files\\Ed.it\\Treeline.kpx", "C:\\Program Files\\Ed.it\\Treeline.ini"},
      {"C:\\Ed.it\\Treeline", "C:\\Ed.it\\Treeline.ini"},
      {"C:Treeline", "C:Treeline.ini"},
      {"Treeline.v2.kpx", "Treeline.v2.ini"},
      {"", ".ini"},
      // A long path is taken whole.
      {long_folder + "/Treeline.kpx", long_folder + "/Treeline.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(IniPathFor(c.module), c.ini);
  }
}

}  // namespace
}  // namespace kpx
