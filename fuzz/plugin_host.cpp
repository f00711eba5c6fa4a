/*
 * Loading and registration meet in one global pointer. LoadPlugin aims it at the module's entry in
 * a process-wide map and calls AutoRegister; the module then calls back into the exported entry
 * points, which store its hooks through that pointer. Outside that call the pointer is null, and a
 * registration that would be stored aborts. The lookups at the end read the filled tables. Nothing
 * here locks, so loads must not overlap.
 */
#include "fuzz/plugin_host.h"

#include <string>

#include "common/platform.h"
#include "fuzz/fuzz_support.h"

namespace kpx::fuzz {
namespace {

// Where the registration entry points put what a module registers while its AutoRegister runs.
PluginHooks* g_registering = nullptr;

// Constructing a std::string from a null pointer is undefined, so null becomes the empty string; a
// null name and "" therefore share one key.
std::string Text(const char* text) { return text == nullptr ? std::string() : text; }

}  // namespace
}  // namespace kpx::fuzz

// The six entry points, exported from the fuzz executable (host_exports.list) so that the
// module's host binding finds them by name.
extern "C" {

// These three kinds of registration are accepted but not recorded, so no lookup can return their
// hooks.
void KPX_CALL RegisterEditPlugin(void) {}
void KPX_CALL RegisterTypeEditPlugin(void) {}
void KPX_CALL RegisterTypeValidatePlugin(void) {}

void KPX_CALL RegisterValidatePlugin(const char* tag_name, const char* attribute_name,
                                     TAttributeHook hook) {
  using kpx::fuzz::g_registering;
  FUZZ_CHECK(g_registering != nullptr, "registration outside AutoRegister");
  // Registering the same pair again replaces the earlier hook, as in the other tables.
  g_registering->attribute[{kpx::fuzz::Text(tag_name), kpx::fuzz::Text(attribute_name)}] = hook;
}

void KPX_CALL RegisterInclusion(const char* kind, const char* tag_name, TInclusionHook hook) {
  using kpx::fuzz::g_registering;
  FUZZ_CHECK(g_registering != nullptr, "registration outside AutoRegister");
  const std::string k = kpx::fuzz::Text(kind);
  if (k == "tree") {
    // Both kinds arrive as TInclusionHook, and only the kind text tells the real signature; the
    // cast restores it before the hook is stored. The match is exact, so "Tree" would abort.
    g_registering->tree[kpx::fuzz::Text(tag_name)] = reinterpret_cast<TTreeHook>(hook);
  } else if (k == "check") {
    g_registering->check[kpx::fuzz::Text(tag_name)] = reinterpret_cast<TCheckHook>(hook);
  } else {
    FUZZ_CHECK(false, "unknown inclusion kind " + kpx::fuzz::Printable(k));
  }
}

void KPX_CALL RegisterParseAssemblePlugins(const char* tag_name, TParseHook parse,
                                           TAssembleHook assemble) {
  using kpx::fuzz::g_registering;
  FUZZ_CHECK(g_registering != nullptr, "registration outside AutoRegister");
  g_registering->parse_assemble[kpx::fuzz::Text(tag_name)] = {parse, assemble};
}

}  // extern "C"

namespace kpx::fuzz {

std::string PluginPath(const std::string& file_name) {
  return std::string(KPX_PLUGIN_DIR) + "/" + file_name;
}

const PluginHooks& LoadPlugin(const std::string& file_name) {
  static auto* const loaded = new std::map<std::string, PluginHooks>;  // kept to the end
  auto found = loaded->find(file_name);
  // A repeated call ends here, so AutoRegister runs once per file name.
  if (found != loaded->end()) return found->second;

  const std::string path = PluginPath(file_name);
  std::string error;
  platform::ModuleHandle module = platform::LoadModuleFromPath(path, &error);
  FUZZ_CHECK(module != nullptr, path + ": " + error);
  auto auto_register =
      reinterpret_cast<TAutoRegister>(platform::FindExport(module, "AutoRegister"));
  FUZZ_CHECK(auto_register != nullptr, path + " exports no AutoRegister");
  // Map nodes do not move on insertion, so this reference stays valid when other modules are
  // loaded later.
  PluginHooks& hooks = (*loaded)[file_name];
  g_registering = &hooks;
  auto_register();
  g_registering = nullptr;
  // The module stays loaded for the rest of the process.
  return hooks;
}

TTreeHook TreeHook(const PluginHooks& hooks, const std::string& tag) {
  const auto found = hooks.tree.find(tag);
  FUZZ_CHECK(found != hooks.tree.end(), "no tree hook for " + tag);
  return found->second;
}

TCheckHook CheckHook(const PluginHooks& hooks, const std::string& tag) {
  const auto found = hooks.check.find(tag);
  FUZZ_CHECK(found != hooks.check.end(), "no check hook for " + tag);
  return found->second;
}

TAttributeHook AttributeHook(const PluginHooks& hooks, const std::string& tag,
                             const std::string& attribute) {
  // Both halves must match exactly, case included.
  const auto found = hooks.attribute.find({tag, attribute});
  FUZZ_CHECK(found != hooks.attribute.end(), "no attribute hook for " + tag + " " + attribute);
  return found->second;
}

std::pair<TParseHook, TAssembleHook> ParseAssembleHooks(const PluginHooks& hooks,
                                                        const std::string& tag) {
  const auto found = hooks.parse_assemble.find(tag);
  FUZZ_CHECK(found != hooks.parse_assemble.end(), "no parse/assemble hooks for " + tag);
  return found->second;
}

}  // namespace kpx::fuzz
