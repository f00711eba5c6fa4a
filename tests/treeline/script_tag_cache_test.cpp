#include "treeline/script_tag_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "treeline/script_tag.h"

namespace kpx {
namespace {

// Tag texts as the hook meets them: the server blocks and SCRIPT elements of one page, texts
// that differ in one byte, in letter case or in length only, one at the length limit and one
// past it, and texts whose language is missing, empty, quoted or given twice.
std::vector<std::string> TagTexts() {
  std::vector<std::string> texts = {
      "_ASP language=\"VBScript\"",
      "script language=\"VBScript\" runat=\"server\"",
      "script language=\"VBScript\" runat=\"server\" ",
      "script language=\"VBScript\" runat=\"Server\"",
      "script language=\"VBScript\" runat=\"client\"",
      "script language=\"JavaScript\"",
      "script language=\"JavaScripT\"",
      "script language='JavaScript' language=VBScript",
      "script language=\"\" runat=server",
      "SCRIPT LANGUAGE=php RUNAT=server",
      "_ASP language=JavaScript",
      "_ASP language=JavaScrip",
      "_ASP",
      "_asp language=VBScript",
      "_PHP",
      "_PHP language=VBScript runat=server",
      "_php language=VBScript",
      "script type=text/javascript",
      "script language=jscript",
      "",
      " ",
  };
  const std::string head = "script language=VBScript runat=server title=";
  texts.push_back(head + std::string(ScriptTagCache::kMaxText - head.size(), 'x'));
  texts.push_back(head + std::string(ScriptTagCache::kMaxText + 1 - head.size(), 'x'));
  texts.push_back("script runat=server language=" + std::string(200, 'v'));
  return texts;
}

// The cache answers what the plain reading answers, its `written` a view into the text it was
// given (each text is passed in a fresh copy, so that no answer can lean on the caller's
// buffer), through sequences that hit, miss and replace entries: each text repeated, two texts
// in turn, more texts in turn than the cache holds, and the whole list forward and back.
TEST(ScriptTagCacheDifferential, AnswersAsTheReadingDoes) {
  const std::vector<std::string> texts = TagTexts();
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < texts.size(); ++i) order.insert(order.end(), {i, i, i});
  for (std::size_t i = 0; i + 1 < texts.size(); ++i)
    order.insert(order.end(), {i, i + 1, i, i + 1});
  for (std::size_t width = ScriptTagCache::kEntries; width <= ScriptTagCache::kEntries + 1;
       ++width) {
    for (int round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < width; ++i) order.push_back(i);
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i) order.push_back(i);
  for (std::size_t i = texts.size(); i-- > 0;) order.push_back(i);

  ScriptTagCache cache;
  for (std::size_t step = 0; step < order.size(); ++step) {
    const std::string text = texts[order[step]];
    SCOPED_TRACE("step " + std::to_string(step) + ": " + text);
    const ScriptTag expected = ReadScriptTag(text);
    const ScriptTag actual = cache.Read(text);
    EXPECT_EQ(actual.php_block, expected.php_block);
    EXPECT_EQ(actual.server, expected.server);
    EXPECT_EQ(actual.written, expected.written);
    EXPECT_EQ(actual.scanner, expected.scanner);
    if (!actual.written.empty()) {
      EXPECT_GE(actual.written.data(), text.data());
      EXPECT_LE(actual.written.data() + actual.written.size(), text.data() + text.size());
    }
  }
}

TEST(ScriptTag, ReadsKindLanguageAndServer) {
  struct Case {
    const char* text;
    bool php_block, server;
    const char* written;
    ScriptScanner scanner;
  } cases[] = {
      {"_ASP language=\"VBScript\"", false, true, "VBScript", ScriptScanner::kVb},
      {"script language=vbscript runat=SERVER", false, true, "vbscript", ScriptScanner::kVb},
      {"script language=JavaScript runat=client", false, false, "JavaScript",
       ScriptScanner::kBrace},
      {"script language=Php", false, false, "Php", ScriptScanner::kPhp},
      {"_PHP language=VBScript runat=server", true, true, "VBScript", ScriptScanner::kVb},
      // Only the exact names are the server blocks.
      {"_asp language=JScript", false, false, "JScript", ScriptScanner::kNone},
      {"_Php", false, false, "", ScriptScanner::kNone},
      {"", false, false, "", ScriptScanner::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScriptTag tag = ReadScriptTag(c.text);
    EXPECT_EQ(tag.php_block, c.php_block);
    EXPECT_EQ(tag.server, c.server);
    EXPECT_EQ(tag.written, c.written);
    EXPECT_EQ(tag.scanner, c.scanner);
  }
}

}  // namespace
}  // namespace kpx
