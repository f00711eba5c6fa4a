/*
 * Checks how offsets in UTF-16 text and a client's line and character positions turn into each
 * other, and how edits given as positions change an open document. A line index finds the breaks,
 * a mapper over the same text and index counts in the negotiated unit, and the store applies edits
 * in that unit. The last test covers the choice of source kind.
 */
#include "host/lsp/positions.h"

#include <gtest/gtest.h>

#include "host/lsp/document_store.h"

namespace kpx::host::lsp {
namespace {

// "aé😀b" CR LF "x" CR "y" LF "z": an é (two UTF-8 bytes), an emoji (a surrogate pair, four
// UTF-8 bytes, one code point), and each kind of line break.
const std::u16string kText = u"a\u00e9\U0001F600b\r\nx\ry\nz";

TEST(LineIndex, EndsLinesAtCrLfCrAndLf) {
  const LineIndex lines(kText);
  ASSERT_EQ(lines.line_count(), 4u);
  EXPECT_EQ(lines.LineStart(1), 7u);
  EXPECT_EQ(lines.LineEnd(kText, 0), 5u);
  EXPECT_EQ(lines.LineEnd(kText, 1), 8u);
  EXPECT_EQ(lines.LineEnd(kText, 3), kText.size());
  EXPECT_EQ(lines.LineOf(6), 0u);  // the LF of CR LF
  EXPECT_EQ(lines.LineOf(kText.size()), 3u);
}

TEST(PositionMapper, CountsInTheNegotiatedUnit) {
  const LineIndex lines(kText);
  const struct {
    PositionEncoding encoding;
    std::size_t offset;
    Position position;
  } cases[] = {
      // "b" after the emoji: 4 UTF-16 units, 7 UTF-8 bytes, 3 code points.
      {PositionEncoding::kUtf16, 4, {0, 4}},
      {PositionEncoding::kUtf8, 4, {0, 7}},
      {PositionEncoding::kUtf32, 4, {0, 3}},
      // The emoji itself.
      {PositionEncoding::kUtf16, 2, {0, 2}},
      {PositionEncoding::kUtf8, 2, {0, 3}},
      {PositionEncoding::kUtf32, 2, {0, 2}},
      // Later lines and the end of the text.
      {PositionEncoding::kUtf8, 8, {1, 1}},
      {PositionEncoding::kUtf16, 9, {2, 0}},
      {PositionEncoding::kUtf32, kText.size(), {3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(EncodingName(c.encoding)) + " offset " + std::to_string(c.offset));
    const PositionMapper mapper(kText, lines, c.encoding);
    EXPECT_EQ(mapper.ToPosition(c.offset), c.position);
    EXPECT_EQ(mapper.ToOffset(c.position), c.offset);
  }
}

// A bad position gives a nearby offset and no error. Too large a character stops at the line's
// end, before the break. A place inside a character goes back to its start: UTF-8 byte 5 lies
// within the emoji's bytes 3 to 6, hence offset 2.
TEST(PositionMapper, ClampsAndRoundsWhatTheClientSends) {
  const LineIndex lines(kText);
  const struct {
    const char* name;
    PositionEncoding encoding;
    Position position;
    std::size_t offset;
  } cases[] = {
      {"past the line end", PositionEncoding::kUtf16, {0, 99}, 5},
      {"past the last line", PositionEncoding::kUtf16, {9, 0}, kText.size()},
      {"inside a surrogate pair", PositionEncoding::kUtf16, {0, 3}, 2},
      {"inside a UTF-8 sequence", PositionEncoding::kUtf8, {0, 2}, 1},
      {"inside the emoji's bytes", PositionEncoding::kUtf8, {0, 5}, 2},
      {"past the end in code points", PositionEncoding::kUtf32, {2, 7}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PositionMapper(kText, lines, c.encoding).ToOffset(c.position), c.offset);
  }
}

// The walk that later conversions on the same line reuse gives the same answers as a fresh one.
TEST(PositionMapper, ReusedWalkAgreesWithAFreshOne) {
  std::u16string line;
  for (int i = 0; i < 300; ++i) line += u"\u00e9\U0001F600a";
  const LineIndex lines(line);
  const PositionMapper reused(line, lines, PositionEncoding::kUtf8);
  // A repeat is 4 units long, so steps of 7 reach all four places in it (0, 3, 2, 1), the middle
  // of the surrogate pair included.
  for (std::size_t offset = 0; offset <= line.size(); offset += 7) {
    const PositionMapper fresh(line, lines, PositionEncoding::kUtf8);
    ASSERT_EQ(reused.ToPosition(offset), fresh.ToPosition(offset)) << offset;
  }
  // The loop ended at offset 1197, so this one lies behind the last walk; é and the emoji before
  // it take 2 + 4 = 6 bytes.
  EXPECT_EQ(reused.ToPosition(3).character, 6u);  // backwards: a fresh walk again
}

nlohmann::ordered_json Edit(std::size_t l1, std::size_t c1, std::size_t l2, std::size_t c2,
                            const char* text) {
  return {
      {"range",
       {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}}},
      {"text", text}};
}

TEST(DocumentStore, AppliesChangesInOrder) {
  using Json = nlohmann::ordered_json;
  const struct {
    const char* name;
    PositionEncoding encoding;
    Json changes;
    std::u16string text;
  } cases[] = {
      {"whole text", PositionEncoding::kUtf16, Json::array({{{"text", "new"}}}), u"new"},
      {"insert after the emoji, in UTF-16 units", PositionEncoding::kUtf16,
       Json::array({Edit(0, 4, 0, 4, "!")}), u"a\u00e9\U0001F600!b\r\nx\ry\nz"},
      {"the same place in UTF-8 bytes", PositionEncoding::kUtf8,
       Json::array({Edit(0, 7, 0, 7, "!")}), u"a\u00e9\U0001F600!b\r\nx\ry\nz"},
      {"join lines across CR LF", PositionEncoding::kUtf16, Json::array({Edit(0, 5, 1, 0, "")}),
       u"a\u00e9\U0001F600bx\ry\nz"},
      {"each change sees the text the one before left", PositionEncoding::kUtf16,
       Json::array({Edit(3, 0, 3, 1, "Z\nW"), Edit(4, 0, 4, 1, "V")}),
       u"a\u00e9\U0001F600b\r\nx\ry\nZ\nV"},
      {"a range given backwards", PositionEncoding::kUtf32, Json::array({Edit(0, 3, 0, 1, "")}),
       u"ab\r\nx\ry\nz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentStore store;
    OpenDocument& document = store.Open("file:///a.htm", "html", 1, kText);
    EXPECT_EQ(store.Change(document, 2, c.changes, c.encoding), std::nullopt);
    EXPECT_EQ(document.text, c.text);
    EXPECT_EQ(document.version, 2);
    // An index left over from the old text would send later positions to wrong offsets.
    EXPECT_EQ(document.lines.line_count(), LineIndex(c.text).line_count());
  }
}

TEST(DocumentStore, MalformedChangeLeavesTheText) {
  using Json = nlohmann::ordered_json;
  DocumentStore store;
  OpenDocument& document = store.Open("file:///a.htm", "html", 1, u"abc");
  // The first change is valid and alone would give "xbc"; the second is malformed, so the whole
  // list is refused and nothing of the first is kept.
  EXPECT_NE(store.Change(document, 2, Json::array({Edit(0, 0, 0, 1, "x"), {{"range", 1}}}),
                         PositionEncoding::kUtf16),
            std::nullopt);
  EXPECT_NE(store.Change(document, 2, Json::object(), PositionEncoding::kUtf16), std::nullopt);
  EXPECT_EQ(document.text, u"abc");
  EXPECT_EQ(document.version, 1);
}

// A known language id wins over the extension, so "html" with a.js is a page. Otherwise the
// extension decides, whatever its case, with a query or fragment cut off first; a URI without one
// falls back to a page.
TEST(KindOf, LanguageIdFirstThenTheExtension) {
  const struct {
    const char* language_id;
    const char* uri;
    SourceKind kind;
  } cases[] = {
      {"html", "file:///a.js", SourceKind::kPage},
      {"aspvbs", "file:///a.asp", SourceKind::kPage},
      {"javascript", "file:///a.htm", SourceKind::kJavaScript},
      {"vb", "file:///a.vbs", SourceKind::kVBScript},
      {"php", "file:///a.inc", SourceKind::kPhp},
      {"plaintext", "file:///dir.d/a.JS", SourceKind::kJavaScript},
      {"", "file:///a.vbs?x=1", SourceKind::kVBScript},
      {"", "file:///a.php#top", SourceKind::kPhp},
      {"", "untitled:Untitled-1", SourceKind::kPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language_id) + " " + c.uri);
    EXPECT_EQ(KindOf(c.language_id, c.uri), c.kind);
  }
}

}  // namespace
}  // namespace kpx::host::lsp
