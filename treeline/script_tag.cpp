/*
 * Reads a start tag into the facts that the tree hook routes by; the language map is applied
 * later, by the caller.
 */
#include "treeline/script_tag.h"

#include <iterator>

#include "common/tag.h"
#include "common/text.h"

namespace kpx {

// Mapped names come through here too, so one translated to an unlisted name gives kNone and its
// block is not scanned.
ScriptScanner ScannerOf(std::string_view language) {
  if (LocaleSameText(language, "JavaScript")) return ScriptScanner::kBrace;
  if (LocaleSameText(language, "VBScript")) return ScriptScanner::kVb;
  if (LocaleSameText(language, "PHP")) return ScriptScanner::kPhp;
  return ScriptScanner::kNone;
}

ScriptTag ReadScriptTag(std::string_view tag_text) {
  static constexpr std::string_view kNames[] = {"language", "runat"};
  std::string_view values[std::size(kNames)];
  const std::string_view name = ReadTagAttributes(tag_text, kNames, values);
  ScriptTag tag;
  tag.php_block = name == "_PHP";
  // values follows the order of kNames, so values[1] is "runat"; "_ASP" needs no such attribute.
  tag.server = name == "_ASP" || LocaleSameText(values[1], "server");
  tag.written = values[0];
  tag.scanner = ScannerOf(tag.written);
  return tag;
}

}  // namespace kpx
