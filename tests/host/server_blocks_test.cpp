#include "host/server_blocks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "host/encoding.h"

namespace kpx::host {
namespace {

TEST(ServerBlocks, OpenersAsPhpAndAspReadThem) {
  constexpr auto kBoth = ServerOpeners::kAspAndPhp;
  constexpr auto kPhp = ServerOpeners::kPhpOnly;
  const ServerOpening php5{ServerBlockKind::kPhp, 5};
  const ServerOpening php3{ServerBlockKind::kPhp, 3};
  const ServerOpening asp{ServerBlockKind::kAsp, 2};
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
  EXPECT_EQ(ServerBlockOpensAt(u"x<?php ", 1, kBoth), php5);
  EXPECT_EQ(ServerBlockOpensAt(u"x<?php ", 7, kBoth), std::nullopt);
}

TEST(ServerBlocks, AspCodeEndsAtTheFirstPercentGreater) {
  EXPECT_EQ(AspCodeEnd(u"<% s = \"%>\" %>", 2), 8u);
  EXPECT_EQ(AspCodeEnd(u"<% x %><% y %>", 7), 12u);
  EXPECT_EQ(AspCodeEnd(u"<% open", 2), 7u);
  EXPECT_EQ(AspCodeEnd(u"<%", 2), 2u);
}

}  // namespace
}  // namespace kpx::host
