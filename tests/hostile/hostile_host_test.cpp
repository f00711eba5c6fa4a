// Hostile inputs through the real kpxhost and the real plug-ins: the JSON-lines bench
// (`kpxhost call`) and the page commands (`kpxhost outline`, `kpxhost check`). Every run must end
// within the time limit with the right answer or a clear error; a crash, a sanitizer report or a
// hang fails the test. The inputs are generated here, into the build tree.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/host_contract.h"

namespace kpx::hostile {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Seconds any one kpxhost run may take; KPX_HOSTILE_TIME_LIMIT overrides it (slow launchers).
double TimeLimit() {
  const char* limit = std::getenv("KPX_HOSTILE_TIME_LIMIT");
  return limit != nullptr ? std::atof(limit) : 120.0;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A fresh folder in the build tree for one test, emptied first.
fs::path WorkFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path folder =
      fs::path(KPX_HOSTILE_WORK) / (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct HostRun {
  int status = -1;  // the exit status, or 128 + the signal that ended the host
  std::string out;
  std::string err;
  double seconds = 0;
};

// Runs kpxhost with `args` (already quoted for the shell), standard input from `input`.
HostRun RunHost(const fs::path& folder, const std::string& args, const fs::path& input = {}) {
  const char* launcher = std::getenv("KPX_HOSTILE_LAUNCHER");
  const fs::path out = folder / "stdout";
  const fs::path err = folder / "stderr";
  const std::string command = std::string(launcher != nullptr ? launcher : "") + " " +
                              Quoted(KPX_HOSTILE_HOST) + " " + args + " <" +
                              Quoted(input.empty() ? "/dev/null" : input.string()) + " >" +
                              Quoted(out.string()) + " 2>" + Quoted(err.string());
  const auto start = std::chrono::steady_clock::now();
  const int raw = std::system(command.c_str());
  HostRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  EXPECT_LT(run.seconds, TimeLimit()) << args;
  return run;
}

std::string PluginPath(const std::string& file) {
  return std::string(KPX_HOSTILE_PLUGINS) + "/" + file;
}

// One bench session: every request on its own line, one answer per request.
std::vector<json> Call(const std::string& plugin, const std::vector<json>& requests) {
  const fs::path folder = WorkFolder();
  {
    std::ofstream in(folder / "requests.jsonl", std::ios::binary);
    for (const json& request : requests) in << request.dump() << '\n';
  }
  const HostRun run =
      RunHost(folder, "call " + Quoted(PluginPath(plugin)), folder / "requests.jsonl");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<json> answers;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) answers.push_back(json::parse(line));
  EXPECT_EQ(answers.size(), requests.size()) << run.err;
  return answers;
}

json TreeRequest(const std::string& tag_name, const std::string& tag, const std::string& content) {
  return {{"op", "tree"}, {"for", tag_name}, {"tag", tag}, {"content", content}};
}

struct Item {
  std::string label;
  int64_t start;
  int64_t end;
  std::string language;
  friend bool operator==(const Item&, const Item&) = default;
};

void PrintTo(const Item& item, std::ostream* os) {
  *os << "{" << item.label << " " << item.start << ".." << item.end << " " << item.language << "}";
}

std::vector<Item> Items(const json& answer) {
  std::vector<Item> items;
  EXPECT_TRUE(answer.contains("items")) << answer.dump().substr(0, 300);
  if (!answer.contains("items")) return items;
  for (const json& item : answer["items"]) {
    items.push_back({item["label"].get<std::string>(), item["start"].get<int64_t>(),
                     item["end"].get<int64_t>(), item["language"].get<std::string>()});
  }
  return items;
}

constexpr std::size_t kSixtyFourMebibytes = std::size_t{64} << 20;

// ---- Huge blocks ----

TEST(HugeBlocks, SixtyFourMebibyteScriptBlocks) {
  // JavaScript: a definition at the start, one in the middle, one at the end, and between them
  // lines with strings, comments and braces that hide nothing.
  const std::string js_filler = "var s = 'a{b}c'; /* { */ x = y / 2; // }\r\n";
  std::string js = "function first(a) {\r\n  if (a) { return \"}\"; }\r\n}\r\n";
  while (js.size() < kSixtyFourMebibytes / 2) js += js_filler;
  const int64_t middle = static_cast<int64_t>(js.size());
  js += "function middle () { }\r\n";
  while (js.size() < kSixtyFourMebibytes) js += js_filler;
  const int64_t last = static_cast<int64_t>(js.size());
  js += "function last(x) {";

  // VBScript, 16 MiB: the same shape; the filler's keywords stand inside strings.
  const std::string vb_filler = "x = \"Sub q\" & y\r\n";
  std::string vb = "Sub First()\r\nEnd Sub\r\n";
  const std::size_t vb_size = kSixtyFourMebibytes / 4;
  while (vb.size() < vb_size / 2) vb += vb_filler;
  const int64_t vb_middle = static_cast<int64_t>(vb.size());
  vb += "Function Middle(a)\r\nEnd Function\r\n";
  while (vb.size() < vb_size) vb += vb_filler;
  const int64_t vb_last = static_cast<int64_t>(vb.size());
  vb += "Sub Last";

  const std::vector<json> answers =
      Call("Treeline.kpx", {TreeRequest("SCRIPT", "SCRIPT language=JavaScript", js),
                            TreeRequest("SCRIPT", "SCRIPT language=VBScript", vb)});
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(Items(answers[0]),
            (std::vector<Item>{{"function first()", 0, 14, "JavaScript"},
                               {"function middle ()", middle, middle + 16, "JavaScript"},
                               {"function last()", last, last + 13, "JavaScript"}}));
  EXPECT_EQ(Items(answers[1]),
            (std::vector<Item>{{"Sub First()", 0, 9, "VBScript"},
                               {"Function Middle()", vb_middle, vb_middle + 15, "VBScript"},
                               {"Sub Last()", vb_last, vb_last + 8, "VBScript"}}));

  // The same JavaScript block as a page, through the document reader and the outline.
  const fs::path folder = WorkFolder();
  WriteFile(folder / "huge.htm", "<script language=\"JavaScript\">" + js + "</script>\n");
  const HostRun run = RunHost(folder, "outline --json " + Quoted((folder / "huge.htm").string()));
  ASSERT_EQ(run.status, 0) << run.err;
  const json outline = json::parse(run.out);
  const json& items = outline["files"][0]["blocks"][0]["items"];
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]["label"], "function middle ()");
  EXPECT_EQ(items[1]["start"], middle);
  // Every filler line ends with CR LF, so the middle definition stands on line 1 + those.
  const auto line_ends = std::count(js.begin(), js.begin() + middle, '\n');
  EXPECT_EQ(items[1]["line"], line_ends + 1);
  EXPECT_EQ(items[1]["column"], 1);
}

