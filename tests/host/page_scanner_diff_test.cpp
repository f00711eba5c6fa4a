// Differential tests of the page scanner's strides over inert text: on generated pages (classic
// ASP, HTML with many scripts, PHP, with LF and CR LF line ends), on texts dense in everything
// the HTML and server-side states react to, and on every cut of such a text, the scanner finds
// exactly the parts that the same reading finds one unit at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/inputs.h"
#include "host/page_scanner.h"
#include "host/php_code.h"
#include "host/server_blocks.h"

namespace kpx::host {
namespace {

// With both sets of server-side openers: a page's, and a PHP file's, where "<%" is text.
void ExpectSameParts(std::u16string_view text) {
  for (const ServerOpeners openers : {ServerOpeners::kAspAndPhp, ServerOpeners::kPhpOnly}) {
    const PageParts strided = ScanPage(text, openers);
    const PageParts plain = ScanPageUnitByUnit(text, openers);
    EXPECT_EQ(strided.elements.size(), plain.elements.size());
    EXPECT_TRUE(strided == plain);
  }
}

// An element whose start tag repeats the attributes of the one before shares its entries in the
// page's store: each element's attributes against those of its start tag read alone, where there
// is nothing to share.
void ExpectOwnAttributes(std::u16string_view text) {
  const PageParts parts = ScanPage(text);
  for (const Element& element : parts.elements) {
    if (element.kind != ElementKind::kScript && element.kind != ElementKind::kTitle) continue;
    SCOPED_TRACE(element.start);
    const PageParts alone =
        ScanPage(text.substr(element.start, element.content.begin - element.start));
    ASSERT_FALSE(alone.elements.empty());
    const AttributeRange shared = parts.AttributesOf(element);
    const AttributeRange own = alone.AttributesOf(alone.elements.front());
    ASSERT_EQ(shared.size(), own.size());
    for (std::size_t i = 0; i < own.size(); ++i) EXPECT_TRUE(shared[i] == own[i]) << i;
  }
}

// Markup, comments, declarations, raw text and server-side code in pieces, so that each state
// is entered often and left at every kind of unit.
std::u16string PageNoise(std::size_t chars, uint64_t seed) {
  static constexpr std::array<std::u16string_view, 40> kPieces = {u"<",
                                                                  u">",
                                                                  u"</",
                                                                  u"<p class=\"a>b\">",
                                                                  u"<a href='x\"y'>",
                                                                  u"<!--",
                                                                  u"-->",
                                                                  u"--!>",
                                                                  u"-",
                                                                  u"<!DOCTYPE html",
                                                                  u"<!doctype",
                                                                  u"<?xml x?>",
                                                                  u"<script>",
                                                                  u"</script>",
                                                                  u"<script src=a>",
                                                                  u"<title>",
                                                                  u"</title >",
                                                                  u"<style>",
                                                                  u"</style>",
                                                                  u"<textarea>",
                                                                  u"<meta a=1 b=\"2\">",
                                                                  u"<plaintext>",
                                                                  u"<%",
                                                                  u"%>",
                                                                  u"<%@ Language=JScript %>",
                                                                  u"<%= x %>",
                                                                  u"<?php ",
                                                                  u"?>",
                                                                  u"<?= $a ?>",
                                                                  u"'",
                                                                  u"\"",
                                                                  u"=",
                                                                  u" ",
                                                                  u"\r\n",
                                                                  u"\n",
                                                                  u"text ",
                                                                  u"\u00e9\u4e2d",
                                                                  u"<!-- <script> -->",
                                                                  u"<br/>",
                                                                  u"x"};
  bench::Random random(seed);
  std::u16string text;
  while (text.size() < chars) text += kPieces[random.Below(kPieces.size())];
  return text;
}

TEST(PageScannerDifferential, GeneratedPages) {
  for (const std::u16string_view line_end : {u"\n", u"\r\n"}) {
    SCOPED_TRACE(line_end.size() == 2 ? "CR LF" : "LF");
    for (const auto generate :
         {&bench::GenerateAspPage, &bench::GenerateHtmlPage, &bench::GeneratePhpScript}) {
      ExpectSameParts(bench::WithLineEnds(generate(200000, 5), line_end));
    }
  }
}

TEST(PageScannerDifferential, SharedAttributes) {
  for (const auto generate : {&bench::GenerateAspPage, &bench::GenerateHtmlPage}) {
    ExpectOwnAttributes(generate(100000, 7));
  }
  // Neighbours that differ in one name, value (as written or only once decoded), value or none,
  // or number of attributes, with server blocks inside their start tags.
  static constexpr std::array<std::u16string_view, 14> kTags = {
      u"<script>",       u"<script a>",           u"<script a=>",          u"<script a=1>",
      u"<script A='1'>", u"<script a=&#49;>",     u"<script a=2>",         u"<script b=1>",
      u"<script a=1 b>", u"<script a=\"<%x%>\">", u"<script a=\"<%y%>\">", u"<title a=1>",
      u"<title>",        u"<script a=1 a=1>"};
  for (uint64_t seed = 1; seed <= 100; ++seed) {
    SCOPED_TRACE(seed);
    bench::Random random(seed);
    std::u16string text;
    while (text.size() < 400) {
      const std::u16string_view tag = kTags[random.Below(kTags.size())];
      text += tag;
      text += tag.starts_with(u"<title") ? u"t</title>" : u"s</script>";
    }
    ExpectOwnAttributes(text);
  }
}

TEST(PageScannerDifferential, Noise) {
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    ExpectSameParts(PageNoise(50 + seed * 7, seed));
  }
}

// Tags in pieces: names in any letter case and longer than any name the reader looks for,
// attribute names and unquoted values cut by blanks, "/", "=", ">" and server-side blocks, so
// that the strides over names and values end at every kind of unit.
TEST(PageScannerDifferential, TagNoise) {
  static constexpr std::array<std::u16string_view, 26> kPieces = {
      u"<",         u"<script",  u"<SCRIPT", u"<Title", u"<metaMETAmetaMETAmeta",
      u"Script",    u"a",        u"B",       u"=",      u"\"",
      u"'",         u"v1",       u" ",       u"\t",     u"\f",
      u"\r\n",      u"/",        u">",       u"<%x%>",  u"<?= 1 ?>",
      u"</script>", u"</title>", u"\u00e9",  u"<%",     u"<?php ",
      u"&amp;"};
  for (uint64_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    bench::Random random(seed);
    std::u16string text;
    while (text.size() < 50 + seed * 5) text += kPieces[random.Below(kPieces.size())];
    ExpectSameParts(text);
  }
}

// The end of classic ASP code, found "%" to "%" in strides, against the plain search from every
// start.
TEST(PageScannerDifferential, AspCodeEnd) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    const std::u16string text = PageNoise(200 + seed * 13, seed) + u"%";
    for (std::size_t begin = 0; begin <= text.size() + 1; ++begin) {
      const std::size_t end = text.find(u"%>", std::min(begin, text.size()));
      ASSERT_EQ(AspCodeEnd(text, begin), end == std::u16string::npos ? text.size() : end)
          << seed << " " << begin;
    }
  }
}

