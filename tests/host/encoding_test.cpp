/*
 * Pins down how bytes become UTF-16 text and how text becomes bytes again. Decode picks an
 * encoding from the bytes alone and returns the text with a table that leads from each UTF-16 unit
 * back to its byte in the input. The directions differ on bad data: decoding puts U+FFFD in its
 * place and goes on, while Encode gives no result at all.
 */
#include "host/encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kpx::host {
namespace {

using namespace std::string_literals;

// Empty and pure ASCII input is valid UTF-8, so it counts as UTF-8. In "caf\xE9" the last byte
// opens a three-byte sequence that never comes, so the input falls through to Windows-1252, where
// E9 is e-acute.
TEST(Encoding, DetectsByteOrderMarkThenUtf8ThenWindows1252) {
  struct Case {
    std::string bytes;
    Encoding encoding;
    std::u16string text;
  } cases[] = {
      {"", Encoding::kUtf8, u""},
      {"plain ascii", Encoding::kUtf8, u"plain ascii"},
      {"caf\xC3\xA9", Encoding::kUtf8, u"caf\u00E9"},
      {"caf\xE9", Encoding::kWindows1252, u"caf\u00E9"},
      // One broken sequence anywhere makes the whole file Windows-1252.
      {"\xC3\xA9 and \x80", Encoding::kWindows1252, u"\u00C3\u00A9 and \u20AC"},
      {"\xEF\xBB\xBFok", Encoding::kUtf8Bom, u"ok"},
      {"\xFF\xFEo\0k\0"s, Encoding::kUtf16Le, u"ok"},
      {"\xFE\xFF\0o\0k"s, Encoding::kUtf16Be, u"ok"},
      // A truncated last unit becomes one replacement character.
      {"\xFF\xFEo\0k"s, Encoding::kUtf16Le, u"o\uFFFD"},
      // A byte-order mark is obeyed even when what follows is broken.
      {"\xEF\xBB\xBF\xE9t\xC3\xA9", Encoding::kUtf8Bom, u"\uFFFDt\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const DecodedText decoded = Decode(c.bytes);
    EXPECT_EQ(decoded.encoding, c.encoding);
    EXPECT_EQ(decoded.text, c.text);
    // The extra entry maps the position just past the text, so a range that ends there has a byte
    // end too. Empty input gives one entry, 0.
    ASSERT_EQ(decoded.byte_offsets.size(), decoded.text.size() + 1);
    EXPECT_EQ(decoded.byte_offsets.back(), c.bytes.size());
  }
}

TEST(Encoding, ByteOffsetsPointAtEachCharactersFirstByte) {
  // a, e-acute (2 bytes), a character outside the BMP (4 bytes, two units), z.
  const DecodedText utf8 = Decode("a\xC3\xA9\xF0\x9F\x98\x80z");
  EXPECT_EQ(utf8.text, u"a\u00E9\U0001F600z");
  // Both halves of the surrogate pair carry offset 3, where its four bytes start; z follows at 7.
  EXPECT_EQ(utf8.byte_offsets, (std::vector<std::size_t>{0, 1, 3, 3, 7, 8}));

  // The explicit length keeps the NULs, and the split literal keeps "a" from being read as a
  // further hex digit of \xFE. Offsets count from the start of the input, so the first is 2,
  // behind the mark.
  const DecodedText utf16 =
      Decode(std::string("\xFF\xFE"
                         "a\0b\0",
                         6));
  EXPECT_EQ(utf16.byte_offsets, (std::vector<std::size_t>{2, 4, 6}));

  const DecodedText bom = Decode("\xEF\xBB\xBFxy");
  EXPECT_EQ(bom.byte_offsets, (std::vector<std::size_t>{3, 4, 5}));
}

// ED cannot be followed by A0, so ED, A0 and 80 are replaced one by one; E2 82 is a proper
// beginning and gets a single U+FFFD.
TEST(Encoding, Utf8DecodingReplacesEachMaximalIllFormedSubsequence) {
  struct Case {
    std::string bytes;
    std::u16string text;
    bool valid;
  } cases[] = {
      {"\xC0\xAF", u"\uFFFD\uFFFD", false},                      // overlong lead bytes
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", false},            // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},  // above U+10FFFF
      {"\xE2\x82", u"\uFFFD", false},                            // truncated at the end
      {"\xE2\x82x", u"\uFFFDx", false},                          // broken by an ASCII byte
      {"\xF0\x9F\x98", u"\uFFFD", false},
      {"\x80\xBF", u"\uFFFD\uFFFD", false},  // lone continuation bytes
      {"\xE2\x82\xAC", u"\u20AC", true},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
      {"a\0b"s, u"a\0b"s, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
  }
}

TEST(Encoding, Utf16ToUtf8WritesPairsAndReplacesLoneSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800}) + u"x"), "\xEF\xBF\xBDx");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xDC00})), "\xEF\xBF\xBD");
}

TEST(Encoding, Windows1252RoundTripsEveryByte) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::u16string text = Windows1252ToUtf16(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(text[0x80], u'\u20AC');
  // Windows-1252 assigns 81 no character; mapping it to U+0081 keeps the round trip lossless.
  EXPECT_EQ(text[0x81], u'\u0081');
  EXPECT_EQ(text[0x9F], u'\u0178');
  EXPECT_EQ(text[0xE9], u'\u00E9');
  EXPECT_EQ(Utf16ToWindows1252(text), all);
}

TEST(Encoding, EncodeRefusesWhatTheTargetCannotHold) {
  EXPECT_EQ(Encode(u"caf\u00E9 \u20AC", Encoding::kWindows1252), "caf\xE9 \x80");
  EXPECT_EQ(Encode(u"\u0141", Encoding::kWindows1252), std::nullopt);  // no byte in 1252
  EXPECT_EQ(Encode(u"\U0001F600", Encoding::kWindows1252), std::nullopt);
  EXPECT_EQ(Encode(u"\u0141", Encoding::kUtf8), "\xC5\x81");
  // Unlike Utf16ToUtf8, which would write U+FFFD here.
  EXPECT_EQ(Encode(std::u16string(1, char16_t{0xD800}), Encoding::kUtf8), std::nullopt);
  // Without the s suffix the expected text would end at its first NUL.
  EXPECT_EQ(Encode(u"a\u20AC", Encoding::kUtf16Le), "a\0\xAC\x20"s);
  EXPECT_EQ(Encode(u"a\u20AC", Encoding::kUtf16Be), "\0a\x20\xAC"s);
}

TEST(Encoding, ArgumentsAreUtf8WhenValidElseWindows1252) {
  EXPECT_EQ(ArgumentToUtf16("caf\xC3\xA9"), u"caf\u00E9");
  EXPECT_EQ(ArgumentToUtf16("caf\xE9"), u"caf\u00E9");
}

}  // namespace
}  // namespace kpx::host
