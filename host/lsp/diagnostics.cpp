// textDocument/publishDiagnostics from the problems that the check hooks report.
#include "host/lsp/features.h"

namespace kpx::host::lsp {

namespace {
// The protocol's number for a warning.
constexpr int kSeverityWarning = 2;
}  // namespace

// Runs the check hooks on the page read from the current text and maps their ranges to client
// positions. Without problems the array is still sent, empty, which clears what the client showed
// before; the version ties the result to this text.
Json Diagnostics(const PageResults& results, const OpenDocument& document,
                 PositionEncoding encoding) {
  const PositionMapper mapper = document.Mapper(encoding);
  Json diagnostics = Json::array();
  for (const Problem& problem : results.Check(document.Page())) {
    diagnostics.push_back({{"range", RangeJson(mapper, problem.range)},
                           {"severity", kSeverityWarning},
                           {"source", "kpx"},
                           {"code", problem.rule},
                           {"message", problem.message}});
  }
  return {{"uri", document.uri}, {"version", document.version}, {"diagnostics", diagnostics}};
}

}  // namespace kpx::host::lsp
