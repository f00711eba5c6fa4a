// The language server in process, with the real plug-ins: the session rules, the errors that
// keep it going, and the features on small pages.
#include "host/lsp/server.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/lsp/framing.h"
#include "host/plugin_host.h"

namespace kpx::host::lsp {
namespace {

// Loads the plug-ins on the first call and shares them among all sessions. The set is never
// deleted, so the reference stays valid until the process ends and no destructor runs at exit.
const PluginSet& Plugins() {
  static const PluginSet* plugins = new PluginSet(LoadPlugins({DefaultPluginFolder()}));
  return *plugins;
}

// One session: messages in, then every message the server wrote.
class Session {
 public:
  // Queues a well-formed message; text in it must be valid UTF-8, because dump() throws otherwise.
  // Broken JSON has to go through Raw.
  Session& Send(const Json& message) { return Raw(Framed(message.dump())); }
  // Appends bytes as they stand, so the caller adds the framing. Nothing reaches the server until
  // Run.
  Session& Raw(const std::string& bytes) {
    input_ += bytes;
    return *this;
  }
  // Takes id 0, which leaves the ids from 1 up for a test's own requests.
  Session& Initialize(Json capabilities = Json::object()) {
    return Send({{"jsonrpc", "2.0"},
                 {"id", 0},
                 {"method", "initialize"},
                 {"params", {{"capabilities", std::move(capabilities)}}}});
  }
  Session& Request(int id, const std::string& method, Json params = Json::object()) {
    return Send(
        {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
  }
  Session& Notify(const std::string& method, Json params = Json::object()) {
    return Send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }
  Session& Open(const std::string& uri, const std::string& text,
                const std::string& language = "html") {
    return Notify("textDocument/didOpen",
                  {{"textDocument",
                    {{"uri", uri}, {"languageId", language}, {"version", 1}, {"text", text}}}});
  }

  // Runs the server over the input; the messages it wrote, in order.
  std::vector<Json> Run() {
    // Serve gets the whole input at once and returns at exit or at the end of the input, so a test
    // cannot react to an answer: replies to the server's own requests have to be queued
    // beforehand. The output is read back through MessageReader, and whatever that reports fails
    // the test. The input is kept, so a second Run would replay it from the start.
    std::istringstream in(input_);
    std::ostringstream out;
    std::ostringstream log;
    status_ = Serve(Plugins(), in, out, log);
    log_ = log.str();
    std::istringstream written(out.str());
    MessageReader reader(written, [](const std::string& line) { ADD_FAILURE() << line; });
    std::vector<Json> messages;
    while (std::optional<std::string> body = reader.Next()) messages.push_back(Json::parse(*body));
    return messages;
  }
  int status() const { return status_; }
  const std::string& log() const { return log_; }

  // The length counts bytes, not characters: an é in the body adds 2.
  static std::string Framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

 private:
  std::string input_;
  std::string log_;
  // Stays -1 until Run, which differs from both exit statuses the tests expect, 0 and 1.
  int status_ = -1;
};

// The answer with the id, or null.
Json AnswerTo(const std::vector<Json>& messages, const Json& id) {
  // Messages with a method are skipped because the server's own requests carry ids too. A null id
  // finds the error answers to messages whose id could not be used; a message without any id does
  // not match it.
  for (const Json& m : messages) {
    if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
  }
  return nullptr;
}

// Gives 0 for an answer without an error, and also for a null answer, so check first that an
// answer came.
int ErrorCode(const Json& answer) {
  return answer.contains("error") ? answer["error"]["code"].get<int>() : 0;
}

// Shows a missing or misplaced plug-in by itself, before it turns up as odd failures in the
// feature tests.
TEST(LspSession, LoadsTheRealPlugins) { ASSERT_EQ(Plugins().plugins.size(), 2u); }

// Each row is a whole session, the id whose answer counts, and the error code it must carry. The
// id is null where the server cannot take one from the message: unparsable JSON, an array as the
// body, or an id of the wrong type.
TEST(LspSession, LifecycleAndItsErrors) {
  const struct {
    const char* name;
    Session session;
    Json id;
    int code;
  } cases[] = {
      {"a request before initialize", Session().Request(1, "textDocument/documentSymbol"), 1,
       kServerNotInitialized},
      {"initialize twice", Session().Initialize().Request(1, "initialize"), 1, kInvalidRequest},
      {"an unknown method", Session().Initialize().Request(1, "textDocument/hover"), 1,
       kMethodNotFound},
      {"a request after shutdown",
       Session().Initialize().Request(1, "shutdown").Request(2, "shutdown"), 2, kInvalidRequest},
      {"bad JSON", Session().Initialize().Raw(Session::Framed("{\"id\":1,")), nullptr, kParseError},
      {"not an object", Session().Initialize().Raw(Session::Framed("[1]")), nullptr,
       kInvalidRequest},
      {"a method that is not a string", Session().Initialize().Send({{"id", 3}, {"method", 7}}), 3,
       kInvalidRequest},
      {"an id of the wrong type",
       Session().Initialize().Send({{"id", {1}}, {"method", "shutdown"}}), nullptr,
       kInvalidRequest},
      {"a document that was never opened",
       Session().Initialize().Request(1, "textDocument/documentSymbol",
                                      {{"textDocument", {{"uri", "file:///nope.htm"}}}}),
       1, kInvalidParams},
      {"a parameter of the wrong type",
       Session().Initialize().Request(1, "textDocument/documentSymbol", {{"textDocument", 5}}), 1,
       kInvalidParams},
      {"a position of the wrong type",
       Session()
           .Initialize()
           .Open("file:///a.htm", "<title>a</title>")
           .Request(1, "textDocument/codeAction",
                    {{"textDocument", {{"uri", "file:///a.htm"}}},
                     {"range", {{"start", {{"line", "0"}, {"character", 0}}}, {"end", 0}}}}),
       1, kInvalidParams},
      {"an unknown command",
       Session()
           .Initialize({{"workspace", {{"applyEdit", true}}}})
           .Request(1, "workspace/executeCommand", {{"command", "kpx.nope"}}),
       1, kInvalidParams},
  };
  // Copied because Run changes the session and the table is const.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Json> messages = c.session.Run();
    const Json answer = AnswerTo(messages, c.id);
    ASSERT_FALSE(answer.is_null());
    EXPECT_EQ(ErrorCode(answer), c.code) << answer.dump();
  }
}

// The status is 0 once shutdown was requested, whether the session then stops by exit or by the
// end of its input, and 1 when exit comes without shutdown. Request 2 stands after exit in the
// input and must stay unread.
TEST(LspSession, ExitStatusFollowsShutdown) {
  Session clean;
  clean.Initialize().Request(1, "shutdown").Notify("exit").Request(2, "shutdown");
  const std::vector<Json> messages = clean.Run();
  EXPECT_EQ(clean.status(), 0);
  EXPECT_TRUE(AnswerTo(messages, 2).is_null()) << "nothing is read after exit";

  Session abrupt;
  abrupt.Initialize().Notify("exit");
  abrupt.Run();
  EXPECT_EQ(abrupt.status(), 1);

  Session ended;  // the input ends without exit
  ended.Initialize().Request(1, "shutdown");
  ended.Run();
  EXPECT_EQ(ended.status(), 0);
}

// An unknown notification, a change to a document that is not open and a malformed didOpen all
// pass without an error message to the client. The failed change shows only in the log, which
// names its URI.
TEST(LspSession, NotificationsNeverGetAnAnswer) {
  Session session;
  session.Initialize()
      .Notify("$/cancelRequest", {{"id", 1}})
      .Notify("workspace/didChangeConfiguration", {{"settings", nullptr}})
      .Notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///never.htm"}}}})
      .Notify("textDocument/didOpen", {{"textDocument", 1}});
  const std::vector<Json> messages = session.Run();
  ASSERT_EQ(messages.size(), 1u);  // the answer to initialize
  EXPECT_NE(session.log().find("never.htm"), std::string::npos);
}

// The client's order decides: the first encoding the server knows is taken, so "latin-1",
// "utf-16", "utf-8" gives utf-16. With no list, or no known name in it, the result is utf-16 as
// well.
TEST(LspSession, NegotiatesThePositionEncoding) {
  const struct {
    Json offered;
    const char* chosen;
  } cases[] = {
      {nullptr, "utf-16"},
      {Json::array({"utf-8"}), "utf-8"},
      {Json::array({"utf-32", "utf-16"}), "utf-32"},
      {Json::array({"latin-1", "utf-16", "utf-8"}), "utf-16"},
      {Json::array({"latin-1"}), "utf-16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered.dump());
    Json capabilities = Json::object();
    // A null row leaves the capability out altogether, which is a different case from offering an
    // empty or unknown list.
    if (!c.offered.is_null()) capabilities["general"] = {{"positionEncodings", c.offered}};
    Session session;
    session.Initialize(capabilities);
    const Json answer = AnswerTo(session.Run(), 0);
    EXPECT_EQ(answer["result"]["capabilities"]["positionEncoding"], c.chosen);
  }
}

// The TITLE problem after an é and an emoji, in each encoding.
TEST(LspSession, DiagnosticsInTheNegotiatedUnit) {
  // The problem is the "<" before "b". Seven characters of tag come first, then é, the emoji and a
  // space: 7 + 1 + 2 + 1 = 11 in UTF-16, 7 + 2 + 4 + 1 = 14 in UTF-8, and 7 + 1 + 1 + 1 = 10 in
  // code points.
  const std::string page = "<title>\xC3\xA9\xF0\x9F\x98\x80 <b</title>";
  const struct {
    const char* encoding;
    int character;
  } cases[] = {{"utf-16", 11}, {"utf-8", 14}, {"utf-32", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    Session session;
    session.Initialize({{"general", {{"positionEncodings", {c.encoding}}}}})
        .Open("file:///t.htm", page);
    const std::vector<Json> messages = session.Run();
    // The answer to initialize, then the diagnostics that opening the page publishes unasked.
    ASSERT_EQ(messages.size(), 2u);
    const Json& params = messages[1]["params"];
    ASSERT_EQ(params["diagnostics"].size(), 1u);
    const Json& diagnostic = params["diagnostics"][0];
    EXPECT_EQ(diagnostic["range"]["start"]["character"], c.character);
    EXPECT_EQ(diagnostic["range"]["end"]["character"], c.character + 1);
    EXPECT_EQ(diagnostic["code"], "title-lt");
    EXPECT_EQ(diagnostic["source"], "kpx");
    EXPECT_EQ(diagnostic["severity"], 2);
  }
}

TEST(LspSession, ClosingClearsTheDiagnostics) {
  Session session;
  session.Initialize()
      .Open("file:///t.htm", "<title>a>b</title>")
      .Notify("textDocument/didClose", {{"textDocument", {{"uri", "file:///t.htm"}}}});
  const std::vector<Json> messages = session.Run();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1]["params"]["diagnostics"][0]["code"], "title-gt");
  // A client keeps the last list it got for a URI, so closing must publish an empty array; sending
  // nothing would leave the old problem on show.
  EXPECT_EQ(messages[2]["params"]["diagnostics"], Json::array());
}

// Every symbol's selectionRange lies inside its range, every name is non-empty, and a server
// block inside a SCRIPT nests inside it.
void CheckSymbols(const Json& symbols, int depth, int* deepest) {
  *deepest = std::max(*deepest, depth);
  // Compares the line first and the character second, so (1, 20) comes before (2, 0). Equal
  // positions pass, since a name may start or end exactly where its symbol does.
  const auto before = [](const Json& a, const Json& b) {
    return std::make_pair(a["line"].get<int>(), a["character"].get<int>()) <=
           std::make_pair(b["line"].get<int>(), b["character"].get<int>());
  };
  for (const Json& symbol : symbols) {
    SCOPED_TRACE(symbol["name"].dump());
    EXPECT_FALSE(symbol["name"].get<std::string>().empty());
    EXPECT_TRUE(before(symbol["range"]["start"], symbol["selectionRange"]["start"]));
    EXPECT_TRUE(before(symbol["selectionRange"]["end"], symbol["range"]["end"]));
    if (symbol.contains("children")) CheckSymbols(symbol["children"], depth + 1, deepest);
  }
}

TEST(LspSession, SymbolsNestAndStayInside) {
  const std::string page =
      "<script>\nfunction a() {}\nvar s = '<% Function F() %>';\nvar f = function () {};\n"
      "</script>\n<% Sub S()\nEnd Sub %>";
  Session session;
  session.Initialize()
      .Open("file:///n.asp", page, "asp")
      .Request(1, "textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///n.asp"}}}});
  // Copies the result: the answer is a temporary, and a reference into it would dangle after this
  // line. A missing answer or result gives null here, whose size 0 fails the next check.
  const Json symbols = AnswerTo(session.Run(), 1)["result"];
  ASSERT_EQ(symbols.size(), 2u) << symbols.dump();
  EXPECT_EQ(symbols[0]["name"], "SCRIPT JavaScript");
  EXPECT_EQ(symbols[1]["name"], "_ASP VBScript");
  int deepest = 0;
  CheckSymbols(symbols, 0, &deepest);
  // Level 0 holds the SCRIPT, level 1 its children, and level 2 the children of one of those.
  EXPECT_EQ(deepest, 2);
  bool nested_asp = false;
  for (const Json& child : symbols[0]["children"]) nested_asp |= child["name"] == "_ASP VBScript";
  EXPECT_TRUE(nested_asp) << symbols[0].dump();
}