// PHP code: code, names, strings, heredocs, nowdocs and comments in strides, against the plain
// reading from every start of generated PHP and of noise dense in PHP's delimiters and tokens.
TEST(PageScannerDifferential, PhpCodeEnd) {
  static constexpr std::array<std::u16string_view, 24> kPieces = {
      u"'",    u"\"",   u"`",  u"\\",       u"{",        u"}",          u"$",         u"${a}",
      u"{$b}", u"?>",   u"?",  u"#",        u"#[A]",     u"//",         u"/*",        u"*/",
      u"*",    u"\r\n", u"\n", u"<<<EOT\n", u"\nEOT;\n", u"<<<'N'\r\n", u"\r\n  N\n", u"x y"};
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    bench::Random random(seed);
    std::u16string text;
    while (text.size() < 60 + seed) text += kPieces[random.Below(kPieces.size())];
    for (std::size_t begin = 0; begin <= text.size(); ++begin) {
      ASSERT_EQ(ReadPhpCode(text, begin), ReadPhpCodeUnitByUnit(text, begin))
          << seed << " " << begin;
    }
  }
  // Code itself: names that hold "_" after letters or digits, the halt statement inside and
  // outside names, after "->", "$" and "\\", and the stops that the code strides take on the
  // spot (variables, braces in and out of interpolated code).
  static constexpr std::array<std::u16string_view, 25> kCodePieces = {
      u"a",     u"Z",  u"1",   u"_",    u"x_y",      u"\u00e9", u"->", u"-", u"$",
      u"$v",    u"\\", u"{",   u"}",    u"\"{$w}\"", u" ",      u"\t", u"(", u");",
      u"=> 1,", u"?>", u"'s'", u"#[A]", u"1_000",    u"// c",   u"\n"};
  static constexpr std::array<std::u16string_view, 2> kHalts = {u"__halt_compiler",
                                                                u"__HALT_COMPILER();"};
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    bench::Random random(seed);
    std::u16string text;
    while (text.size() < 60 + seed) {
      const std::size_t piece = random.Below(kCodePieces.size() + kHalts.size());
      text += piece < kCodePieces.size() ? kCodePieces[piece] : kHalts[piece - kCodePieces.size()];
    }
    for (std::size_t begin = 0; begin <= text.size(); ++begin) {
      ASSERT_EQ(ReadPhpCode(text, begin), ReadPhpCodeUnitByUnit(text, begin))
          << seed << " " << begin;
    }
  }
  const std::u16string php = bench::GeneratePhpScript(100000, 3);
  for (const std::u16string& text : {php, bench::WithLineEnds(php, u"\r\n")}) {
    for (std::size_t begin = 0; begin < text.size(); begin += 997) {
      EXPECT_EQ(ReadPhpCode(text, begin), ReadPhpCodeUnitByUnit(text, begin));
    }
  }
}

// Every cut of a text with each state and a long inert run in each: a text may end anywhere,
// inside a stride too.
TEST(PageScannerDifferential, EveryPrefix) {
  const std::u16string run(21, u'x');
  const std::u16string text = u"<!DOCTYPE html " + run + u">" + run + u"<!-- " + run + u" -->" +
                              u"<a title=\"" + run + u"\" alt='" + run + u"'>" + run + u"<?x " +
                              run + u">" + u"<script>" + run + u"<% " + run + u" %>" + run +
                              u"</script><title>" + run + u"</title><plaintext>" + run;
  for (std::size_t n = 0; n <= text.size(); ++n) {
    SCOPED_TRACE(n);
    ExpectSameParts(std::u16string_view(text).substr(0, n));
  }
}

}  // namespace
}  // namespace kpx::host
