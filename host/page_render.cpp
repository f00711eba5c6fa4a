/*
 * Maps an output format to the renderer that formats page results or to its --format name, and
 * turns file names into UTF-8.
 */
#include "host/page_render.h"

#include "host/encoding.h"

namespace kpx::host {

std::unique_ptr<PageRenderer> MakeRenderer(PageCommand command, OutputFormat format,
                                           const RenderOptions& options) {
  switch (format) {
    case OutputFormat::kText:
      // Leaves the switch for the final return, which also gives a value outside the enumerators
      // the text renderer.
      break;
    case OutputFormat::kJson:
      // One factory serves both JSON forms; its last argument chooses one record per line.
      return MakeJsonRenderer(command, options, false);
    case OutputFormat::kJsonl:
      return MakeJsonRenderer(command, options, true);
    case OutputFormat::kSarif:
      return MakeSarifRenderer(command, options);
    case OutputFormat::kGithub:
      return MakeGithubRenderer(command, options);
  }
  return MakeTextRenderer(command, options);
}

std::string_view OutputFormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::kText:
      return "text";
    case OutputFormat::kJson:
      return "json";
    case OutputFormat::kJsonl:
      return "jsonl";
    case OutputFormat::kSarif:
      return "sarif";
    case OutputFormat::kGithub:
      return "github";
  }
  return "";
}

// By way of UTF-16, a lone byte E9, invalid as UTF-8, becomes U+00E9 and then C3 A9.
std::string FileNameUtf8(const std::string& name) { return Utf16ToUtf8(ArgumentToUtf16(name)); }

}  // namespace kpx::host
