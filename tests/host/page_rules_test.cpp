// The page reader against the readers that serve and show a page: PHP 8.2 for its blocks
// (heredocs, attributes, openers, __halt_compiler, no ASP tags in PHP files) and a browser for
// the attribute values that decide a SCRIPT's language. The units behind these rules have their
// own tables (php_code_test, server_blocks_test, char_refs_test); these are whole pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/document.h"
#include "host/encoding.h"
#include "host/hook_input.h"

namespace kpx::host {
namespace {

using Texts = std::vector<std::string>;

// The contents of the elements of one kind, as UTF-8.
Texts Contents(const Document& document, ElementKind kind) {
  Texts out;
  for (const Element& element : document.elements()) {
    if (element.kind == kind) out.push_back(Utf16ToUtf8(document.Slice(element.content)));
  }
  return out;
}

TEST(PageRules, PhpBlocksEndWherePhpEndsThem) {
  struct Case {
    std::string page;
    Texts php;
  } cases[] = {
      // A heredoc, nowdoc or quoted heredoc holding "?>" (an XML declaration, say).
      {"<?php $h = <<<EOT\n?>\nEOT;\nfunction p1() {}\n?>",
       {" $h = <<<EOT\n?>\nEOT;\nfunction p1() {}\n"}},
      {"<?php $h = <<<'EOT'\n?>\nEOT;\nfunction p1() {}\n?>",
       {" $h = <<<'EOT'\n?>\nEOT;\nfunction p1() {}\n"}},
      {"<?php $h = <<<\"EOT\"\n?>\nEOT;\nfunction p1() {}\n?>",
       {" $h = <<<\"EOT\"\n?>\nEOT;\nfunction p1() {}\n"}},
      {"<?php $h = <<<EOT\n  <?xml version=\"1.0\"?>\n  EOT;\nfunction p1() {}\n?>",
       {" $h = <<<EOT\n  <?xml version=\"1.0\"?>\n  EOT;\nfunction p1() {}\n"}},
      {"<?php $h = <<<EOT\n// ?>\nEOT;\nfunction p1() {}\n?>",
       {" $h = <<<EOT\n// ?>\nEOT;\nfunction p1() {}\n"}},
      // An apostrophe in a heredoc body opens no string, so the next block is found.
      {"<?php $h = <<<EOT\nit's\nEOT;\n?><p><?php function p2() {} ?>",
       {" $h = <<<EOT\nit's\nEOT;\n", " function p2() {} "}},
      // An unclosed heredoc runs to the end of the page.
      {"<?php $h = <<<EOT\n?><?php function p1() {} ?>",
       {" $h = <<<EOT\n?><?php function p1() {} ?>"}},
      // A PHP 8 attribute is code, not a "#" comment.
      {"<?php #[Attr('?>')] function q() {} ?>", {" #[Attr('?>')] function q() {} "}},
      {"<?php # comment ?><?php function q() {} ?>", {" # comment ", " function q() {} "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    for (const SourceKind kind : {SourceKind::kPhp, SourceKind::kPage}) {
      EXPECT_EQ(Contents(Document::Read(c.page, kind), ElementKind::kPhp), c.php);
    }
  }
}

TEST(PageRules, PhpBlocksOpenOnlyAtPhpsOpeners) {
  struct Case {
    std::string page;
    Texts php;
  } cases[] = {
      // "<?php" needs a blank (space, tab, CR, LF) or the end of the text after it.
      {"<?php\ffunction p1() {} ?><?php f(); ?>", {" f(); "}},
      {"<?php\tf(); ?><?php\rg(); ?>", {"\tf(); ", "\rg(); "}},
      {"<p><?php", {""}},
      // short_open_tag is off.
      {"<? function p1() {} ?><?= $x ?>", {" $x "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Contents(Document::Read(c.page, SourceKind::kPhp), ElementKind::kPhp), c.php);
  }
}

TEST(PageRules, AspTagsAreTextInPhpFilesOnly) {
  struct Case {
    std::string page;
    Texts php_file_php;
    Texts page_asp;
    Texts page_php;
  } cases[] = {
      {"<% x %> <?php function p1() {} ?>",
       {" function p1() {} "},
       {" x "},
       {" function p1() {} "}},
      {"<% <?php function p1() {} ?> %>",
       {" function p1() {} "},
       {" <?php function p1() {} ?> "},
       {}},
      {"<%@ Language=JavaScript %><?php f(); ?>", {" f(); "}, {}, {" f(); "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const Document php_file = Document::Read(c.page, SourceKind::kPhp);
    EXPECT_EQ(Contents(php_file, ElementKind::kAsp), Texts{});
    EXPECT_EQ(Contents(php_file, ElementKind::kPhp), c.php_file_php);
    EXPECT_EQ(php_file.server_language(), u"VBScript");
    const Document page = Document::Read(c.page, SourceKind::kPage);
    EXPECT_EQ(Contents(page, ElementKind::kAsp), c.page_asp);
    EXPECT_EQ(Contents(page, ElementKind::kPhp), c.page_php);
  }
}

TEST(PageRules, HaltCompilerEndsCodeAndPage) {
  struct Case {
    std::string page;
    Texts php;
    Texts scripts;
  } cases[] = {
      {"<?php f(); __halt_compiler(); <?php g(); ?><script>h()</script><% x %>",
       {" f(); __halt_compiler();"},
       {}},
      {"<?php f(); __HALT_COMPILER() ?><?php g(); ?>", {" f(); __HALT_COMPILER() "}, {}},
      {"<script>a()</script><?php $o->__halt_compiler(); ?><script>b()</script>",
       {" $o->__halt_compiler(); "},
       {"a()", "b()"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    for (const SourceKind kind : {SourceKind::kPhp, SourceKind::kPage}) {
      const Document document = Document::Read(c.page, kind);
      EXPECT_EQ(Contents(document, ElementKind::kPhp), c.php);
      EXPECT_EQ(Contents(document, ElementKind::kScript), c.scripts);
      EXPECT_EQ(Contents(document, ElementKind::kAsp), Texts{});
    }
  }
}

TEST(PageRules, HaltCompilerInsideAScriptBlanksTheRest) {
  const Document document =
      Document::Read("<script>a();<?php __halt_compiler(); ?>\nb();</script><p>");
  ASSERT_EQ(document.elements().size(), 2u);
  const Element& script = document.elements()[0];
  EXPECT_FALSE(script.closed);
  const std::string blanked_block(std::string("<?php __halt_compiler(); ?>").size(), ' ');
  const std::string blanked_rest(std::string("b();</script><p>").size(), ' ');
  EXPECT_EQ(Utf16ToUtf8(HookContent(document, script)),
            "a();" + blanked_block + "\n" + blanked_rest);
  EXPECT_TRUE(document.elements()[1].closed);
}

TEST(PageRules, CharacterReferencesDecideTheScriptLanguage) {
  struct Case {
    std::string page;
    std::u16string type;  // as the browser reads it
    std::string presented;
  } cases[] = {
      {"<script type=\"text&#47;javascript\">", u"text/javascript",
       "script type=\"text&#47;javascript\" language=\"JavaScript\""},
      {"<script type='text&#x2F;JavaScript'>", u"text/JavaScript",
       "script type='text&#x2F;JavaScript' language=\"JavaScript\""},
      {"<script type=text&sol;vbscript>", u"text/vbscript",
       "script type=text&sol;vbscript language=\"VBScript\""},
      {"<script type=\"&#32;module&Tab;\">", u" module\t",
       "script type=\"&#32;module&Tab;\" language=\"JavaScript\""},
      {"<script type=\"text&sol;plain\">", u"text/plain", "script type=\"text&sol;plain\""},
      {"<script runat=\"&#115;erver\">", u"", "script runat=\"&#115;erver\" language=\"VBScript\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const Document document = Document::Read(c.page);
    ASSERT_EQ(document.elements().size(), 1u);
    const Element& script = document.elements()[0];
    EXPECT_EQ(document.AttributesOf(script)[0].value, c.type.empty() ? u"server" : c.type);
    EXPECT_EQ(Utf16ToUtf8(PresentedTagText(document, script, false)), c.presented);
    // The tag text itself stays as written.
    EXPECT_EQ(Utf16ToUtf8(PresentedTagText(document, script, true)),
              c.page.substr(1, c.page.size() - 2));
  }
}

}  // namespace
}  // namespace kpx::host
