/*
 * Runs a JSON-RPC session on one thread: each framed message is parsed, sorted into request,
 * notification or response, and handled to its end before the next is read. Two tables map method
 * names to handlers, which share the open documents, the client's abilities and the flags for
 * initialize, shutdown and exit. Requests are answered with a result or an error, while failed
 * notifications are only logged. Initialize must come first, because it fixes the position
 * encoding that later answers use.
 */
#include "host/lsp/server.h"

#include <exception>
#include <utility>

#include "host/encoding.h"
#include "host/lsp/features.h"
#include "host/lsp/framing.h"

namespace kpx::host::lsp {
namespace {

constexpr int kSyncIncremental = 2;

// Messages nest a few levels; anything deeper than this is refused (the library's copies, dumps
// and comparisons recurse, so a deep value could exhaust the stack).
constexpr int kMaxDepth = 64;

// A member of a message by reference (never a copy), or a shared empty value.
const Json& MemberOr(const Json& object, const char* key, const Json& fallback) {
  // A value that is not an object contains no key and also gives the fallback. The result may
  // refer to the fallback, so callers pass static values, not temporaries.
  return object.contains(key) ? object[key] : fallback;
}
const Json& ParamsOf(const Json& message) {
  static const Json kNoParams = Json::object();
  return MemberOr(message, "params", kNoParams);
}

const std::string& StringAt(const Json& object, const char* key) {
  // A missing key makes at() throw the library's own exception, which Answer turns into an
  // invalid-parameters error, just like the wrong type below.
  const Json& value = object.at(key);
  if (!value.is_string()) {
    throw RpcError(kInvalidParams, std::string("\"") + key + "\" must be a string");
  }
  return value.get_ref<const std::string&>();
}

const Json& ObjectAt(const Json& object, const char* key) {
  // The type is tested before the lookup, since indexing a constant value requires an object that
  // has the key.
  if (!object.is_object() || !object.contains(key) || !object[key].is_object()) {
    throw RpcError(kInvalidParams, std::string("\"") + key + "\" must be an object");
  }
  return object[key];
}

int64_t VersionAt(const Json& document) {
  static const Json kNoVersion;
  const Json& version = MemberOr(document, "version", kNoVersion);
  // A missing or null version counts as 0, so it does not fail the message.
  return version.is_number_integer() ? version.get<int64_t>() : 0;
}

Json Capabilities(PositionEncoding encoding) {
  return {
      {"positionEncoding", EncodingName(encoding)},
      {"textDocumentSync",
       {{"openClose", true}, {"change", kSyncIncremental}, {"save", {{"includeText", false}}}}},
      {"documentSymbolProvider", true},
      {"codeActionProvider", {{"codeActionKinds", Json::array({"refactor.rewrite"})}}},
      {"executeCommandProvider",
       {{"commands", Json::array({kDoctypeSetCommand, kMetaEditCommand})}}},
  };
}

}  // namespace

// A request is served only if it has a row here; any other method is answered as unknown. A new
// handler therefore needs a row, and usually an entry in the capabilities too, so that clients
// know to call it.
const Server::RequestRow Server::kRequests[] = {
    {"initialize", &Server::Initialize},
    {"shutdown", &Server::Shutdown},
    {"textDocument/documentSymbol", &Server::DocumentSymbol},
    {"textDocument/codeAction", &Server::CodeAction},
    {"workspace/executeCommand", &Server::ExecuteCommand},
};

const Server::NotificationRow Server::kNotifications[] = {
    {"initialized", &Server::Initialized},          {"exit", &Server::Exit},
    {"$/cancelRequest", &Server::Cancel},           {"textDocument/didOpen", &Server::DidOpen},
    {"textDocument/didChange", &Server::DidChange}, {"textDocument/didClose", &Server::DidClose},
    {"textDocument/didSave", &Server::DidSave},
};

Server::Server(const PluginSet& plugins, std::ostream& out, std::ostream& log)
    : results_(plugins), out_(out), log_(log) {}

void Server::Handle(std::string_view body) {
  // The parser's callback can only drop a value, not say why, so this flag tells a pruned message
  // from a complete one.
  bool too_deep = false;
  Json message = Json::parse(
      body,
      [&too_deep](int depth, Json::parse_event_t, Json&) {
        if (depth <= kMaxDepth) return true;
        too_deep = true;
        return false;  // dropped, so that nothing deep is ever built
      },
      /*allow_exceptions=*/false);
  // With exceptions off, a syntax error yields a discarded value. The id cannot be known then, so
  // the answer carries a null id.
  if (message.is_discarded()) {
    RespondError(nullptr, kParseError, "the message is not valid JSON");
    return;
  }
  if (too_deep) {
    const std::string why =
        "the message nests deeper than " + std::to_string(kMaxDepth) + " levels";
    // The pruned message is never dispatched, as its parameters may be incomplete. Its id is
    // echoed only when it is a string or an integer; an id of another type is answered with null.
    const bool has_id = message.is_object() && message.contains("id");
    if (!has_id) {
      Log(why);  // a notification gets no answer
    } else if (message["id"].is_string() || message["id"].is_number_integer()) {
      RespondError(message["id"], kInvalidRequest, why);
    } else {
      RespondError(nullptr, kInvalidRequest, why);
    }
    return;
  }
  if (!message.is_object()) {
    RespondError(nullptr, kInvalidRequest, "a message must be a JSON object");
    return;
  }
  const bool has_method = message.contains("method");
  const bool has_id = message.contains("id");
  // The kind of message follows from its members: a method with an id is a request, a method alone
  // a notification, and an id with a result or an error a response. The method's type is settled
  // here, so the handlers below can read it as a string unchecked.
  if (has_method && !message["method"].is_string()) {
    RespondError(has_id ? message["id"] : Json(), kInvalidRequest, "\"method\" must be a string");
  } else if (has_method && has_id) {
    HandleRequest(message);
  } else if (has_method) {
    HandleNotification(message);
  } else if (has_id && (message.contains("result") || message.contains("error"))) {
    HandleResponse(message);
  } else {
    RespondError(has_id ? message["id"] : Json(), kInvalidRequest,
                 "a message needs a \"method\", or an \"id\" with a result");
  }
}

void Server::HandleRequest(const Json& message) {
  const Json& id = message["id"];
  // A null or fractional id is refused before any handler runs, so a request that could not be
  // answered properly has no effect.
  if (!id.is_string() && !id.is_number_integer()) {
    RespondError(nullptr, kInvalidRequest, "a request id must be a number or a string");
    return;
  }
  const std::string& method = message["method"].get_ref<const std::string&>();
  const Request* handler = nullptr;
  for (const RequestRow& row : kRequests) {
    if (row.method == method) handler = &row.handler;
  }
  // The order of these tests decides the error: after shutdown every request is refused, even a
  // known one, and before initialize an unknown method is reported as coming too early, not as
  // unknown.
  if (shut_down_) {
    RespondError(id, kInvalidRequest, "the server is shut down; only exit is accepted");
  } else if (!initialized_ && method != "initialize") {
    RespondError(id, kServerNotInitialized, "initialize must come first");
  } else if (!handler) {
    RespondError(id, kMethodNotFound, "unknown method: " + method);
  } else {
    // The answer is sent when the handler has returned, so messages that the handler sends itself
    // reach the client before it.
    Send(Answer(id, *handler, ParamsOf(message)));
  }
}

Json Server::Answer(const Json& id, Request handler, const Json& params) {
  Json answer = {{"jsonrpc", "2.0"}, {"id", id}};
  // The two specific exception types derive from std::exception, so they must be caught before it,
  // or every failure would be reported as an internal error.
  try {
    // The right side of an assignment is evaluated first, so a handler that throws leaves no
    // "result" member behind. The answer then holds only "error", as JSON-RPC requires.
    answer["result"] = (this->*handler)(params);
  } catch (const RpcError& error) {
    answer["error"] = {{"code", error.code()}, {"message", error.what()}};
  } catch (const Json::exception& error) {
    // The library throws when a handler reads a member that is missing or has another type, hence
    // the blame on the parameters.
    answer["error"] = {{"code", kInvalidParams}, {"message", error.what()}};
  } catch (const std::exception& error) {
    answer["error"] = {{"code", kInternalError}, {"message", error.what()}};
  }
  return answer;
}

void Server::HandleNotification(const Json& message) {
  const std::string& method = message["method"].get_ref<const std::string&>();
  // Only exit passes before initialize, so that a client can end a session it never started.
  if (!initialized_ && method != "exit") {
    Log("dropped before initialize: " + method);
    return;
  }
  for (const NotificationRow& row : kNotifications) {
    if (row.method != method) continue;
    // A notification has no id to answer, so a failure goes to the log and the session continues.
    try {
      (this->*row.handler)(ParamsOf(message));
    } catch (const std::exception& error) {
      Log(method + ": " + error.what());
    }
    return;
  }
  // Methods starting with "$/" are optional in the protocol and may be ignored, so they leave no
  // log line.
  if (!method.starts_with("$/")) Log("ignored notification: " + method);
}

void Server::HandleResponse(const Json& message) {
  // The only requests the server sends are workspace/applyEdit.
  if (message.contains("error")) {
    // Every part of the error is checked before use, since the client may send any shape; without
    // a readable message a fixed text is logged.
    const Json& error = message["error"];
    const bool has_text =
        error.is_object() && error.contains("message") && error["message"].is_string();
    Log("the client answered an edit with an error: " +
        (has_text ? error["message"].get<std::string>() : std::string("(no message)")));
  } else if (message["result"].is_object() && message["result"].value("applied", true) == false) {
    // A result without "applied" counts as applied and is not logged.
    Log("the client did not apply an edit");
  }
}

void Server::Send(const Json& message) {
  // The message goes out on one line without indentation. Bytes that are not valid UTF-8 are
  // written as the replacement character; the default handling would throw here, after the
  // handler's own exceptions have been dealt with.
  WriteMessage(out_, message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Server::Respond(const Json& id, Json result) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void Server::RespondError(const Json& id, int code, const std::string& message) {
  Send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::Notify(std::string_view method, Json params) {
  Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void Server::Log(const std::string& line) {
  const std::string text = "kpxhost lsp: " + line + "\n";
  log_.write(text.data(), static_cast<std::streamsize>(text.size()));
  log_.flush();
}

OpenDocument& Server::DocumentOf(const Json& params) {
  const std::string& uri = StringAt(ObjectAt(params, "textDocument"), "uri");
  OpenDocument* document = documents_.Find(uri);
  // Throwing here lets the callers use the document without a null check: a request gets the error
  // as its answer, a notification gets a log line.
  if (!document) throw RpcError(kInvalidParams, "the document is not open: " + uri);
  return *document;
}

void Server::PublishDiagnostics(const OpenDocument& document) {
  // This runs within the handling of an open or an accepted change, so the next message waits
  // until the problems have been sent.
  Notify("textDocument/publishDiagnostics", Diagnostics(results_, document, client_.encoding));
}

// ---- requests ----

Json Server::Initialize(const Json& params) {
  // A second initialize could change the encoding while documents are open, so it is refused and
  // the first choice stands.
  if (initialized_) throw RpcError(kInvalidRequest, "initialize came twice");
  static const Json kNoCapabilities = Json::object();
  // The abilities are stored before the answer is built, because the answer names the chosen
  // encoding. Parameters without capabilities give the defaults.
  client_ = AbilitiesFrom(params.is_object() ? MemberOr(params, "capabilities", kNoCapabilities)
                                             : kNoCapabilities);
  initialized_ = true;
  return {{"capabilities", Capabilities(client_.encoding)},
          {"serverInfo", {{"name", "kpxhost"}, {"version", KPX_VERSION}}}};
}

Json Server::Shutdown(const Json& /*params*/) {
  // Only the flag changes: the loop goes on reading, and requests are refused until exit arrives.
  shut_down_ = true;
  return nullptr;
}

Json Server::DocumentSymbol(const Json& params) {
  return DocumentSymbols(results_, DocumentOf(params), client_.encoding);
}

Json Server::CodeAction(const Json& params) {
  return CodeActions(results_, DocumentOf(params), params, client_);
}

Json Server::ExecuteCommand(const Json& params) {
  // The edit can reach the client only through a request of the server's own, so without that
  // ability the command fails before any work is done.
  if (!client_.apply_edit) {
    throw RpcError(kRequestFailed, "the client does not take workspace/applyEdit requests");
  }
  // The edit is computed before anything is sent, so a command that throws produces an error
  // answer and no edit request.
  Json edit = CommandEdit(results_, documents_, params, client_);
  Send({{"jsonrpc", "2.0"},
        {"id", "kpx-" + std::to_string(next_request_id_++)},
        {"method", "workspace/applyEdit"},
        {"params", {{"label", StringAt(params, "command")}, {"edit", std::move(edit)}}}});
  // The null result says only that the edit was sent. Whether the client applied it arrives later
  // as a response, which HandleResponse logs if it failed.
  return nullptr;
}

// ---- notifications ----

void Server::Initialized(const Json& /*params*/) {}

// The flag takes effect when Handle returns to the loop in Serve, which tests it before reading
// again.
void Server::Exit(const Json& /*params*/) { exited_ = true; }

// Requests are finished one at a time, so by the time a cancellation is read there is no running
// request left to stop.
void Server::Cancel(const Json& /*params*/) {}

void Server::DidOpen(const Json& params) {
  const Json& item = ObjectAt(params, "textDocument");
  // One branch is a temporary, so the conditional yields a new string, and the reference keeps it
  // alive to the end of the function. A missing or non-string language gives an empty one.
  const std::string& language = item.contains("languageId") && item["languageId"].is_string()
                                    ? item["languageId"].get_ref<const std::string&>()
                                    : std::string();
  OpenDocument& document = documents_.Open(StringAt(item, "uri"), language, VersionAt(item),
                                           Utf8ToUtf16(StringAt(item, "text")));
  PublishDiagnostics(document);
}

void Server::DidChange(const Json& params) {
  // This lookup also proves that "textDocument" is an object, which the indexing for the version
  // below depends on.
  OpenDocument& document = DocumentOf(params);
  static const Json kNoChanges;
  if (std::optional<std::string> error =
          documents_.Change(document, VersionAt(params["textDocument"]),
                            MemberOr(params, "contentChanges", kNoChanges), client_.encoding)) {
    // A rejected change publishes nothing, so the client keeps showing the problems of the last
    // accepted text.
    Log("didChange of " + document.uri + " ignored: " + *error);
    return;
  }
  PublishDiagnostics(document);
}

void Server::DidClose(const Json& params) {
  const std::string uri = StringAt(ObjectAt(params, "textDocument"), "uri");
  documents_.Close(uri);
  // Published problems stay visible until they are replaced, so an empty list is sent to clear
  // those of the closed document.
  Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
}

void Server::DidSave(const Json& /*params*/) {
  // The text is the client's: a save changes nothing that the server holds.
}

int Serve(const PluginSet& plugins, std::istream& in, std::ostream& out, std::ostream& log) {
  Server server(plugins, out, log);
  // The reader has no access to the server's log method, so its lines get the same prefix and
  // flush here and the log stays uniform.
  MessageReader reader(in, [&log](const std::string& line) {
    const std::string text = "kpxhost lsp: " + line + "\n";
    log.write(text.data(), static_cast<std::streamsize>(text.size()));
    log.flush();
  });
  // The exit flag is tested before each read; otherwise the loop would block waiting for input
  // after an exit notification. The end of the input leaves the loop as well, and both ways take
  // their status from the server.
  while (!server.exited()) {
    std::optional<std::string> body = reader.Next();
    if (!body) break;
    server.Handle(*body);
  }
  return server.ExitStatus();
}

}  // namespace kpx::host::lsp
