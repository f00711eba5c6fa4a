/*
 * Feeds byte strings through MessageReader and compares the bodies that come out, and whether
 * anything was logged, then checks the framing WriteMessage produces. ReadAll drains the reader
 * until Next yields no value, so a case can pair a faulty message with a good one and show that
 * reading recovers.
 */
#include "host/lsp/framing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kpx::host::lsp {
namespace {

struct Read {
  std::vector<std::string> bodies;
  std::vector<std::string> log;
};

Read ReadAll(const std::string& input, std::size_t max_body = kDefaultMaxBody) {
  std::istringstream in(input);
  Read read;
  // The callback holds a reference to the local result, which is declared before the reader and so
  // outlives it.
  MessageReader reader(
      in, [&read](const std::string& line) { read.log.push_back(line); }, max_body);
  while (std::optional<std::string> body = reader.Next()) read.bodies.push_back(*body);
  return read;
}

std::string Framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(MessageReader, ReadsWhatItCanAndLogsTheRest) {
  // No blank line follows this line in its case, so the Content-Length after it belongs to the
  // same header block and must still count.
  const std::string long_line(kMaxHeaderLine + 100, 'x');
  // In the short-length case, 5 of the 7 bytes are taken as the body, leaving "1}" directly before
  // the next "Content-Length"; the reader must find that header in mid-line.
  const struct {
    const char* name;
    std::string input;
    std::vector<std::string> bodies;
    bool logs;
  } cases[] = {
      {"nothing", "", {}, false},
      {"two messages", Framed("{\"a\":1}") + Framed("{}"), {"{\"a\":1}", "{}"}, false},
      {"other headers and any case",
       "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-LENGTH:  2 \r\n\r\n{}",
       {"{}"},
       false},
      {"lines ended by LF alone", "Content-Length: 2\n\n{}", {"{}"}, false},
      {"blank lines between messages",
       "\r\n\r\n" + Framed("[]") + "\r\n" + Framed("{}"),
       {"[]", "{}"},
       false},
      {"no Content-Length", "Content-Type: x\r\n\r\n" + Framed("{}"), {"{}"}, true},
      {"a length that is no number", "Content-Length: 1x\r\n\r\n" + Framed("{}"), {"{}"}, true},
      {"a negative length", "Content-Length: -2\r\n\r\n" + Framed("{}"), {"{}"}, true},
      {"a length above the cap, its body skipped up to the next header",
       "Content-Length: 99999999999999999999999\r\n\r\n{\"big\":1}" + Framed("{}"),
       {"{}"},
       true},
      {"a body shorter than announced loses only itself",
       "Content-Length: 5\r\n\r\n{\"a\":1}" + Framed("{}"),
       {"{\"a\":", "{}"},
       true},
      {"an over-long header line is cut", long_line + "\r\n" + Framed("{}"), {"{}"}, true},
      {"the input ends inside a body", "Content-Length: 10\r\n\r\n{}", {}, true},
      {"the input ends inside a header", "Content-Length: 10\r\n", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = ReadAll(c.input, 1000);
    EXPECT_EQ(read.bodies, c.bodies);
    // Only the presence of a log line is compared, so its wording can change freely.
    EXPECT_EQ(!read.log.empty(), c.logs);
  }
}

// The limit is inclusive: 1000 bytes pass, 1001 are refused.
TEST(MessageReader, TakesABodyOfExactlyTheCap) {
  const std::string body(1000, ' ');
  EXPECT_EQ(ReadAll(Framed(body), 1000).bodies, std::vector<std::string>{body});
  EXPECT_TRUE(ReadAll(Framed(body + " "), 1000).bodies.empty());
}

// The two-byte \xC3\xA9 is one character, so the text has 9 characters but the length must be 10.
TEST(WriteMessage, FramesByTheBodysBytes) {
  std::ostringstream out;
  WriteMessage(out, "{\"x\":\"\xC3\xA9\"}");
  EXPECT_EQ(out.str(), "Content-Length: 10\r\n\r\n{\"x\":\"\xC3\xA9\"}");
}

}  // namespace
}  // namespace kpx::host::lsp
