// Rendering the result records of the page commands (page_results.h) in one output format.
//
// A renderer is handed the result of each page as soon as that page is done and answers the
// text to write for it now (the streaming formats), then the text to write after the last page
// (the formats that are one document). Renderers only format: they call no hook and write to no
// stream, so the command decides where the text goes.
#ifndef KPX_HOST_PAGE_RENDER_H_
#define KPX_HOST_PAGE_RENDER_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

// Hands a piece of output text on; false when it could not be written.
using TextWriter = std::function<bool(std::string_view)>;

// The outline of one page written as the hooks report it (RunOptions::outline_sink): the text
// that the renderer's Page() gives for the page, handed to the writer in pieces as they fill.
class OutlineStream : public OutlineSink {
 public:
  // Writes what is left of the page's text; false when a write failed.
  virtual bool Finish(const PageResult& page) = 0;
};

class PageRenderer {
 public:
  virtual ~PageRenderer() = default;
  // For a format whose outline of a page is line after line: a stream that writes it as the
  // hooks report it, so that the page's records are never held; then Page() is not called for
  // the page. Null for formats that need a page's records whole.
  virtual std::unique_ptr<OutlineStream> StreamOutline(const TextWriter&) { return nullptr; }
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
