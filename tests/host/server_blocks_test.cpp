/*
 * Tests how server code is found in page text, from a block's opener to a directive's language.
 * ServerBlockOpensAt judges a single position, AspCodeEnd looks for the end of ASP code, and
 * ReadServerBlock gives a block's kind, its ranges and whether a closer was found.
 * DirectiveLanguage then works on a directive's content. Each table row stands alone, with no
 * state carried to the next.
 */
#include "host/server_blocks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/asp_directive.h"
#include "host/encoding.h"

namespace kpx::host {
namespace {

TEST(ServerBlocks, OpenersAsPhpAndAspReadThem) {
  constexpr auto kBoth = ServerOpeners::kAspAndPhp;
  constexpr auto kPhp = ServerOpeners::kPhpOnly;
  // The number is the opener's length. The blank after "<?php" is not counted, so it becomes the
  // first character of the block's content.
  const ServerOpening php5{ServerBlockKind::kPhp, 5};
  const ServerOpening php3{ServerBlockKind::kPhp, 3};
  const ServerOpening asp{ServerBlockKind::kAsp, 2};
  // Length 2 covers "<%" alone: the "@" and any blanks before it stay in the content.
  const ServerOpening directive{ServerBlockKind::kAspDirective, 2};
  struct Case {
    std::u16string_view text;
    ServerOpeners openers;
    std::optional<ServerOpening> expected;
  } cases[] = {
      // "<?php" and a blank, or the end of the text; any letter case.
      {u"<?php f();", kBoth, php5},
      {u"<?php\tf();", kBoth, php5},
      {u"<?php\rf();", kBoth, php5},
      {u"<?PhP\nf();", kPhp, php5},
      {u"<?php", kPhp, php5},
      {u"<?php\ff();", kBoth, std::nullopt},
      {u"<?phpf();", kBoth, std::nullopt},
      {u"<?=$a?>", kBoth, php3},
      {u"<?=", kPhp, php3},
      // short_open_tag is off: "<?" alone, "<?xml" and the like open nothing.
      {u"<? f(); ?>", kBoth, std::nullopt},
      {u"<?xml version=\"1.0\"?>", kPhp, std::nullopt},
      {u"<?ph", kBoth, std::nullopt},
      // Classic ASP, but not in a PHP file.
      {u"<% x %>", kBoth, asp},
      {u"<%", kBoth, asp},
      {u"<%@ Language=VBScript %>", kBoth, directive},
      {u"<% \r\n\t@ Language=VBScript %>", kBoth, directive},
      {u"<%= x %>", kBoth, asp},
      {u"<% x %>", kPhp, std::nullopt},
      {u"<%@ Language=VBScript %>", kPhp, std::nullopt},
      {u"<", kBoth, std::nullopt},
      {u"x<?php ", kBoth, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    EXPECT_EQ(ServerBlockOpensAt(c.text, 0, c.openers), c.expected);
  }
  // The length does not depend on the position: the opener at 1 still gives 5. Position 7 is the
  // text's size, where nothing can open.
  EXPECT_EQ(ServerBlockOpensAt(u"x<?php ", 1, kBoth), php5);
  EXPECT_EQ(ServerBlockOpensAt(u"x<?php ", 7, kBoth), std::nullopt);
}

// The result is the index of the "%", or the text's size without a closer. In the first line the
// quote stands at 7, so the "%" inside the string is at 8 and ends the code there.
TEST(ServerBlocks, AspCodeEndsAtTheFirstPercentGreater) {
  EXPECT_EQ(AspCodeEnd(u"<% s = \"%>\" %>", 2), 8u);
  EXPECT_EQ(AspCodeEnd(u"<% x %><% y %>", 7), 12u);
  EXPECT_EQ(AspCodeEnd(u"<% open", 2), 7u);
  EXPECT_EQ(AspCodeEnd(u"<%", 2), 2u);
}

// In the "#" row the apostrophe inside the comment must open no string. If it did, the apostrophe
// on the next line would close it, and the "?>" right after would end the block too early.
TEST(ServerBlocks, WholeBlocksEndWhereTheServerEndsThem) {
  struct Case {
    std::u16string text;
    std::optional<ServerBlockKind> kind;
    std::u16string content;  // when a block opens
    bool closed = true;
  } cases[] = {
      {u"<% a %>x", ServerBlockKind::kAsp, u" a "},
      {u"<%  @ Language=JScript %>", ServerBlockKind::kAspDirective, u"  @ Language=JScript "},
      // ASP ends at the first "%>", also inside a string literal.
      {u"<% s = \"%>\" %>", ServerBlockKind::kAsp, u" s = \""},
      {u"<?= $a ?>", ServerBlockKind::kPhp, u" $a "},
      {u"<?php", ServerBlockKind::kPhp, u"", false},
      {u"<?phpx ?>", std::nullopt, u""},
      {u"<?xml ?>", std::nullopt, u""},
      {u"<p>", std::nullopt, u""},
      // PHP strings and block comments hide "?>", a backslash steps over a quote.
      {u"<?php echo '?>\\'?>'; ?>", ServerBlockKind::kPhp, u" echo '?>\\'?>'; "},
      {u"<?php /* ?> */ ?>", ServerBlockKind::kPhp, u" /* ?> */ "},
      {u"<?php `?>` ?>", ServerBlockKind::kPhp, u" `?>` "},
      // A line comment ends at the line end, or with the block at "?>".
      {u"<?php // a ?> b", ServerBlockKind::kPhp, u" // a "},
      {u"<?php # '\n'?>' ?>", ServerBlockKind::kPhp, u" # '\n'?>' "},
      {u"<% open", ServerBlockKind::kAsp, u" open", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.text));
    const std::optional<ServerBlock> block = ReadServerBlock(c.text, 0);
    // A mismatch leaves the test here, so after the next check both optionals hold a value.
    ASSERT_EQ(block.has_value(), c.kind.has_value());
    if (!block) continue;
    EXPECT_EQ(block->kind, *c.kind);
    const std::u16string_view text = c.text;
    EXPECT_EQ(text.substr(block->content.begin, block->content.size()), c.content);
    EXPECT_EQ(block->closed, c.closed);
    // A closed block's whole range includes the two-character closer, which its content leaves
    // out.
    EXPECT_EQ(block->whole.end, c.closed ? block->content.end + 2 : c.text.size());
  }
}

// Names match whole and in any letter case, and quotes are stripped from the value. Nullopt stands
// for no usable language.
TEST(AspDirective, TheFirstNonEmptyLanguageCounts) {
  struct Case {
    std::u16string content;
    std::optional<std::u16string> language;
  } cases[] = {
      {u"@ Language=JScript", u"JScript"},
      {u"@LANGUAGE = \"VBScript\" CodePage=65001", u"VBScript"},
      {u"@ CodePage=65001 language='Perl Script'", u"Perl Script"},
      {u"@ Language=\"\" Language=JScript", u"JScript"},
      {u"@ Language=JScript ", u"JScript"},
      {u"@ Languages=JScript", std::nullopt},
      {u"@ Language", std::nullopt},
      {u"@ =Language", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.content));
    const std::optional<std::u16string_view> language = DirectiveLanguage(c.content);
    ASSERT_EQ(language.has_value(), c.language.has_value());
    if (language) {
      EXPECT_EQ(*language, *c.language);
    }
  }
}

}  // namespace
}  // namespace kpx::host
