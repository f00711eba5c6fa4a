// The answers of the language server's features, built from the page results of one open
// document: document symbols, diagnostics, code actions and the edits of the commands.
// Each function is pure apart from the hook calls that PageResults makes.
#ifndef KPX_HOST_LSP_FEATURES_H_
#define KPX_HOST_LSP_FEATURES_H_

#include <string_view>

#include "host/lsp/document_store.h"
#include "host/lsp/page_results.h"
#include "host/lsp/protocol.h"

namespace kpx::host::lsp {

inline constexpr std::string_view kDoctypeSetCommand = "kpx.doctype.set";
inline constexpr std::string_view kMetaEditCommand = "kpx.meta.edit";

// textDocument/documentSymbol: DocumentSymbol[], one per script block with its items as
// children; a block that lies inside another (a server block inside a SCRIPT) nests in it.
Json DocumentSymbols(const PageResults& results, const OpenDocument& document,
                     PositionEncoding encoding);

// The params of textDocument/publishDiagnostics for the document's current text.
Json Diagnostics(const PageResults& results, const OpenDocument& document,
                 PositionEncoding encoding);

// textDocument/codeAction: the rewrites that apply to the tags the range touches.
Json CodeActions(const PageResults& results, const OpenDocument& document, const Json& params,
                 const ClientAbilities& client);

// The WorkspaceEdit of workspace/executeCommand's command and arguments (the document's URI
// first); throws RpcError when the command is unknown, its arguments malformed or the plug-ins
// refuse the rewrite.
Json CommandEdit(const PageResults& results, DocumentStore& documents, const Json& params,
                 const ClientAbilities& client);

// A WorkspaceEdit that replaces one range of a document.
Json ReplaceEdit(const OpenDocument& document, UnitRange range, std::u16string_view text,
                 const ClientAbilities& client);

}  // namespace kpx::host::lsp

#endif  // KPX_HOST_LSP_FEATURES_H_