TEST(HugeBlocks, MillionFunctionOpenersWithoutBraces) {
  std::string openers;
  for (int i = 0; i < 1000000; ++i) openers += "function f(";
  std::string nested;
  for (int i = 0; i < 1000000; ++i) nested += "function f() {";
  std::string subs;
  for (int i = 0; i < 1000000; ++i) subs += "Sub x(\r\n";
  const std::vector<json> answers =
      Call("Treeline.kpx", {TreeRequest("SCRIPT", "SCRIPT language=JavaScript", openers),
                            TreeRequest("SCRIPT", "SCRIPT language=JavaScript", openers + "{"),
                            TreeRequest("SCRIPT", "SCRIPT language=JavaScript", nested),
                            TreeRequest("SCRIPT", "SCRIPT language=VBScript", subs)});
  ASSERT_EQ(answers.size(), 4u);
  // No brace anywhere: nothing. One brace at the very end: the first opener's body starts there.
  EXPECT_EQ(Items(answers[0]), std::vector<Item>{});
  EXPECT_EQ(Items(answers[1]), (std::vector<Item>{{"function f()", 0, 10, "JavaScript"}}));
  // A million nested bodies that never close: only the outermost definition.
  EXPECT_EQ(Items(answers[2]), (std::vector<Item>{{"function f()", 0, 10, "JavaScript"}}));
  // A Sub that never ends hides every later header.
  EXPECT_EQ(Items(answers[3]), (std::vector<Item>{{"Sub x()", 0, 5, "VBScript"}}));
}

