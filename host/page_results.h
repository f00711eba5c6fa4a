// The result records of the page path: what the hooks of the loaded plug-ins reported for one
// page, as plain values that every consumer reads the same way: the text, JSON, JSON-lines,
// SARIF and GitHub renderers (page_render.h) and the language server.
//
// How to use them:
// - RunPage / RunPageText (page_run.h) turn a page into one PageResult; nothing here calls a
//   hook or writes anywhere.
// - Every range is a TextRange of text offsets into result.document.text(): 0-based UTF-16 code
//   units, [begin, end). Place() turns one into 1-based lines and columns in the unit that a
//   consumer counts (ColumnUnit::kChar characters, kUtf16 UTF-16 units as LSP and SARIF count,
//   kByte bytes of the file); a language server subtracts 1 from both for its 0-based
//   positions. result.document.OffsetOf() goes the other way.
// - Texts (labels, languages, messages, field values) are UTF-8; `name` is the page's name as
//   the caller gave it (a path as typed, or whatever the caller passed).
// - A PageResult owns its Document, so it can be kept, moved and read on any thread; it is never
//   changed after RunPage returns.
#ifndef KPX_HOST_PAGE_RESULTS_H_
#define KPX_HOST_PAGE_RESULTS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/document.h"

namespace kpx::host {

// One item that a tree hook reported: a function, procedure or the like.
struct OutlineItem {
  std::string label;
  std::string language;
  TextRange range;  // in the page
  // As the hook reported them: 16-bit indexes into the block's content.
  int32_t hook_start = 0;
  int32_t hook_end = 0;
};

// A script block (or any element that a tree hook serves) with the items of its tree hooks, in
// the order of the plug-ins, each hook's items in the order reported.
struct Block {
  ElementKind kind = ElementKind::kScript;
  std::string tag_name;   // "SCRIPT", "TITLE", "_ASP", "_PHP"
  std::string language;   // as handed to the hooks ("JavaScript", "VBScript", "PHP", ...)
  std::size_t start = 0;  // the "<" that opens it (0 for a whole script file)
  TextRange content;
  std::vector<OutlineItem> items;
};

enum class Severity { kError, kWarning, kNote };
// "error", "warning", "note": the words of compilers, SARIF levels and GitHub's commands.
std::string_view SeverityName(Severity severity);

// One problem that a check hook reported.
struct Problem {
  std::string rule;  // stable id from the tag and the reported character: "title-lt", "title-gt"
  Severity severity = Severity::kWarning;
  std::string message;
  TextRange range;   // in the page
  uint8_t kind = 0;  // as the hook reported it (1: a warning)
};

// The four fields of the DOCTYPE declaration, as the parse hook split them.
struct DoctypeFields {
  std::size_t start = 0;              // the "<"
  TextRange range;                    // the declaration without its angle brackets
  std::array<std::string, 4> values;  // in the order of kDoctypeFieldNames
};
inline constexpr std::array<std::string_view, 4> kDoctypeFieldNames = {"type", "scope", "dtd",
                                                                       "uri"};

// A META start tag.
struct MetaTag {
  std::size_t start = 0;  // the "<"
  TextRange range;        // the tag without its angle brackets
  std::string text;
};

// Something that kept a result from being complete: no DOCTYPE declaration, a hook that failed.
struct PageError {
  std::optional<std::size_t> at;  // where in the page, when it has a place
  std::string message;
};

struct PageResult {
  std::string name;
  Document document;
  std::vector<Block> blocks;      // outline
  std::vector<Problem> problems;  // check
  std::optional<DoctypeFields> doctype;
  std::vector<MetaTag> metas;
  std::vector<PageError> errors;
};

// Receives the outline of a page as the tree hooks report it, in the page's order: OnBlock with
// a block's fields and no items, then OnItem for each of its items. RunPage hands the outline to
// a sink of its own that keeps it in result.blocks unless RunOptions::outline_sink names
// another; then result.blocks stays empty, so that a caller that writes the outline as it comes
// never holds the records of a whole page.
class OutlineSink {
 public:
  virtual ~OutlineSink() = default;
  virtual void OnBlock(const PageResult& page, Block&& block) = 0;
  virtual void OnItem(const PageResult& page, OutlineItem&& item) = 0;
};

// A range as lines and columns: start at its first unit, end just past its last.
struct SourceRange {
  LineColumn start;
  LineColumn end;
};
SourceRange Place(const Document& document, TextRange range, ColumnUnit unit);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_RESULTS_H_
