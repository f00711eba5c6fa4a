// The base layer of the language server protocol: messages framed by a `Content-Length` header.
//
// A message is a header block (lines ended by CR LF, then an empty line) followed by exactly
// Content-Length bytes of body. MessageReader reads bodies one after another from a stream and
// never gives up on bad input: a header block without a usable length (missing, not a number,
// above the cap), an over-long header line or stray bytes are reported through the log callback
// and skipped, and reading goes on with the next header block. Only the end of the input ends
// it. A header line is taken to hold the length wherever "Content-Length:" appears in it (names
// compared ignoring case), so a body shorter than its announced length, followed at once by the
// next header, loses only itself. Lines ended by LF alone are accepted as well.
//
// Single-threaded; the reader owns no stream, only a reference to it.
#ifndef KPX_HOST_LSP_FRAMING_H_
#define KPX_HOST_LSP_FRAMING_H_

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kpx::host::lsp {

// The largest body accepted by default: room for a 10 MiB page written with JSON escapes.
inline constexpr std::size_t kDefaultMaxBody = 64u << 20;
// Header lines longer than this are cut (the rest is skipped up to the line end).
inline constexpr std::size_t kMaxHeaderLine = 8192;

class MessageReader {
 public:
  using Log = std::function<void(const std::string&)>;
  MessageReader(std::istream& in, Log log, std::size_t max_body = kDefaultMaxBody);

  // The next body, or nullopt at the end of the input.
  std::optional<std::string> Next();

 private:
  enum class Line { kText, kEnd };
  // Reads one header line without its line end into `line`; kEnd when the input ended first.
  Line ReadLine(std::string& line);
  // The Content-Length that a header line holds, if any; `bad` tells a line that names the
  // header but gives no valid number.
  std::optional<std::size_t> LengthIn(std::string_view line, bool& bad) const;

  std::streambuf& in_;
  Log log_;
  std::size_t max_body_;
};

// Writes one message (header and body) and flushes.
void WriteMessage(std::ostream& out, std::string_view body);

}  // namespace kpx::host::lsp

#endif  // KPX_HOST_LSP_FRAMING_H_