// ---- Pathological tags ----

TEST(HostileTags, MebibyteTagWithAHundredThousandAttributes) {
  // 100,000 attributes: "language" set and removed again by an empty value over and over, unique
  // names added and removed again (in another letter case), a runat=server that a blank value
  // removes later; only the last language counts.
  std::string tag = "SCRIPT";
  for (int i = 0; i < 100000; ++i) {
    switch (i % 5) {
      case 0:
        tag += " language=VBScript";
        break;
      case 1:
        tag += " language=\"\"";
        break;
      case 2:
        tag += " n" + std::to_string(i) + "=v" + std::to_string(i);
        break;
      case 3:
        tag += " N" + std::to_string(i - 1) + "=''";
        break;
      case 4:
        tag += i < 50000 ? " runat=server" : " RUNAT=\"  \"";
        break;
    }
  }
  ASSERT_GT(tag.size(), std::size_t{1} << 20);
  const std::vector<json> answers = Call(
      "Treeline.kpx",
      {TreeRequest("SCRIPT", tag + " language=JavaScript", "function a() {}"),
       TreeRequest("SCRIPT", tag + " runat=Server language=vbscript", "Sub A\r\nEnd Sub"),
       TreeRequest("_ASP", "_ASP" + tag.substr(6) + " language=JavaScript", "function b() {}")});
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(Items(answers[0]), (std::vector<Item>{{"function a()", 0, 10, "JavaScript"}}));
  EXPECT_EQ(Items(answers[1]), (std::vector<Item>{{"Sub A()", 0, 5, "ASP-vbscript"}}));
  EXPECT_EQ(Items(answers[2]), (std::vector<Item>{{"function b()", 0, 10, "ASP-JavaScript"}}));
}

TEST(HostileTags, RewritesThatWouldNotFitTheHostBufferLeaveItAlone) {
  // The META rewrite adds four bytes here (two pairs of quotes, ";url=" for " url="): a tag text
  // three bytes short of the capacity cannot take them, one six bytes short just can.
  const std::string head = "META http-equiv=refresh content=5 url=";
  const auto meta = [&head](std::size_t size) {
    return json{{"op", "validate"},
                {"for", "META"},
                {"tag_attribute", "url"},
                {"attribute", "name"},
                {"value", ""},
                {"tag", head + std::string(size - head.size(), 'u')}};
  };
  const std::size_t capacity = KPX_HOST_BUFFER_CAPACITY;
  const std::string declaration = "!DOCTYPE html PUBLIC \"" + std::string(capacity - 30, 'd');
  const std::vector<json> answers =
      Call("Markwell.kpx", {meta(capacity - 3),
                            meta(capacity - 6),
                            {{"op", "parse"}, {"for", "!DOCTYPE"}, {"text", declaration}}});
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0]["result"], true);
  EXPECT_EQ(answers[0]["tag"], meta(capacity - 3)["tag"]);
  const std::string rewritten = answers[1]["tag"];
  EXPECT_EQ(rewritten.size(), capacity - 2);
  EXPECT_EQ(rewritten.substr(0, 41), "META http-equiv=\"refresh\" content=\"5;url=");
  // The field text would be 27 bytes longer than the declaration: the buffer keeps its empty
  // text.
  EXPECT_EQ(answers[2]["result"], false);
  EXPECT_EQ(answers[2]["fields"], "");
}

// ---- Unterminated strings and comments ----

