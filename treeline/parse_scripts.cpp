#include "treeline/parse_scripts.h"

#include <iterator>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "common/tag.h"
#include "common/text.h"
#include "treeline/brace_scanner.h"
#include "treeline/vb_scanner.h"

namespace kpx {

namespace {

// The storage of LanguageMap, which has no static destructor: only UnloadLanguageMap destroys
// the map. A host that exits without unloading the module runs the module's static destructors
// first and its unload notification afterwards, so a destructor here would free the map once
// and the unload would free it again.
union LanguageMapStorage {
  constexpr LanguageMapStorage() : map() {}
  ~LanguageMapStorage() {}
  std::unique_ptr<TStringList> map;
};
constinit LanguageMapStorage g_language_map_storage;

}  // namespace

constinit std::unique_ptr<TStringList>& LanguageMap = g_language_map_storage.map;

namespace {

// The language whose scanner reads a block named `language`: the map's translation, or the
// name itself when the map has none. The map is followed one step only.
std::string_view MappedLanguage(std::string_view language) {
  const std::string_view mapped = LanguageMap != nullptr && LanguageMap->Count() > 0
                                      ? LanguageMap->ValueOf(language)
                                      : std::string_view();
  return mapped.empty() ? language : mapped;
}

// Hands the content to the scanner of the language `mapped`. The label is the name as the
// document writes it, after `prefix` for JavaScript and VBScript and alone for PHP; other
// languages have no scanner.
void ScanAs(std::string_view mapped, std::string_view prefix, std::string_view written,
            const char16_t* content, TTreeItemCallback callback, void* user_data) {
  std::string label(prefix);
  label.append(written);
  if (LocaleSameText(mapped, "JavaScript")) {
    ScanBraceFunctions(label.c_str(), content, callback, user_data);
  } else if (LocaleSameText(mapped, "VBScript")) {
    ScanVbProcedures(label.c_str(), content, callback, user_data);
  } else if (LocaleSameText(mapped, "PHP")) {
    ScanPhpFunctions(label.c_str() + prefix.size(), content, callback, user_data);
  }
}

}  // namespace

std::string IniPathFor(std::string_view module_path) {
  const std::size_t file_name = module_path.find_last_of("\\:/");
  const std::size_t dot = module_path.find_last_of('.');
  const bool has_extension =
      dot != std::string_view::npos && (file_name == std::string_view::npos || dot > file_name);
  std::string path(has_extension ? module_path.substr(0, dot) : module_path);
  path.append(".ini");
  return path;
}

void FillLanguageMap(TStringList& map, const std::vector<platform::IniEntry>& entries) {
  for (const platform::IniEntry& entry : entries) map.Append(entry.key + "=" + entry.value);
}

void LoadLanguageMap() {
  const std::string path = IniPathFor(platform::OwnModulePath());
  auto map = std::make_unique<TStringList>();
  FillLanguageMap(*map, platform::IniSectionEntries(path, kScriptNamesSection));
  LanguageMap = std::move(map);
}

void UnloadLanguageMap() { LanguageMap.reset(); }

void KPX_CALL ScriptTreeHook(const char* tag_text, const char16_t* content,
                             TTreeItemCallback callback, void* user_data) {
  // The tag is only read: its name and two attributes, as a TTag would give them.
  static constexpr std::string_view kNames[] = {"language", "runat"};
  std::string_view values[std::size(kNames)];
  const std::string_view name =
      ReadTagAttributes(tag_text == nullptr ? "" : tag_text, kNames, values);
  const std::string_view written = values[0];
  if (name == "_PHP") {
    ScanPhpFunctions("PHP", content, callback, user_data);
  } else if (name == "_ASP") {
    RouteScript(written, content, callback, user_data);
  } else {
    const std::string_view prefix = LocaleSameText(values[1], "server") ? "ASP-" : "";
    ScanAs(MappedLanguage(written), prefix, written, content, callback, user_data);
  }
}

void RouteScript(std::string_view language, const char16_t* content, TTreeItemCallback callback,
                 void* user_data) {
  ScanAs(MappedLanguage(language), "ASP-", language, content, callback, user_data);
}

}  // namespace kpx
