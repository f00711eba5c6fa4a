// Shared pieces of the language server: the JSON-RPC error codes, the error that a handler
// throws to answer a request with one, what the client said it can do, and positions and
// ranges as the protocol writes them.
#ifndef KPX_HOST_LSP_PROTOCOL_H_
#define KPX_HOST_LSP_PROTOCOL_H_

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "host/lsp/positions.h"

namespace kpx::host::lsp {

using Json = nlohmann::ordered_json;

enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
  kRequestFailed = -32803,
};

// Thrown by a request handler: the request is answered with this error.
class RpcError : public std::runtime_error {
 public:
  RpcError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// What the client offered in `initialize`, as far as the server's answers depend on it.
struct ClientAbilities {
  PositionEncoding encoding = PositionEncoding::kUtf16;  // the one chosen
  bool code_action_literals = false;  // CodeAction objects rather than bare Commands
  bool disabled_actions = false;      // CodeAction.disabled
  bool document_changes = false;      // WorkspaceEdit.documentChanges
  bool apply_edit = false;            // the workspace/applyEdit request
};

ClientAbilities AbilitiesFrom(const Json& capabilities);

Json PositionJson(Position position);
Json RangeJson(const PositionMapper& mapper, UnitRange range);
// The offsets of a protocol Range; throws RpcError(kInvalidParams) when it is malformed.
UnitRange RangeFrom(const PositionMapper& mapper, const Json& range);

}  // namespace kpx::host::lsp

#endif  // KPX_HOST_LSP_PROTOCOL_H_