TEST(Unterminated, StringsAndCommentsAtEveryPositionOfAScript) {
  // Segments of a short script; a definition segment holds one whole definition.
  struct Segment {
    std::string text;
    bool definition;
  };
  const Segment segments[] = {{"function a(x) {\n  if (x) { y(); }\n}\n", true},
                              {"var v = 1;\n", false},
                              {"function b() { return 2; }\n", true},
                              {"function c() {}\n", true}};
  std::string script;
  std::vector<bool> top_level;  // per position: no definition is open there
  for (const Segment& segment : segments) {
    for (std::size_t i = 0; i < segment.text.size(); ++i)
      top_level.push_back(!segment.definition || i == 0);
    script += segment.text;
  }
  top_level.push_back(true);
  const auto at = [&script](const char* text) { return static_cast<int64_t>(script.find(text)); };
  const std::vector<Item> items = {
      {"function a()", 0, 10, "JavaScript"},
      {"function b()", at("function b"), at("function b") + 10, "JavaScript"},
      {"function c()", at("function c"), at("function c") + 10, "JavaScript"}};

  const char* const openers[] = {"\"", "'", "/*", "//"};
  std::vector<json> requests;
  for (std::size_t p = 0; p <= script.size(); ++p) {
    for (const char* opener : openers) {
      requests.push_back(TreeRequest("SCRIPT", "SCRIPT language=JavaScript",
                                     script.substr(0, p) + opener + script.substr(p)));
    }
  }
  const std::vector<json> answers = Call("Treeline.kpx", requests);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t p = 0, r = 0; p <= script.size(); ++p) {
    for (const char* opener : openers) {
      SCOPED_TRACE("opener " + std::string(opener) + " at " + std::to_string(p));
      const std::vector<Item> got = Items(answers[r++]);
      // The definitions before the opener are untouched; any later one can only be a definition
      // of the script, moved by the opener's length (an opener between a definition's
      // parenthesis and its brace is not read as one).
      std::vector<Item> before;
      for (const Item& item : items) {
        if (item.end < static_cast<int64_t>(p)) before.push_back(item);
      }
      ASSERT_GE(got.size(), before.size());
      EXPECT_EQ(std::vector<Item>(got.begin(), got.begin() + before.size()), before);
      for (std::size_t i = before.size(); i < got.size(); ++i) {
        Item moved = got[i];
        moved.start -= static_cast<int64_t>(std::string_view(opener).size());
        moved.end -= static_cast<int64_t>(std::string_view(opener).size());
        EXPECT_NE(std::find(items.begin(), items.end(), moved), items.end());
      }
      // Outside every definition a string or block comment hides all that follows (a line
      // comment ends at the line end).
      if (top_level[p] && std::string_view(opener) != "//") {
        EXPECT_EQ(got, before);
      }
    }
  }
}

TEST(Unterminated, QuoteAtEveryPositionOfAVbScript) {
  const std::string script =
      "Sub A(x)\r\n  y = 1\r\nEnd Sub\r\nFunction  Bee\r\nEnd Function\r\nz = 2\r\nSub C\r\nEnd "
      "Sub\r\n";
  struct Header {
    std::string prefix;  // "Sub " or "Function "
    int64_t start, name_start, end;
  };
  const auto at = [&script](const char* text) { return static_cast<int64_t>(script.find(text)); };
  const std::vector<Header> headers = {{"Sub ", 0, 4, 5},
                                       {"Function ", at("Function"), at("Bee"), at("Bee") + 3},
                                       {"Sub ", at("Sub C"), at("Sub C") + 4, at("Sub C") + 5}};
  std::vector<json> requests;
  for (std::size_t p = 0; p <= script.size(); ++p) {
    requests.push_back(TreeRequest("SCRIPT", "SCRIPT language=VBScript",
                                   script.substr(0, p) + "\"" + script.substr(p)));
  }
  const std::vector<json> answers = Call("Treeline.kpx", requests);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t p = 0; p <= script.size(); ++p) {
    SCOPED_TRACE("quote at " + std::to_string(p));
    const auto at = static_cast<int64_t>(p);
    // Headers that end before the quote stay; a header whose name the quote cuts is reported
    // with the part before it; nothing after the quote is seen.
    std::vector<Item> expected;
    for (const Header& h : headers) {
      const int64_t keyword_end = h.start + static_cast<int64_t>(h.prefix.size());
      const std::string name_of = script.substr(h.name_start, h.end - h.name_start);
      if (h.end <= at) {
        expected.push_back({h.prefix + name_of + "()", h.start, h.end, "VBScript"});
      } else if (keyword_end <= at) {
        const std::string cut =
            at > h.name_start ? script.substr(h.name_start, at - h.name_start) : "";
        expected.push_back({h.prefix + cut + "()", h.start, at, "VBScript"});
        break;
      } else {
        break;
      }
    }
    EXPECT_EQ(Items(answers[p]), expected);
  }
}

