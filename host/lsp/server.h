// The language server: JSON-RPC 2.0 messages in, answers and notifications out.
//
// Server::Handle takes one message body at a time, as MessageReader delivers them, and writes
// every answer and notification through WriteMessage before it returns. It keeps the state of
// the session (initialize, shutdown, exit), the client's abilities and the open documents, and
// calls the plug-ins only through PageResults, on the caller's thread.
//
// What it never does is fail: a body that is not JSON, a message that is not a request, a
// parameter of the wrong type, a document that was never opened each give an error answer (for
// a request) or a line on the log (for a notification), and the session goes on.
//
// Requests before initialize get ServerNotInitialized, requests after shutdown InvalidRequest,
// unknown requests MethodNotFound; unknown notifications and those before initialize are
// dropped. $/cancelRequest is accepted and has nothing to cancel: every request is answered
// before the next message is read.
#ifndef KPX_HOST_LSP_SERVER_H_
#define KPX_HOST_LSP_SERVER_H_

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "host/lsp/document_store.h"
#include "host/lsp/page_results.h"
#include "host/lsp/protocol.h"

namespace kpx::host::lsp {

class Server {
 public:
  Server(const PluginSet& plugins, std::ostream& out, std::ostream& log);

  void Handle(std::string_view body);
  // True once `exit` has come: the session is over.
  bool exited() const { return exited_; }
  // The process status for the end of the session: 0 when shutdown came first, else 1.
  int ExitStatus() const { return shut_down_ ? 0 : 1; }

 private:
  using Request = Json (Server::*)(const Json& params);
  using Notification = void (Server::*)(const Json& params);
  struct RequestRow {
    std::string_view method;
    Request handler;
  };
  struct NotificationRow {
    std::string_view method;
    Notification handler;
  };
  static const RequestRow kRequests[];
  static const NotificationRow kNotifications[];

  void HandleRequest(const Json& message);
  void HandleNotification(const Json& message);
  void HandleResponse(const Json& message);
  // Runs one request handler; its result or the error it threw as the answer.
  Json Answer(const Json& id, Request handler, const Json& params);

  void Send(const Json& message);
  void Respond(const Json& id, Json result);
  void RespondError(const Json& id, int code, const std::string& message);
  void Notify(std::string_view method, Json params);
  void Log(const std::string& line);

  OpenDocument& DocumentOf(const Json& params);
  void PublishDiagnostics(const OpenDocument& document);

  // Requests.
  Json Initialize(const Json& params);
  Json Shutdown(const Json& params);
  Json DocumentSymbol(const Json& params);
  Json CodeAction(const Json& params);
  Json ExecuteCommand(const Json& params);
  // Notifications.
  void Initialized(const Json& params);
  void Exit(const Json& params);
  void Cancel(const Json& params);
  void DidOpen(const Json& params);
  void DidChange(const Json& params);
  void DidClose(const Json& params);
  void DidSave(const Json& params);

  PageResults results_;
  std::ostream& out_;
  std::ostream& log_;
  DocumentStore documents_;
  ClientAbilities client_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exited_ = false;
  int64_t next_request_id_ = 1;
};

// Runs a session over `in` and `out` until exit or the end of the input; returns the status.
int Serve(const PluginSet& plugins, std::istream& in, std::ostream& out, std::ostream& log);

}  // namespace kpx::host::lsp

#endif  // KPX_HOST_LSP_SERVER_H_