// Five messages come back: the answer to initialize, the diagnostics, the server's applyEdit
// request, and the answers to requests 1 and 2. The client's reply "kpx-1" is queued before the
// server has asked anything, and gets no answer itself.
TEST(LspSession, ExecuteCommandSendsTheEdit) {
  const std::string page = "<meta http-equiv=\"refresh\" content=\"5\" url=\"next.htm\">";
  Session session;
  session.Initialize({{"workspace", {{"applyEdit", true}}}})
      .Open("file:///m.htm", page)
      .Request(1, "workspace/executeCommand",
               {{"command", "kpx.meta.edit"}, {"arguments", {"file:///m.htm", 1, "url", "b.htm"}}})
      .Send({{"jsonrpc", "2.0"}, {"id", "kpx-1"}, {"result", {{"applied", true}}}})
      .Request(2, "workspace/executeCommand",
               {{"command", "kpx.meta.edit"}, {"arguments", {"file:///m.htm", 2, "url", "b.htm"}}});
  const std::vector<Json> messages = session.Run();
  ASSERT_EQ(messages.size(), 5u);
  EXPECT_EQ(messages[2]["method"], "workspace/applyEdit");
  const Json edit = messages[2]["params"]["edit"]["changes"]["file:///m.htm"][0];
  // The edit replaces what lies between the angle brackets, from character 1 up to the closing
  // one, and moves the separate url attribute into content.
  EXPECT_EQ(edit["newText"], "meta http-equiv=\"refresh\" content=\"5;url=b.htm\"");
  EXPECT_EQ(edit["range"]["start"]["character"], 1);
  EXPECT_EQ(edit["range"]["end"]["character"], page.size() - 1);
  EXPECT_TRUE(messages[3]["result"].is_null());
  EXPECT_EQ(ErrorCode(messages[4]), kRequestFailed);  // there is no second META tag
}

}  // namespace
}  // namespace kpx::host::lsp

