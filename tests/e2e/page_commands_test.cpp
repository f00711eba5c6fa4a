// The page commands in process, with the real plug-ins: the same outputs as the command line's
// golden files, the error lines and statuses, and the result records that other tools place.
#include "host/page_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/platform.h"
#include "common/tag.h"
#include "host/hook_input.h"
#include "host/page_render.h"
#include "host/page_run.h"
#include "host/plugin_host.h"
#include "tests/platform/temp_dir.h"

namespace kpx::host {
namespace {

namespace fs = std::filesystem;

const PluginSet& Plugins() {
  static const PluginSet plugins = LoadPlugins({KPX_E2E_MARKWELL, KPX_E2E_TREELINE});
  return plugins;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs with a working folder, so that file names are the bare names of the golden files.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(previous_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path previous_;
};

struct Output {
  int status = 0;
  std::string out;
  std::string err;
};

using Command = int (*)(const PageOptions&, const PluginSet&, const PageStreams&);

Output RunCommand(Command command, const PageOptions& options, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  Output output;
  output.status = command(options, Plugins(), {in, out, err});
  output.out = out.str();
  output.err = err.str();
  return output;
}

PageOptions Files(std::vector<std::string> files, OutputFormat format = OutputFormat::kText) {
  PageOptions options;
  options.pages.files = std::move(files);
  options.format = format;
  return options;
}

const fs::path kExamples = KPX_E2E_EXAMPLES;
const fs::path kFixtures = fs::path(KPX_E2E_PAGES) / "fixtures";
const fs::path kExpected = fs::path(KPX_E2E_PAGES) / "expected";

TEST(PageCommands, OutputsEqualTheCommandLineGoldenFiles) {
  const std::vector<std::string> examples = {"scripts.htm", "classic.asp", "shop.php"};
  struct Case {
    const char* golden;
    Command command;
    fs::path folder;
    std::vector<std::string> files;
    OutputFormat format;
    int status;
  } cases[] = {
      {"examples.outline.out", RunOutline, kExamples, examples, OutputFormat::kText, 0},
      {"examples.outline.json", RunOutline, kExamples, examples, OutputFormat::kJson, 0},
      {"examples.check.out", RunCheck, kExamples, examples, OutputFormat::kText, 1},
      {"multibyte.check.json", RunCheck, kFixtures, {"multibyte.htm"}, OutputFormat::kJson, 1},
      {"multibyte.outline.out", RunOutline, kFixtures, {"multibyte.htm"}, OutputFormat::kText, 0},
      {"crlf.outline.json", RunOutline, kFixtures, {"crlf.htm"}, OutputFormat::kJson, 0},
      {"script-files.outline.out",
       RunOutline,
       kFixtures,
       {"library.js", "tools.vbs"},
       OutputFormat::kText,
       0},
      {"doctype.fields.out",
       RunDoctype,
       kFixtures,
       {"doctype.htm", "utf16.htm"},
       OutputFormat::kText,
       0},
      {"doctype.fields.json", RunDoctype, kFixtures, {"doctype.htm"}, OutputFormat::kJson, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const InFolder in_folder(c.folder);
    const Output output = RunCommand(c.command, Files(c.files, c.format));
    EXPECT_EQ(output.status, c.status);
    EXPECT_EQ(output.out, ReadAll(kExpected / c.golden));
    EXPECT_EQ(output.err, "");
  }
}

TEST(PageCommands, MetaPrintsThePageWithOneTagRewritten) {
  const InFolder in_folder(kFixtures);
  PageOptions options = Files({"latin1.htm"});
  options.index = "2";
  options.edit = "url=new.htm";
  const Output output = RunCommand(RunMeta, options);
  EXPECT_EQ(output.status, 0);
  EXPECT_EQ(output.out, ReadAll(kExpected / "latin1.refresh.htm"));
}

// Every error is one line on the error stream and makes the status 2; the other pages still go.
TEST(PageCommands, ErrorsAreOneLineEachAndStatusTwo) {
  const InFolder in_folder(kFixtures);
  struct Case {
    const char* what;
    Command command;
    PageOptions options;
    std::string err;
    std::string out_begins;
  } cases[] = {
      {"missing file", RunCheck, Files({"missing.htm", "multibyte.htm"}),
       "missing.htm: error: cannot read the file: no such file\n", "multibyte.htm:2:18: warning: "},
      {"no DOCTYPE", RunDoctype, Files({"no-doctype.htm", "doctype.htm"}),
       "no-doctype.htm: error: no DOCTYPE declaration\n", "doctype.htm:1:1: DOCTYPE\n"},
      {"META index", RunMeta,
       [] {
         PageOptions options = Files({"no-doctype.htm"});
         options.edit = "name=b";
         options.index = "2";
         return options;
       }(),
       "no-doctype.htm: error: no META tag number 2 (the page has 1)\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Output output = RunCommand(c.command, c.options);
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.err, c.err);
    EXPECT_EQ(output.out.substr(0, c.out_begins.size()), c.out_begins);
  }
}

// The records place each problem and item in the page, in every column unit.
TEST(PageRecords, ProblemsAndItemsCarryRulesAndRanges) {
  RunOptions options;
  options.outline = true;
  options.check = true;
  const PageResult result = RunPageText(
      Plugins(),
      u"<title>Caf\u00E9 news <updated \U0001F600></title>\n<script>function f() {}</script>",
      "page.htm", options);
  ASSERT_EQ(result.problems.size(), 2u);
  struct Case {
    ColumnUnit unit;
    std::size_t lt_column, gt_column;
  } cases[] = {
      {ColumnUnit::kChar, 18, 28},
      {ColumnUnit::kUtf16, 18, 29},
      {ColumnUnit::kByte, 19, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ColumnUnitName(c.unit));
    const SourceRange lt = Place(result.document, result.problems[0].range, c.unit);
    EXPECT_EQ(lt.start, (LineColumn{1, c.lt_column}));
    EXPECT_EQ(lt.end, (LineColumn{1, c.lt_column + 1}));
    EXPECT_EQ(Place(result.document, result.problems[1].range, c.unit).start,
              (LineColumn{1, c.gt_column}));
  }
  EXPECT_EQ(result.problems[0].rule, "title-lt");
  EXPECT_EQ(result.problems[1].rule, "title-gt");
  EXPECT_EQ(SeverityName(result.problems[0].severity), "warning");

  ASSERT_EQ(result.blocks.size(), 1u);
  const Block& script = result.blocks[0];
  EXPECT_EQ(script.tag_name, "SCRIPT");
  EXPECT_EQ(script.language, "JavaScript");
  EXPECT_EQ(result.document.Slice(script.content), u"function f() {}");
  ASSERT_EQ(script.items.size(), 1u);
  EXPECT_EQ(script.items[0].label, "function f()");
  const SourceRange item = Place(result.document, script.items[0].range, ColumnUnit::kChar);
  EXPECT_EQ(item.start, (LineColumn{2, 9}));
  // The hook reports the range of the name.
  EXPECT_EQ(result.document.Slice(script.items[0].range), u"function f");
}

// RunPage reuses the tag text of the last element of a kind while the next has the same start
// tag, one content buffer for every block, and one buffer for the labels. Against a plain loop
// that presents every element afresh and calls the tree hooks directly.
void ExpectTheHooksCalledElementByElement(const PluginSet& plugins, const std::u16string& page) {
  for (const bool as_written : {false, true}) {
    SCOPED_TRACE(as_written);
    RunOptions options;
    options.outline = true;
    options.as_written = as_written;
    const PageResult result = RunPageText(plugins, page, "page.asp", options);
    const Document& document = result.document;
    std::vector<Block> expected;
    for (const Element& element : document.elements()) {
      if (element.kind == ElementKind::kTitle) continue;
      const std::string tag_text =
          platform::UnicodeToAnsi(PresentedTagText(document, element, as_written));
      const std::u16string content = HookContent(document, element);
      TTag tag;
      tag.SetText(tag_text);
      Block block;
      block.language = element.kind == ElementKind::kPhp
                           ? "PHP"
                           : Utf16ToUtf8(platform::AnsiToUnicode(tag.GetAttribute("language")));
      block.start = element.start;
      for (const auto& plugin : plugins.plugins) {
        const RecordedRegistration* hook =
            plugin->FindInclusion("tree", PresentedTagName(element.kind));
        if (!hook) continue;
        for (const TreeItemRecord& record :
             CallTreeHook(hook->tree_hook(), tag_text.c_str(), content.c_str())) {
          OutlineItem item;
          item.label = Utf16ToUtf8(record.label.value_or(u""));
          item.language = Utf16ToUtf8(platform::AnsiToUnicode(record.language.value_or("")));
          block.items.push_back(item);
        }
      }
      expected.push_back(block);
    }
    ASSERT_EQ(result.blocks.size(), expected.size());
    for (std::size_t b = 0; b < expected.size(); ++b) {
      SCOPED_TRACE(b);
      EXPECT_EQ(result.blocks[b].start, expected[b].start);
      EXPECT_EQ(result.blocks[b].language, expected[b].language);
      ASSERT_EQ(result.blocks[b].items.size(), expected[b].items.size());
      for (std::size_t i = 0; i < expected[b].items.size(); ++i) {
        EXPECT_EQ(result.blocks[b].items[i].label, expected[b].items[i].label);
        EXPECT_EQ(result.blocks[b].items[i].language, expected[b].items[i].language);
      }
    }
  }
}

// Neighbouring tags that differ a little or not at all, with server blocks in between; with
// BenchProbe, whose tree hook reports a label per unit of the content and the tag text as the
// language, labels beyond ASCII (a lone surrogate among them) between ASCII ones.
TEST(PageRecords, BlocksAndItemsEqualTheHooksCalledElementByElement) {
  const std::u16string page =
      u"<%@ Language=VBScript %><script>function a() {}</script>"
      u"<script type=\"text/vbscript\">Sub B()\nEnd Sub</script>"
      u"<script type=\"text/vbscript\">Sub C()\nEnd Sub</script>"
      u"<% Function D()\nEnd Function %>"
      u"<script language=\"VBScript\" runat=\"server\">Sub E()\nEnd Sub</script>"
      u"<% Sub F()\nEnd Sub %><script>function g() {}</script>"
      u"<script type=\"text/vbscript\">Sub H()\nEnd Sub</script>"
      u"<SCRIPT>function i() {}</SCRIPT><script runat=server>Sub J()\nEnd Sub</script>"
      u"<title>t</title><script>function k(x) { return '%>'; }</script>"
      u"<script>a\u00E9b\u65E5\U0001F600c</script>";
  ExpectTheHooksCalledElementByElement(Plugins(), page);
  const PluginSet with_probe = LoadPlugins({KPX_E2E_TREELINE, KPX_E2E_PROBE});
  ASSERT_TRUE(with_probe.failures.empty());
  ExpectTheHooksCalledElementByElement(with_probe, page);
}

const fs::path kPages = KPX_E2E_PAGES;

PageOptions SiteCheck(OutputFormat format) {
  PageOptions options = Files({"site"}, format);
  options.pages.recursive = true;
  options.pages.excludes = {"drafts"};
  return options;
}

// A folder read with -r gives what its pages give one by one, in the order of their paths.
TEST(PageSite, RecursiveEqualsThePagesOneByOne) {
  const InFolder in_folder(kPages);
  const std::vector<std::string> pages = {"site/about us.htm", "site/index.htm",
                                          "site/news/old.htm", "site/news/today.asp",
                                          "site/scripts/app.js"};
  for (const Command command : {Command(RunCheck), Command(RunOutline)}) {
    for (const OutputFormat format : {OutputFormat::kText, OutputFormat::kJsonl}) {
      SCOPED_TRACE(OutputFormatName(format));
      std::string one_by_one;
      for (const std::string& page : pages)
        one_by_one += RunCommand(command, Files({page}, format)).out;
      const Output site = RunCommand(command, SiteCheck(format));
      EXPECT_EQ(site.out, one_by_one);
      EXPECT_EQ(site.err, "");
      EXPECT_EQ(RunCommand(command, SiteCheck(format)).out, site.out);  // the same every run
    }
  }
}

// SARIF has one result per problem, at the same place as the JSON records say.
TEST(PageSite, SarifResultsArePlacedAsTheProblems) {
  const InFolder in_folder(kPages);
  for (const ColumnUnit unit : {ColumnUnit::kChar, ColumnUnit::kUtf16}) {
    SCOPED_TRACE(ColumnUnitName(unit));
    PageOptions options = SiteCheck(OutputFormat::kJson);
    options.column_unit = unit;
    const auto problems = nlohmann::json::parse(RunCommand(RunCheck, options).out)["problems"];
    options.format = OutputFormat::kSarif;
    const auto run = nlohmann::json::parse(RunCommand(RunCheck, options).out)["runs"][0];
    EXPECT_EQ(run["columnKind"],
              unit == ColumnUnit::kChar ? "unicodeCodePoints" : "utf16CodeUnits");
    const auto& results = run["results"];
    ASSERT_EQ(results.size(), problems.size());
    ASSERT_GT(problems.size(), 4u);
    for (std::size_t i = 0; i < problems.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& result = results[i];
      const auto& place = result["locations"][0]["physicalLocation"];
      std::string uri = problems[i]["file"];
      for (std::size_t blank; (blank = uri.find(' ')) != std::string::npos;)
        uri.replace(blank, 1, "%20");
      EXPECT_EQ(place["artifactLocation"]["uri"], uri);
      EXPECT_EQ(place["artifactLocation"]["uriBaseId"], "SRCROOT");
      EXPECT_EQ(result["ruleId"], problems[i]["rule"]);
      EXPECT_EQ(result["message"]["text"], problems[i]["message"]);
      EXPECT_EQ(place["region"]["startLine"], problems[i]["line"]);
      EXPECT_EQ(place["region"]["startColumn"], problems[i]["column"]);
      EXPECT_EQ(place["region"]["endLine"], problems[i]["end_line"]);
      EXPECT_EQ(place["region"]["endColumn"], problems[i]["end_column"]);
      EXPECT_EQ(run["tool"]["driver"]["rules"][result["ruleIndex"].get<int>()]["id"],
                result["ruleId"]);
    }
  }
}

TEST(PageSite, StandardInputIsOnePageNamedByStdinFilename) {
  const std::string page = ReadAll(kPages / "site/news/today.asp");
  PageOptions options = Files({"-"});
  options.pages.stdin_filename = "today.asp";
  const Output output = RunCommand(RunCheck, options, page);
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.out.substr(0, 16), "today.asp:3:14: ");
  options.pages.files = {"-"};
  options.pages.stdin_filename.clear();
  EXPECT_EQ(RunCommand(RunCheck, options, page).out.substr(0, 8), "-:3:14: ");
}

TEST(PageErrors, CheckWithoutACheckHookFails) {
  const PluginSet tree_only = LoadPlugins({KPX_E2E_TREELINE});
  PageOptions options = Files({(kFixtures / "multibyte.htm").string()});
  options.plugins = "plugin-folder";
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(RunCheck(options, tree_only, {in, out, err}), 2);
  EXPECT_EQ(
      err.str(),
      "kpxhost check: error: no loaded plug-in has a check hook (plug-in folder: plugin-folder)\n");
  EXPECT_EQ(out.str(), "");
}

// The text outline is written in pieces while the hooks run, never held whole: on pages whose
// outline runs to several pieces, with every column unit, it is the text that the renderer
// makes of the page's whole records.
TEST(PageCommands, TextOutlineWrittenInPiecesIsTheWholePagesText) {
  std::string asp = "<%@ Language=VBScript %>\r\n";
  std::string html = "<html><body>\n";
  for (int k = 0; k < 3000; ++k) {
    const std::string n = std::to_string(k);
    asp += "<p>" + n + "</p><% Function F" + n + "(a)\r\n  F" + n + " = a\r\nEnd Function %>\r\n";
    html += "<script>function f" + n + "(){}\nvar g" + n + " = function () {};</script>\n";
  }
  const kpx::testing::ScopedTempDir folder;
  const InFolder in_folder(folder.path());
  folder.File("big.asp", asp);
  folder.File("big.htm", html);
  folder.File("empty.htm", "<p>no scripts</p>");
  for (const ColumnUnit unit : {ColumnUnit::kChar, ColumnUnit::kUtf16, ColumnUnit::kByte}) {
    SCOPED_TRACE(ColumnUnitName(unit));
    PageOptions options = Files({"big.asp", "empty.htm", "big.htm"});
    options.column_unit = unit;
    const Output streamed = RunCommand(RunOutline, options);
    ASSERT_EQ(streamed.status, 0) << streamed.err;
    RenderOptions render;
    render.unit = unit;
    const auto renderer = MakeTextRenderer(PageCommand::kOutline, render);
    RunOptions run;
    run.outline = true;
    std::string whole;
    for (const std::string& name : options.pages.files) {
      whole += renderer->Page(RunPageText(Plugins(), Utf8ToUtf16(ReadAll(name)), name, run));
    }
    EXPECT_GT(streamed.out.size(), 3 * 64 * 1024);
    EXPECT_EQ(streamed.out, whole);
  }
}

// The outline's text lines are written in place, numbers and all, and placed by a cursor that
// walks on from the line before. Against the plain form: each line joined from strings, placed
// by the document's own lookup. With BenchProbe, whose tree hook reports a label per unit of the
// content, there are labels beyond ASCII and items in many orders; the page has CR LF, CR and LF
// line ends, characters of every width and a label longer than a piece of the output.
TEST(PageCommands, TextOutlineLinesEqualTheLinesJoinedFromStrings) {
  std::string page = "<%@ Language=VBScript %>\r\n<title>t\xC3\xA9</title>\r";
  for (int k = 0; k < 400; ++k) {
    const std::string n = std::to_string(k);
    page += "<p>\xE6\x97\xA5\xF0\x9F\x98\x80" + n + "</p><% Function F" + n + "(a)\r\n  F" + n +
            " = a\rEnd Function %>\n<script>function f" + n + "(){}\r\nvar g\xC3\xA9 = " + n +
            ";</script>" + std::string(k % 300, ' ') + "\r\n";
  }
  // With the real plug-ins, a line longer than a whole piece of the output in the middle.
  const std::size_t half = page.find("<p>", page.size() / 2);
  const std::string long_label = page.substr(0, half) + "<script>function " +
                                 std::string(100000, 'n') + "() {}</script>\n" + page.substr(half);
  const std::string name = "outline page.asp";
  const kpx::testing::ScopedTempDir folder;
  const InFolder in_folder(folder.path());
  const PluginSet with_probe = LoadPlugins({KPX_E2E_TREELINE, KPX_E2E_PROBE});
  ASSERT_TRUE(with_probe.failures.empty());
  const std::pair<const PluginSet*, const std::string*> runs[] = {{&Plugins(), &long_label},
                                                                  {&with_probe, &page}};
  for (const auto& [plugins, text] : runs) {
    folder.File(name, *text);
    RunOptions run;
    run.outline = true;
    const PageResult result = RunPageText(*plugins, Utf8ToUtf16(*text), name, run);
    for (const ColumnUnit unit : {ColumnUnit::kChar, ColumnUnit::kUtf16, ColumnUnit::kByte}) {
      SCOPED_TRACE(ColumnUnitName(unit));
      const auto where = [&](std::size_t position) {
        const LineColumn at = result.document.LineColumnOf(position, unit);
        return name + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
      };
      std::string expected;
      for (const Block& block : result.blocks) {
        expected += where(block.start) + block.tag_name +
                    (block.language.empty() ? "" : " " + block.language) + "\n";
        for (const OutlineItem& item : block.items) {
          expected += "  " + where(item.range.begin) + item.label + " [" + item.language + "]\n";
        }
      }
      ASSERT_GE(result.blocks.size(), 800u);
      PageOptions options = Files({name});
      options.column_unit = unit;
      std::istringstream in;
      std::ostringstream out, err;
      ASSERT_EQ(RunOutline(options, *plugins, {in, out, err}), 0) << err.str();
      EXPECT_EQ(out.str(), expected);
      RenderOptions render;
      render.unit = unit;
      EXPECT_EQ(MakeTextRenderer(PageCommand::kOutline, render)->Page(result), expected);
    }
  }
}

// Output that cannot be written is an error, said once, and nothing more is tried.
TEST(PageErrors, AFailedWriteIsAnError) {
  const InFolder in_folder(kExamples);
  std::istringstream in;
  std::ostringstream err;
  std::ostream out(nullptr);  // every write fails
  for (const Command command : {Command(RunOutline), Command(RunCheck)}) {
    err.str("");
    EXPECT_EQ(command(Files({"scripts.htm", "classic.asp"}), Plugins(), {in, out, err}), 2);
    const std::string said = err.str();
    EXPECT_NE(said.find("error: cannot write the output"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
  }
}

TEST(PageErrors, OptionsThatDoNotFitAreUsageErrors) {
  struct Case {
    const char* what;
    PageOptions options;
    std::string err;
  } cases[] = {
      {"no page", Files({}),
       "kpxhost check: error: no FILE given (name pages, folders with -r, or --files-from)\n"},
      {"stdin twice", Files({"-", "-"}),
       "kpxhost check: error: standard input (\"-\") can be read only once\n"},
      {"SARIF in bytes",
       [] {
         PageOptions options = Files({"x.htm"}, OutputFormat::kSarif);
         options.column_unit = ColumnUnit::kByte;
         return options;
       }(),
       "kpxhost check: error: SARIF counts columns in characters or UTF-16 units: "
       "--column-unit=byte cannot be used with --format=sarif\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Output output = RunCommand(RunCheck, c.options);
    EXPECT_EQ(output.status, 64);
    EXPECT_EQ(output.err, c.err);
  }
}

}  // namespace
}  // namespace kpx::host
