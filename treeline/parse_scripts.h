// The script outline: Treeline's tree hook for SCRIPT elements and server-side "_ASP" and "_PHP"
// blocks, the language map that translates alternative language names, and the routing that
// picks a scanner and the language label of its items.
//
// LanguageMap is module-wide: LoadLanguageMap fills it while the module loads (after the host
// binding, before the host can call AutoRegister), hooks only read it, and UnloadLanguageMap
// destroys it while the module unloads (before the host reference is given back). Hooks run on
// the host's thread, one call at a time; nothing here takes a lock.
#ifndef KPX_TREELINE_PARSE_SCRIPTS_H_
#define KPX_TREELINE_PARSE_SCRIPTS_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/host_contract.h"
#include "common/platform.h"
#include "common/string_list.h"

namespace kpx {

// Alternative language names: one entry per key of the INI section "ScriptNames", in file
// order, as key "=" value. Null before the load and after the unload, which a lookup reads as an
// empty map. Constant-initialised, so it is valid before any constructor of the module runs;
// only UnloadLanguageMap destroys it, never a static destructor.
extern std::unique_ptr<TStringList>& LanguageMap;

// The INI section that holds the language names.
inline constexpr const char* kScriptNamesSection = "ScriptNames";

// The module's path with its extension replaced by ".ini": everything from the last "." of the
// file name on, or ".ini" appended when the file name has no ".".
std::string IniPathFor(std::string_view module_path);

// Appends one entry K "=" V to `map` for each INI entry, in order. The module reads the entries
// from its INI file; tests read them from an INI text.
void FillLanguageMap(TStringList& map, const std::vector<platform::IniEntry>& entries);

// Creates LanguageMap from the "ScriptNames" section of the INI file beside the module, read
// once. A missing file or section gives an empty map; nothing is reported. The map is built
// aside and stored only when it is whole: a load that fails part way leaves no map.
void LoadLanguageMap();
// Destroys LanguageMap.
void UnloadLanguageMap();

// Treeline's tree hook (registered for "SCRIPT", "_ASP" and "_PHP"): reads the start tag, picks
// the scanner and the language label, and hands content, callback and user data to the scanner.
void KPX_CALL ScriptTreeHook(const char* tag_text, const char16_t* content,
                             TTreeItemCallback callback, void* user_data);

// The routing of a server-side "_ASP" block whose "language" attribute is `language`.
void RouteScript(std::string_view language, const char16_t* content, TTreeItemCallback callback,
                 void* user_data);

}  // namespace kpx

#endif  // KPX_TREELINE_PARSE_SCRIPTS_H_
