// What Treeline's tree hook reads from the start tag of a block: the kind of block, the
// language as the document writes it and whether the block runs on the server; and the scanner
// that a language name picks. ReadScriptTag is the plain reading of a tag text; ScriptTagCache
// (script_tag_cache.h) keeps its answers for the last few texts.
#ifndef KPX_TREELINE_SCRIPT_TAG_H_
#define KPX_TREELINE_SCRIPT_TAG_H_

#include <cstdint>
#include <string_view>

namespace kpx {

// The scanners that a block can be handed to.
enum class ScriptScanner : std::uint8_t { kNone, kBrace, kVb, kPhp };

// The scanner of a language name: JavaScript (brace scanner), VBScript and PHP, equal as the
// locale compares ignoring case; kNone for every other name.
ScriptScanner ScannerOf(std::string_view language);

// The reading of one start tag. Nothing here depends on the language map: the hook applies the
// map to `written` on each call.
struct ScriptTag {
  // A "_PHP" block (the name exactly so): PHP, labelled "PHP", whatever its attributes say.
  bool php_block = false;
  // The labels get "ASP-" in front: an "_ASP" block (the name exactly so), or a runat
  // attribute of "server".
  bool server = false;
  // The language attribute as written; a view into the tag text.
  std::string_view written;
  // ScannerOf(written): the scanner when the language map has no translation of `written`.
  ScriptScanner scanner = ScriptScanner::kNone;
};

// Reads a start tag's text (the tag name and the language and runat attributes, as a TTag
// would give them).
ScriptTag ReadScriptTag(std::string_view tag_text);

}  // namespace kpx

#endif  // KPX_TREELINE_SCRIPT_TAG_H_
