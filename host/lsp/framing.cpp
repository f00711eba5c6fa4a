/*
 * Cuts an input stream into message bodies and writes bodies out with a matching length header.
 * Next gathers header lines through ReadLine, lets LengthIn look for a length in them, and at the
 * empty line takes that many bytes as the body. Header and body come from the same stream buffer,
 * so the body read must directly follow the empty line. After a block without a usable length,
 * whatever follows is scanned as header lines until a length turns up.
 */
#include "host/lsp/framing.h"

#include <algorithm>
#include <utility>

namespace kpx::host::lsp {
namespace {

constexpr std::string_view kLengthName = "content-length:";

constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Where `name` (small letters) starts in `line`, ignoring ASCII case; npos when it does not.
std::size_t FindIgnoringCase(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + name.size() <= line.size(); ++at) {
    std::size_t i = 0;
    while (i < name.size() && LowerAscii(line[at + i]) == name[i]) ++i;
    if (i == name.size()) return at;
  }
  return std::string_view::npos;
}

constexpr bool IsHeaderBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

MessageReader::MessageReader(std::istream& in, Log log, std::size_t max_body)
    : in_(*in.rdbuf()), log_(std::move(log)), max_body_(max_body) {}

MessageReader::Line MessageReader::ReadLine(std::string& line) {
  line.clear();
  bool cut = false;
  for (;;) {
    const int c = in_.sbumpc();
    // Text cut off by the end of input is still returned as a line; the call after it reports the
    // end.
    if (c == std::char_traits<char>::eof()) return line.empty() && !cut ? Line::kEnd : Line::kText;
    if (c == '\n') break;
    if (line.size() < kMaxHeaderLine) {
      line.push_back(static_cast<char>(c));
    } else {
      // Keeps reading without storing, so memory stays bounded and the next call starts on a fresh
      // line.
      cut = true;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (cut) log_("header line longer than " + std::to_string(kMaxHeaderLine) + " bytes, cut");
  return Line::kText;
}

std::optional<std::size_t> MessageReader::LengthIn(std::string_view line, bool& bad) const {
  const std::size_t at = FindIgnoringCase(line, kLengthName);
  if (at == std::string_view::npos) return std::nullopt;
  if (at > 0)
    log_("stray bytes before a header: " +
         std::string(line.substr(0, std::min<std::size_t>(at, 80))));
  std::string_view value = line.substr(at + kLengthName.size());
  while (!value.empty() && IsHeaderBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsHeaderBlank(value.back())) value.remove_suffix(1);
  std::size_t length = 0;
  bad = value.empty();
  for (const char c : value) {
    // Testing the cap before adding a digit stops long numbers early. With the default cap of
    // 67108864, "671088640" passes this test at its last digit and is caught by the check after
    // the loop.
    if (c < '0' || c > '9' || length > max_body_) {
      bad = true;
      break;
    }
    length = length * 10 + static_cast<std::size_t>(c - '0');
  }
  if (!bad && length > max_body_) bad = true;
  if (bad) return std::nullopt;
  return length;
}

std::optional<std::string> MessageReader::Next() {
  std::string line;
  for (;;) {
    // One header block: lines up to an empty one.
    std::optional<std::size_t> length;
    bool bad_length = false;
    bool any_line = false;
    for (;;) {
      if (ReadLine(line) == Line::kEnd) {
        if (any_line) log_("the input ended inside a message header");
        return std::nullopt;
      }
      if (line.empty()) {
        if (any_line) break;
        continue;  // blank lines between messages
      }
      any_line = true;
      bool bad = false;
      if (std::optional<std::size_t> found = LengthIn(line, bad)) {
        length = found;
        // The last length header in a block decides: a good one clears an earlier bad one, and a
        // bad one spoils an earlier good one.
        bad_length = false;
      } else if (bad) {
        bad_length = true;
        log_("bad Content-Length header (not a number, or above " + std::to_string(max_body_) +
             " bytes): " + line.substr(0, 80));
      }
    }
    if (!length || bad_length) {
      if (!bad_length) log_("a message header without Content-Length was skipped");
      continue;
    }
    std::string body(*length, '\0');
    const std::streamsize got = in_.sgetn(body.data(), static_cast<std::streamsize>(*length));
    // A short count means the input has ended, so the partial body is dropped and reading stops.
    if (static_cast<std::size_t>(got) != *length) {
      log_("the input ended inside a message body (" + std::to_string(got) + " of " +
           std::to_string(*length) + " bytes)");
      return std::nullopt;
    }
    return body;
  }
}

void WriteMessage(std::ostream& out, std::string_view body) {
  // The length counts bytes, not characters, so `body` must already be in its final encoding.
  const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  // Without the flush a message could sit in the buffer while the other side waits for it.
  out.flush();
}

}  // namespace kpx::host::lsp