// ---- Pages with odd bytes ----

struct PageResult {
  json outline;
  json check;
};

PageResult OutlineAndCheck(const fs::path& folder, const std::string& name,
                           std::string_view bytes) {
  WriteFile(folder / name, bytes);
  const std::string file = Quoted((folder / name).string());
  PageResult result;
  const HostRun outline = RunHost(folder, "outline --json " + file);
  EXPECT_EQ(outline.status, 0) << outline.err;
  result.outline = json::parse(outline.out, nullptr, false);
  const HostRun check = RunHost(folder, "check --json " + file);
  EXPECT_TRUE(check.status == 0 || check.status == 1) << check.status << " " << check.err;
  result.check = json::parse(check.out, nullptr, false);
  EXPECT_FALSE(result.outline.is_discarded()) << outline.out.substr(0, 300);
  EXPECT_FALSE(result.check.is_discarded()) << check.out.substr(0, 300);
  return result;
}

std::vector<std::string> Labels(const json& outline) {
  std::vector<std::string> labels;
  for (const json& block : outline["files"][0]["blocks"]) {
    for (const json& item : block["items"]) labels.push_back(item["label"]);
  }
  return labels;
}

std::vector<std::pair<int, int>> ProblemPlaces(const json& check) {
  std::vector<std::pair<int, int>> places;
  for (const json& problem : check["problems"])
    places.push_back({problem["line"], problem["column"]});
  return places;
}

TEST(OddPages, NulBytesInsidePages) {
  using namespace std::string_literals;
  const std::string page =
      "<html><head><title>a\0<b\0></title></head>\n"
      "<body>\0<script language=\"JavaScript\">\0function a() {}\0function b() {}</script>\0"
      "</body></html>\n"s;
  const PageResult result = OutlineAndCheck(WorkFolder(), "nul.htm", page);
  EXPECT_EQ(Labels(result.outline), (std::vector<std::string>{"function a()", "function b()"}));
  EXPECT_EQ(ProblemPlaces(result.check), (std::vector<std::pair<int, int>>{{1, 22}, {1, 25}}));
}

TEST(OddPages, InvalidUtf8AndTruncatedUtf16) {
  const fs::path folder = WorkFolder();
  // Not UTF-8 (a lone lead byte, an encoded surrogate): read as Windows-1252, byte for byte.
  const PageResult latin = OutlineAndCheck(
      folder, "latin.htm",
      "<title>caf\xE9 <x></title>\n<script>\xC3( \xED\xA0\x80 function a() {}</script>");
  EXPECT_EQ(Labels(latin.outline), std::vector<std::string>{"function a()"});
  EXPECT_EQ(ProblemPlaces(latin.check), (std::vector<std::pair<int, int>>{{1, 13}, {1, 15}}));

  // UTF-16LE with a lone surrogate inside the script and a page cut in the middle of a unit.
  const std::u16string text =
      u"<title>a<b</title><script>function a() {}\xD800"
      u"function b() {}</script>\xDBFF";
  std::string utf16 = "\xFF\xFE";
  for (const char16_t unit : text) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  utf16 += 'A';
  const PageResult wide = OutlineAndCheck(folder, "wide.htm", utf16);
  EXPECT_EQ(Labels(wide.outline), (std::vector<std::string>{"function a()", "function b()"}));
  EXPECT_EQ(ProblemPlaces(wide.check), (std::vector<std::pair<int, int>>{{1, 9}}));
}

