#include "treeline/parse_scripts.h"

#include <string>
#include <string_view>

#include "common/platform.h"
#include "treeline/brace_scanner.h"
#include "treeline/script_tag.h"
#include "treeline/script_tag_cache.h"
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

// The scanner of a block whose language is written `written`: that of the map's translation,
// or, when the map has none, `own`, the scanner of the name itself (ScannerOf(written)). The
// map is followed one step only.
ScriptScanner MappedScanner(std::string_view written, ScriptScanner own) {
  const std::string_view mapped = LanguageMap != nullptr && LanguageMap->Count() > 0
                                      ? LanguageMap->ValueOf(written)
                                      : std::string_view();
  return mapped.empty() ? own : ScannerOf(mapped);
}

// Hands the content to `scanner`. The label is the name as the document writes it, after
// `prefix` for JavaScript and VBScript and alone for PHP; other languages have no scanner.
void ScanAs(ScriptScanner scanner, std::string_view prefix, std::string_view written,
            const char16_t* content, TTreeItemCallback callback, void* user_data) {
  std::string label(prefix);
  label.append(written);
  switch (scanner) {
    case ScriptScanner::kBrace:
      ScanBraceFunctions(label.c_str(), content, callback, user_data);
      break;
    case ScriptScanner::kVb:
      ScanVbProcedures(label.c_str(), content, callback, user_data);
      break;
    case ScriptScanner::kPhp:
      ScanPhpFunctions(label.c_str() + prefix.size(), content, callback, user_data);
      break;
    case ScriptScanner::kNone:
      break;
  }
}

// The readings of the start tags last seen: a page repeats a few tag texts block after block.
constinit ScriptTagCache g_tag_cache;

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
  const ScriptTag tag = g_tag_cache.Read(tag_text == nullptr ? "" : tag_text);
  if (tag.php_block) {
    ScanPhpFunctions("PHP", content, callback, user_data);
  } else {
    ScanAs(MappedScanner(tag.written, tag.scanner), tag.server ? "ASP-" : "", tag.written, content,
           callback, user_data);
  }
}

void RouteScript(std::string_view language, const char16_t* content, TTreeItemCallback callback,
                 void* user_data) {
  ScanAs(MappedScanner(language, ScannerOf(language)), "ASP-", language, content, callback,
         user_data);
}

}  // namespace kpx
