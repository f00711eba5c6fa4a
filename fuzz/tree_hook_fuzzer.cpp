// Treeline's tree hook, called through the address the module registers, with any tag text and
// any content.
//
// Invariants: the items are exactly those of the scanner that the tag's routing picks, called
// directly with the language label that the routing makes (a "_PHP" block: PHP; an "_ASP"
// block: "ASP-" + language for JavaScript and VBScript; any other tag: its language, with
// "ASP-" for runat=server, after the module's language map); the items' text order, positions
// and label hold as for every scanner; a false answer or an exception from the callback ends
// the call after exactly the items before it.
#include <algorithm>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/string_list.h"
#include "common/tag.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/plugin_host.h"
#include "treeline/brace_scanner.h"
#include "treeline/parse_scripts.h"
#include "treeline/vb_scanner.h"

namespace kpx::fuzz {
namespace {

const char* const kTags[] = {"SCRIPT", "_ASP", "_PHP"};
TTreeHook g_hooks[3] = {};
// The module's language map, read from its INI file the way the module reads it.
TStringList* g_map = nullptr;

using Scanner = void (*)(const char*, const char16_t*, TTreeItemCallback, void*);

// The scanner and label that the routing picks for a tag text; a null scanner for none.
struct Route {
  Scanner scanner = nullptr;
  std::string label;
};

Route ExpectedRoute(const char* tag_text) {
  TTag tag;
  tag.SetText(tag_text);
  if (tag.Name == "_PHP") return {&ScanPhpFunctions, "PHP"};
  const std::string written(tag.GetAttribute("language"));
  std::string language(g_map->ValueOf(written));
  if (language.empty()) language = written;
  std::string prefix = "ASP-";
  if (tag.Name != "_ASP" && !LocaleSameText(tag.GetAttribute("runat"), "server")) prefix.clear();
  if (LocaleSameText(language, "JavaScript")) return {&ScanBraceFunctions, prefix + written};
  if (LocaleSameText(language, "VBScript")) return {&ScanVbProcedures, prefix + written};
  if (LocaleSameText(language, "PHP")) return {&ScanPhpFunctions, written};
  return {};
}

}  // namespace
}  // namespace kpx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace kpx::fuzz;
  const PluginHooks& hooks = LoadPlugin("Treeline.kpx");
  for (int i = 0; i < 3; ++i) g_hooks[i] = TreeHook(hooks, kTags[i]);
  const std::string ini = kpx::IniPathFor(PluginPath("Treeline.kpx"));
  g_map = new kpx::TStringList;  // kept to the end
  kpx::FillLanguageMap(*g_map, kpx::platform::IniSectionEntries(ini, kpx::kScriptNamesSection));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx::fuzz;
  FuzzInput input(data, size);
  const uint8_t control = input.Byte();
  const TTreeHook hook = g_hooks[control % 3];
  const ExactText tag(input.Text());
  const ExactText16 content(WidenFuzzBytes(input.Rest()));

  TreeSink through_hook;
  hook(tag.get(), content.get(), &CollectTreeItem, &through_hook);

  const Route route = ExpectedRoute(tag.get());
  TreeSink direct;
  if (route.scanner != nullptr) {
    route.scanner(route.label.c_str(), content.get(), &CollectTreeItem, &direct);
  }
  FUZZ_CHECK(through_hook.items == direct.items,
             "the hook's items differ from the routed scanner's for tag " + Printable(tag.view()) +
                 ", label " + Printable(route.label));
  const size_t length = kpx::platform::UnicodeToAnsi(content.view()).size();
  CheckTreeItemOrder(through_hook.items, std::max(length, content.size()), route.label);

  CheckStopAndThrow(
      [&](TreeSink& sink) { hook(tag.get(), content.get(), &CollectTreeItem, &sink); },
      through_hook.items, static_cast<uint8_t>(control / 3), /*contained=*/true);
  return 0;
}