TEST(OddPages, BinaryFiles) {
  const fs::path folder = WorkFolder();
  std::mt19937 random(1);
  std::string noise(std::size_t{1} << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  // Random bytes drawn from the characters that the reader and the scanners react to.
  const std::string alphabet = "<>/!-%?=\"' \r\n\t{}()\0scriptSCRIPTtitlefunctionsub end php";
  std::string markup(std::size_t{1} << 20, '\0');
  for (char& c : markup) c = alphabet[random() % alphabet.size()];
  const std::vector<std::pair<std::string, std::string>> files = {
      {"noise.htm", noise},
      {"markup.htm", markup},
      {"kpxhost.htm", ReadFile(KPX_HOSTILE_HOST).substr(0, std::size_t{4} << 20)},
      {"treeline.htm", ReadFile(PluginPath("Treeline.kpx"))}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const PageResult result = OutlineAndCheck(folder, name, bytes);
    EXPECT_TRUE(result.outline.contains("files"));
    EXPECT_TRUE(result.check.contains("problems"));
  }
}

// ---- Broken plug-in files ----

// Each page command, for files that no page command may wait on or read without bound.
const char* const kPageCommands[] = {"outline", "check", "doctype", "meta --edit content=1"};

TEST(HostileFiles, NoRegularFileIsAnErrorLineNeverAHang) {
  const fs::path folder = WorkFolder();
  const fs::path fifo = folder / "nobody-writes.htm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {fifo.string(), std::string("/dev/zero")}) {
    for (const char* command : kPageCommands) {
      SCOPED_TRACE(std::string(command) + " " + file);
      const HostRun run = RunHost(folder, std::string(command) + " " + Quoted(file));
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_NE(run.err.find(file + ": error: "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
    }
  }
}

// A page larger than what the address space leaves: an error line and status 2 from every page
// command, never an abort. The sanitizers and valgrind reserve address space of their own, so
// the limit would say nothing there.
TEST(HostileFiles, HugePageUnderAnAddressSpaceLimitIsAnErrorLine) {
  if (KPX_HOSTILE_SANITIZED || std::getenv("KPX_HOSTILE_LAUNCHER") != nullptr) {
    GTEST_SKIP() << "the address-space limit needs the plain build";
  }
  const fs::path folder = WorkFolder();
  const fs::path page = folder / "huge.htm";
  {
    std::ofstream out(page, std::ios::binary);
    const std::string block = "<p>" + std::string(1 << 20, 'x') + "</p>\n";
    for (int i = 0; i < 100; ++i) out << block;
  }
  for (const char* command : kPageCommands) {
    SCOPED_TRACE(command);
    // 150 MiB of address space: the program and its libraries fit, a second copy of the page
    // does not.
    const HostRun run =
        RunHost(folder, std::string("--version >/dev/null; ulimit -v 153600; ") +
                            Quoted(KPX_HOSTILE_HOST) + " " + command + " " + Quoted(page.string()));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
  }
}

TEST(BrokenPlugins, BrokenModulesBesideGoodOnes) {
  const fs::path folder = WorkFolder();
  const fs::path plugins = folder / "plugins";
  fs::create_directories(plugins / "Folder.kpx");
  fs::copy_file(PluginPath("Treeline.kpx"), plugins / "Treeline.kpx");
  fs::copy_file(PluginPath("Markwell.kpx"), plugins / "Markwell.kpx");
  fs::copy_file(KPX_HOSTILE_BROKEN, plugins / "Broken.kpx");
  WriteFile(plugins / "Empty.kpx", "");
  const std::string module = ReadFile(PluginPath("Treeline.kpx"));
  // Copies cut short, as an interrupted copy leaves them: inside the ELF header, inside the
  // program headers' segments.
  for (const std::size_t size : {std::size_t{40}, std::size_t{4096}, std::size_t{20000}}) {
    WriteFile(plugins / ("Cut" + std::to_string(size) + ".kpx"), module.substr(0, size));
  }
  WriteFile(folder / "page.htm",
            "<title>a<b</title><script language=JavaScript>function a() {}</script>\n");

  const HostRun run = RunHost(folder, "outline --plugins " + Quoted(plugins.string()) + " " +
                                          Quoted((folder / "page.htm").string()));
  EXPECT_EQ(run.status, 2) << run.err;
  for (const char* broken :
       {"Broken.kpx", "Empty.kpx", "Cut40.kpx", "Cut4096.kpx", "Cut20000.kpx"}) {
    EXPECT_NE(run.err.find(std::string(broken) + ": error: "), std::string::npos)
        << broken << " in " << run.err;
  }
  // The good plug-ins still serve the page.
  EXPECT_NE(run.out.find("function a() [JavaScript]"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kpx::hostile
