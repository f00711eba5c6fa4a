// The two halves of a golden language-server session, run around `kpxhost lsp`:
//
//   lsp_golden frame SESSION BASE_DIR FRAMED   writes the session's messages, framed
//   lsp_golden compare ACTUAL EXPECTED          checks the server's framed answers
//
// A session file holds messages separated by lines of `---`; lines that start with `#` are
// comments. A message is JSON, written in whatever layout reads best, in which the string
// "@file:PATH" stands for the text of the file PATH (relative to BASE_DIR) as a JSON string. A
// message that starts with the line `#raw` is written as it stands instead, its lines ended by
// CR LF and nothing added: a way to send broken headers.
//
// The expected file lists the answers in the same form (JSON separated by `---`). They must
// come in that order, each framed by exactly `Content-Length: N` CR LF CR LF with N the body's
// size; the string "*" in an expected answer matches any value. With the environment variable
// KPX_UPDATE_GOLDEN=1, compare writes the actual answers to EXPECTED instead (the server's
// version as "*").
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The blocks of a session or expected file: the lines between `---` lines, comments dropped
// (except a leading `#raw`, which is kept as the block's first line).
std::vector<std::vector<std::string>> Blocks(const std::string& text) {
  std::vector<std::vector<std::string>> blocks(1);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "---") {
      blocks.emplace_back();
    } else if (line == "#raw" && blocks.back().empty()) {
      blocks.back().push_back(line);
    } else if (!line.starts_with("#")) {
      blocks.back().push_back(line);
    }
  }
  std::vector<std::vector<std::string>> kept;
  for (auto& block : blocks) {
    bool blank = true;
    for (const std::string& l : block)
      blank = blank && l.find_first_not_of(" \t") == std::string::npos;
    if (!blank) kept.push_back(std::move(block));
  }
  return kept;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t from, const char* end) {
  std::string text;
  for (std::size_t i = from; i < lines.size(); ++i) text += lines[i] + end;
  return text;
}

// Replaces every "@file:PATH" string by the file's text.
bool Expand(Json& json, const std::string& base) {
  if (json.is_string()) {
    const std::string& text = json.get_ref<const std::string&>();
    if (!text.starts_with("@file:")) return true;
    const std::optional<std::string> file = ReadFile(base + "/" + text.substr(6));
    if (!file) {
      std::cerr << "lsp_golden: cannot read " << text.substr(6) << "\n";
      return false;
    }
    json = *file;
    return true;
  }
  if (json.is_structured()) {
    for (auto& item : json) {
      if (!Expand(item, base)) return false;
    }
  }
  return true;
}

int Frame(const std::string& session, const std::string& base, const std::string& framed) {
  const std::optional<std::string> text = ReadFile(session);
  if (!text) {
    std::cerr << "lsp_golden: cannot read " << session << "\n";
    return 2;
  }
  std::string bytes;
  for (const auto& block : Blocks(*text)) {
    if (block.front() == "#raw") {
      bytes += Joined(block, 1, "\r\n");
      continue;
    }
    Json message = Json::parse(Joined(block, 0, "\n"), nullptr, false);
    if (message.is_discarded() || !Expand(message, base)) {
      std::cerr << "lsp_golden: " << session << ": a message is not JSON:\n"
                << Joined(block, 0, "\n");
      return 2;
    }
    const std::string body = message.dump();
    bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  return WriteFile(framed, bytes) ? 0 : 2;
}

// The answers of a framed output; nullopt (with the reason on standard error) when the framing
// is not exact.
std::optional<std::vector<Json>> Unframe(const std::string& bytes) {
  std::vector<Json> messages;
  std::size_t at = 0;
  while (at < bytes.size()) {
    constexpr std::string_view kHead = "Content-Length: ";
    const std::size_t end = bytes.find("\r\n\r\n", at);
    if (bytes.compare(at, kHead.size(), kHead) != 0 || end == std::string::npos) {
      std::cerr << "lsp_golden: bad header at byte " << at << "\n";
      return std::nullopt;
    }
    const std::string digits = bytes.substr(at + kHead.size(), end - at - kHead.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
      std::cerr << "lsp_golden: bad Content-Length '" << digits << "'\n";
      return std::nullopt;
    }
    const std::size_t length = std::stoul(digits);
    if (end + 4 + length > bytes.size()) {
      std::cerr << "lsp_golden: a body is shorter than its Content-Length\n";
      return std::nullopt;
    }
    Json message = Json::parse(bytes.substr(end + 4, length), nullptr, false);
    if (message.is_discarded()) {
      std::cerr << "lsp_golden: a body is not JSON\n";
      return std::nullopt;
    }
    messages.push_back(std::move(message));
    at = end + 4 + length;
  }
  return messages;
}

bool Matches(const Json& expected, const Json& actual) {
  if (expected.is_string() && expected.get_ref<const std::string&>() == "*") return true;
  if (expected.type() != actual.type() || expected.size() != actual.size()) return false;
  if (expected.is_object()) {
    for (auto it = expected.begin(); it != expected.end(); ++it) {
      if (!actual.contains(it.key()) || !Matches(it.value(), actual[it.key()])) return false;
    }
    return true;
  }
  if (expected.is_array()) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (!Matches(expected[i], actual[i])) return false;
    }
    return true;
  }
  return expected == actual;
}

int Compare(const std::string& actual_path, const std::string& expected_path) {
  const std::optional<std::string> output = ReadFile(actual_path);
  const std::optional<std::vector<Json>> actual = output ? Unframe(*output) : std::nullopt;
  if (!actual) return 1;
  const char* update = std::getenv("KPX_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::string text;
    for (Json message : *actual) {
      if (message.contains("result") && message["result"].is_object() &&
          message["result"].contains("serverInfo")) {
        message["result"]["serverInfo"]["version"] = "*";
      }
      text += (text.empty() ? "" : "---\n") + message.dump(2) + "\n";
    }
    return WriteFile(expected_path, text) ? 0 : 2;
  }
  const std::optional<std::string> text = ReadFile(expected_path);
  if (!text) {
    std::cerr << "lsp_golden: cannot read " << expected_path << "\n";
    return 2;
  }
  const auto blocks = Blocks(*text);
  for (std::size_t i = 0; i < blocks.size() || i < actual->size(); ++i) {
    const Json expected =
        i < blocks.size() ? Json::parse(Joined(blocks[i], 0, "\n"), nullptr, false) : Json();
    if (i < actual->size() && i < blocks.size() && Matches(expected, (*actual)[i])) continue;
    std::cerr << expected_path << ": answer " << i + 1
              << " differs\nexpected: " << (i < blocks.size() ? expected.dump() : "(none)")
              << "\nactual:   " << (i < actual->size() ? (*actual)[i].dump() : "(none)")
              << "\n(KPX_UPDATE_GOLDEN=1 ctest -R <test> rewrites the golden file)\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "frame") return Frame(args[1], args[2], args[3]);
  if (args.size() == 3 && args[0] == "compare") return Compare(args[1], args[2]);
  std::cerr << "usage: lsp_golden frame SESSION BASE_DIR FRAMED | compare ACTUAL EXPECTED\n";
  return 64;
}
