// Rendering the result records of the page commands (page_results.h) in one output format.
//
// A renderer is handed the result of each page as soon as that page is done and answers the
// text to write for it now (the streaming formats), then the text to write after the last page
// (the formats that are one document). Renderers only format: they call no hook and write to no
// stream, so the command decides where the text goes.
#ifndef KPX_HOST_PAGE_RENDER_H_
#define KPX_HOST_PAGE_RENDER_H_

#include <memory>
#include <string>

#include "host/page_results.h"

namespace kpx::host {

// The commands whose results are rendered; kMeta is meta without --edit, which lists the tags.
enum class PageCommand { kOutline, kCheck, kDoctype, kMeta };

enum class OutputFormat {
  kText,    // FILE:LINE:COL lines for a reader and for editors' error lists
  kJson,    // one JSON document
  kJsonl,   // one JSON record per line, written as each page is done
  kSarif,   // one SARIF 2.1.0 log
  kGithub,  // GitHub workflow commands (::warning ...), one per line
};

// "text", "json", "jsonl", "sarif", "github"; the names of --format.
std::string_view OutputFormatName(OutputFormat format);

struct RenderOptions {
  ColumnUnit unit = ColumnUnit::kChar;
  // SARIF: the folder that relative file names are relative to (an absolute path), and the
  // version of the tool.
  std::string base_folder;
  std::string tool_version;
};

class PageRenderer {
 public:
  virtual ~PageRenderer() = default;
  // The text for one page, written as soon as the page is done.
  virtual std::string Page(const PageResult& result) = 0;
  // The text written after the last page.
  virtual std::string Finish() = 0;
};

std::unique_ptr<PageRenderer> MakeRenderer(PageCommand command, OutputFormat format,
                                           const RenderOptions& options);

// The renderers of each format (render_text.cpp, render_json.cpp, render_sarif.cpp,
// render_github.cpp).
std::unique_ptr<PageRenderer> MakeTextRenderer(PageCommand command, const RenderOptions& options);
std::unique_ptr<PageRenderer> MakeJsonRenderer(PageCommand command, const RenderOptions& options,
                                               bool lines);
std::unique_ptr<PageRenderer> MakeSarifRenderer(PageCommand command, const RenderOptions& options);
std::unique_ptr<PageRenderer> MakeGithubRenderer(PageCommand command, const RenderOptions& options);

// The rule id under which outline items appear in SARIF and GitHub output.
inline constexpr std::string_view kOutlineItemRule = "outline-item";

// A file name as the command line gave it, as UTF-8: valid UTF-8 as it is, other bytes read as
// Windows-1252.
std::string FileNameUtf8(const std::string& name);

}  // namespace kpx::host

#endif  // KPX_HOST_PAGE_RENDER_H_
