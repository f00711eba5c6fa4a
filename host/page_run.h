// Running the hooks of the loaded plug-ins over one page, into its result records
// (page_results.h): the editor's side of the tree, check and parse hook calls.
#ifndef KPX_HOST_PAGE_RUN_H_
#define KPX_HOST_PAGE_RUN_H_

#include <string>

#include "host/page_results.h"
#include "host/plugin_host.h"

namespace kpx::host {

// Which records to make; the hooks of the others are not called.
struct RunOptions {
  bool outline = false;  // blocks with the items of their tree hooks
  bool check = false;    // problems from the check hooks
  bool doctype = false;  // the DOCTYPE fields (an error when the page has no declaration)
  bool metas = false;    // the META tags
  // Hand SCRIPT tags to the hooks as written, without the page's language added.
  bool as_written = false;
  // Where the outline goes instead of result.blocks; not owned, may be null.
  OutlineSink* outline_sink = nullptr;
};

// The records of a page read already; `name` is kept as given.
PageResult RunPage(const PluginSet& plugins, Document document, std::string name,
                   const RunOptions& options);

// The same for a text that arrives decoded (an editor's buffer): read as SourceKindOf(name)
// says, byte columns those of its UTF-8 form.
PageResult RunPageText(const PluginSet& plugins, std::u16string text, std::string name,
                       const RunOptions& options);

// The rule id of a problem that a check hook for `tag_name` reported at `character`:
// "title-lt" for "<" in a TITLE, "title-gt" for ">", "<tag>-char" for any other character.
std::string RuleId(std::string_view tag_name, char16_t character);

// The first loaded parse/assemble pair for "!DOCTYPE", or null.
const RecordedRegistration* FindDoctypeHooks(const PluginSet& plugins);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_RUN_H_
