#include "host/page_render.h"

#include "host/encoding.h"

namespace kpx::host {

std::unique_ptr<PageRenderer> MakeRenderer(PageCommand command, OutputFormat format,
                                           const RenderOptions& options) {
  switch (format) {
    case OutputFormat::kText:
      break;
    case OutputFormat::kJson:
      return MakeJsonRenderer(command, options);
  }
  return MakeTextRenderer(command, options);
}

std::string FileNameUtf8(const std::string& name) { return Utf16ToUtf8(ArgumentToUtf16(name)); }

}  // namespace kpx::host
