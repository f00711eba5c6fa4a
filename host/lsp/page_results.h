// The language server's one door into the page machinery: the hooks of the loaded plug-ins run
// on a read page, and their results as records placed by UTF-16 offsets into the page's text.
//
// Outline and Check give what `kpxhost outline` and `kpxhost check` give for the same page;
// the rewrites give the new text of one tag from the stage that `kpxhost doctype --set` and
// `kpxhost meta --edit` use (host/tag_rewrite.h), or the reason why not.
//
// Every hook call is made on the caller's thread, one at a time; the plug-in set must outlive
// the object.
#ifndef KPX_HOST_LSP_PAGE_RESULTS_H_
#define KPX_HOST_LSP_PAGE_RESULTS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/document.h"
#include "host/lsp/positions.h"
#include "host/page_results.h"
#include "host/plugin_host.h"

namespace kpx::host::lsp {

// The records of the page path (host/page_results.h) that the server passes on as they are:
// OutlineItem (label, language, range) and Problem (rule, severity, message, range).
using host::OutlineItem;
using host::Problem;

// One script block (SCRIPT element, ASP or PHP block, whole script file) with its items.
struct OutlineBlock {
  std::string tag_name;  // "SCRIPT", "_ASP", "_PHP"
  std::string language;  // UTF-8; may be empty
  UnitRange range;       // the whole element, its end tag or closing delimiter included
  UnitRange opening;     // its start tag or opening delimiter, inside `range`
  std::vector<OutlineItem> items;
};

// The new text of one tag, or why there is none.
struct TagRewrite {
  UnitRange range;  // the tag text without its angle brackets: what the rewrite replaces
  std::u16string text;
  std::string refusal;  // non-empty: no rewrite, and this is why
  bool applies = true;  // false: the rewrite has nothing to do on this tag at all
};

using FieldValues = std::vector<std::pair<std::string, std::string>>;  // name, UTF-8 value

class PageResults {
 public:
  explicit PageResults(const PluginSet& plugins) : plugins_(plugins) {}

  std::vector<OutlineBlock> Outline(const Document& page) const;
  std::vector<Problem> Check(const Document& page) const;

  // The range of the DOCTYPE declaration with its angle brackets, if the page has one.
  std::optional<UnitRange> DoctypeRange(const Document& page) const;
  // The declaration rebuilt with some fields set (the others as parsed).
  TagRewrite SetDoctype(const Document& page, const FieldValues& values) const;

  // The ranges of the META tags with their angle brackets, in page order.
  std::vector<UnitRange> MetaRanges(const Document& page) const;
  // META tag number `index` (from 0) with one attribute edited through the attribute hook.
  TagRewrite EditMeta(const Document& page, std::size_t index, const std::string& attribute,
                      const std::string& value) const;
  // The url attribute of META tag number `index` (UTF-8), empty when it has none.
  std::string MetaUrl(const Document& page, std::size_t index) const;
  // The attribute hook's answer to the tag's own url attribute set again: the refresh rule
  // then folds a separate url into the content. Refused when the tag has no url attribute or
  // the hook leaves it as it was (and then `applies` is false).
  TagRewrite FoldMetaUrl(const Document& page, std::size_t index) const;

 private:
  const PluginSet& plugins_;
};

}  // namespace kpx::host::lsp

#endif  // KPX_HOST_LSP_PAGE_RESULTS_H_