namespace kpx::host::lsp {
namespace {

// A 10 MiB page (script blocks all along, one TITLE problem at the very end) opens, changes and
// is outlined like a small one.
TEST(LspHugeDocument, TenMebibytePageKeepsWorking) {
  // Ten sections of 1 MiB: a script block, then lines of text.
  std::string page;
  // Counts the line breaks written so far, so after the loop it is the zero-based number of the
  // TITLE line. Whatever adds lines to the page must add to it too, or the edit and the expected
  // range miss their line.
  std::size_t lines = 0;
  const std::size_t sections = 10;
  for (std::size_t i = 0; i < sections; ++i) {
    page += "<script>\nfunction f() { return 'it''s'; }\n</script>\n";
    lines += 3;
    while (page.size() < (i + 1) * (1u << 20)) {
      page += "<p>Caf\xC3\xA9 text, a line of a long page.</p>\n";
      ++lines;
    }
  }
  page += "<title>a<b</title>\n";
  Session session;
  session.Initialize()
      .Open("file:///huge.htm", page)
      .Notify("textDocument/didChange",
              {{"textDocument", {{"uri", "file:///huge.htm"}, {"version", 2}}},
               {"contentChanges",
                {{{"range",
                   {{"start", {{"line", lines}, {"character", 7}}},
                    {"end", {{"line", lines}, {"character", 7}}}}},
                  {"text", "\xF0\x9F\x98\x80"}}}}})
      .Request(1, "textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///huge.htm"}}}});
  const std::vector<Json> messages = session.Run();
  ASSERT_EQ(messages.size(), 4u);
  const Json& changed = messages[2]["params"];
  EXPECT_EQ(changed["version"], 2);
  ASSERT_EQ(changed["diagnostics"].size(), 1u);
  // The "<" stood at character 8, after "<title>a". The emoji inserted at 7 pushes it on by two,
  // because no encoding was negotiated and UTF-16 counts a surrogate pair.
  EXPECT_EQ(changed["diagnostics"][0]["range"]["start"],
            Json({{"line", lines}, {"character", 10}}));
  EXPECT_EQ(AnswerTo(messages, 1)["result"].size(), sections);
}

}  // namespace
}  // namespace kpx::host::lsp

