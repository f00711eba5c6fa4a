// The platform layer: code-page conversion and locale comparison hold the same on both
// platforms for the cases below; where Windows differs (best-fit bytes, ligatures, the soft
// hyphen) no case here depends on it.
#include "common/platform.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "common/text.h"

namespace kpx {
namespace {

TEST(CodePage, UnicodeToAnsiMapsWindows1252) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u00e9\u00f4\u00ff\u00a0", "\xe9\xf4\xff\xa0"},
      {u"\u20ac\u201a\u0178\u0160", "\x80\x82\x9f\x8a"},
      // The five bytes the code page leaves undefined stand for the C1 control of that value.
      {u"\u0081\u008d\u008f\u0090\u009d", "\x81\x8d\x8f\x90\x9d"},
      // No byte: one "?" per code unit, so a surrogate pair gives two.
      {u"\u4e2d", "?"},
      {u"\U0001F600", "??"},
      {std::u16string(1, char16_t(0xD800)), "?"},
      {u"\u0080", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(platform::UnicodeToAnsi(c.in), c.out);
  }
}

TEST(CodePage, AnsiToUnicodeIsTheInverseTable) {
  EXPECT_EQ(platform::AnsiToUnicode("\x80\x81\x8d\x9f\xad"), u"\u20ac\u0081\u008d\u0178\u00ad");
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    SCOPED_TRACE(b);
    EXPECT_EQ(platform::UnicodeToAnsi(platform::AnsiToUnicode(byte)), byte);
  }
}

// Code units of every kind the conversion tells apart: ASCII, A0-FF, the C1 range, characters
// of the code page's 80-9F bytes, characters without a byte.
constexpr char16_t kUnitKinds[] = {u'a',      u'Z',      u' ',      u'\x7f',   u'\u00a0', u'\u00e9',
                                   u'\u00ff', u'\u0080', u'\u0081', u'\u009f', u'\u20ac', u'\u0178',
                                   u'\u0100', u'\u4e2d', u'\uff21', u'\uffff'};

// A text of `size` units, mostly ASCII with a unit of another kind here and there, so that
// runs of plain ASCII of every length lie between them.
std::u16string MixedText(std::size_t size, uint32_t seed) {
  std::u16string text;
  uint32_t state = seed;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    const uint32_t r = state >> 16;
    text.push_back(r % 16 == 0 ? kUnitKinds[(r >> 4) % std::size(kUnitKinds)]
                               : static_cast<char16_t>(u'a' + r % 26));
  }
  return text;
}

TEST(CodePage, LongTextsConvertUnitForUnit) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    const std::u16string text = MixedText(seed * 7, seed);
    std::string one_at_a_time;
    for (const char16_t unit : text) one_at_a_time += platform::UnicodeToAnsi({&unit, 1});
    SCOPED_TRACE(seed);
    EXPECT_EQ(platform::UnicodeToAnsi(text), one_at_a_time);
  }
  // Every unit outside the surrogates, in one text.
  std::u16string all;
  std::string one_at_a_time;
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    all.push_back(static_cast<char16_t>(unit));
    one_at_a_time += platform::UnicodeToAnsi(all.substr(all.size() - 1));
  }
  EXPECT_EQ(platform::UnicodeToAnsi(all), one_at_a_time);
}

TEST(CodePage, NulTerminatedTextConvertsUpToItsNul) {
  std::size_t length = 99;
  EXPECT_EQ(platform::NulTerminatedToAnsi(nullptr, &length), "");
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(platform::NulTerminatedToAnsi(u"", &length), "");
  EXPECT_EQ(length, 0u);
  for (uint32_t seed = 1; seed <= 80; ++seed) {
    const std::u16string text = MixedText(seed * 5, seed) + u'\0' + u"after the NUL";
    const std::u16string_view before_nul(text.c_str());
    SCOPED_TRACE(seed);
    EXPECT_EQ(platform::NulTerminatedToAnsi(text.c_str(), &length),
              platform::UnicodeToAnsi(before_nul));
    EXPECT_EQ(length, before_nul.size());
  }
}

TEST(Locale, SameTextFoldsLettersOnly) {
  struct Case {
    std::string a, b;
    bool same_text, same_str;
  } cases[] = {
      {"", "", true, true},
      {"", "a", false, false},
      {"JavaScript", "JAVASCRIPT", true, false},
      {"javascript", "javascript", true, true},
      {"a-b", "A-B", true, false},
      {"\xe9t\xe9", "\xc9T\xc9", true, false},  // é/É
      {"\xff", "\x9f", true, false},            // ÿ/Ÿ
      {"\x9a", "\x8a", true, false},            // š/Š
      {"ab", "abc", false, false},
      {"a_b", "a-b", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(LocaleSameText(c.a, c.b), c.same_text);
    EXPECT_EQ(LocaleSameStr(c.a, c.b), c.same_str);
  }
}

TEST(Text, TrimBlanksRemovesControlBytesAtBothEnds) {
  EXPECT_EQ(TrimBlanks(" \t\r\na b\x01\x1f "), "a b");
  EXPECT_EQ(TrimBlanks("\r\n\t "), "");
  EXPECT_EQ(TrimBlanks(""), "");
  EXPECT_EQ(TrimBlanks("x"), "x");
}

TEST(Modules, OwnPathAndProcessPathNameThisExecutable) {
  const std::string own = platform::OwnModulePath();
  EXPECT_FALSE(own.empty());
  EXPECT_EQ(own, platform::ProcessExecutablePath());
}

TEST(Modules, MissingModuleGivesAReason) {
  std::string error;
  EXPECT_EQ(platform::LoadModuleFromPath("no-such-module.kpx", &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kpx