namespace kpx::host::lsp {
namespace {

// Deep nesting is refused before anything copies, dumps or compares it (those recurse): the
// answer names the limit, and a million levels do not exhaust the stack.
TEST(LspSession, DeepNestingIsRefused) {
  // The small depth shows that a count refuses the message; the large one shows that the check
  // itself does not recurse. The text is built as a string and sent raw, since dumping such a
  // value would recurse in the test.
  for (const std::size_t depth : {70u, 1000000u}) {
    SCOPED_TRACE(depth);
    const std::string deep = std::string(depth, '[') + std::string(depth, ']');
    Session session;
    session
        .Raw(Session::Framed(
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":)" + deep +
            "}}"))
        .Initialize()
        .Raw(Session::Framed(R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":)" +
                             deep + "}"))
        .Request(2, "shutdown");
    const std::vector<Json> messages = session.Run();
    ASSERT_EQ(messages.size(), 3u) << "a notification too deep is only logged";
    EXPECT_EQ(ErrorCode(messages[0]), kInvalidRequest);
    EXPECT_EQ(messages[0]["id"], 1);
    // The refused initialize does not count as the first one: the plain initialize after it is
    // accepted, not rejected as a repeat.
    EXPECT_EQ(ErrorCode(messages[1]), 0) << "the session goes on";
    EXPECT_EQ(messages[2]["id"], 2);
    EXPECT_NE(session.log().find("deeper than"), std::string::npos);
    EXPECT_EQ(session.status(), 0);
  }
}

}  // namespace
}  // namespace kpx::host::lsp

namespace kpx::host::lsp {
namespace {

// What a code action request gives depends on what the client said it can take: CodeAction
// literals or bare Commands that make the same edit, and disabled actions only for clients that
// show them.
TEST(LspSession, CodeActionsFollowTheClientsAbilities) {
  // The requested range covers both tags. The first can be edited; the second, with an arrow in
  // its URL, is the refused one, and shows up only as a disabled action.
  const std::string page =
      "<meta http-equiv=\"refresh\" content=\"5\" url=\"n.htm\">\n"
      "<meta http-equiv=\"refresh\" content=\"5\" url=\"\xE2\x86\x92.htm\">\n";
  const Json literals = {{"codeActionLiteralSupport", Json::object()}};
  const Json literals_and_disabled = {{"codeActionLiteralSupport", Json::object()},
                                      {"disabledSupport", true}};
  const struct {
    const char* name;
    Json code_action;
    std::vector<std::string> shapes;  // per action: "edit", "disabled" or a command name
  } cases[] = {
      {"bare commands, the refused tag left out", Json::object(), {"kpx.meta.edit"}},
      {"literals, the refused tag left out", literals, {"edit"}},
      {"literals with the refused tag disabled", literals_and_disabled, {"edit", "disabled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session session;
    session.Initialize({{"textDocument", {{"codeAction", c.code_action}}}})
        .Open("file:///m.htm", page)
        .Request(1, "textDocument/codeAction",
                 {{"textDocument", {{"uri", "file:///m.htm"}}},
                  {"range",
                   {{"start", {{"line", 0}, {"character", 0}}},
                    {"end", {{"line", 2}, {"character", 0}}}}},
                  {"context", {{"diagnostics", Json::array()}}}});
    const Json actions = AnswerTo(session.Run(), 1)["result"];
    std::vector<std::string> shapes;
    // The checks do not exclude each other, so an action with both an edit and a disabled reason
    // adds two shapes and fails the comparison.
    for (const Json& action : actions) {
      if (action.contains("edit")) shapes.push_back("edit");
      if (action.contains("disabled")) shapes.push_back("disabled");
      if (action.contains("command")) shapes.push_back(action["command"].get<std::string>());
    }
    EXPECT_EQ(shapes, c.shapes) << actions.dump();
    // Only bare commands carry their arguments at the top level. The test for an empty list keeps
    // actions[0] in range when the comparison above has already failed.
    if (!c.code_action.contains("codeActionLiteralSupport") && !actions.empty()) {
      EXPECT_EQ(actions[0]["arguments"], Json({"file:///m.htm", 1, "url", "n.htm"}));
    }
  }
}

}  // namespace
}  // namespace kpx::host::lsp
