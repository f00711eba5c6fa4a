// Differential tests of CompactTag and of EditMetaTag, the META hook's edit on it, against their
// plain forms: a TTag read from the same text and edited the same way, and EditMetaTagPlain.
// Inputs: tricky tags (repeated names in any letter case, empty and removed values, both kinds
// of quote, unquoted and unclosed values, control bytes, bytes above 127), the benchmarks'
// adversarial shapes, and random tags with random edits.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "bench/inputs.h"
#include "common/compact_tag.h"
#include "common/host_contract.h"
#include "common/name_key.h"
#include "common/tag.h"
#include "markwell/meta_plugin.h"
#include "tests/perf/escaped_bytes.h"

namespace kpx {
namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

std::vector<std::string> TrickyTags() {
  using namespace std::string_literals;
  return {
      "",
      "META",
      " META name=x",
      "<META name=x>",
      "META http-equiv=\"refresh\" content=\"5\" url=\"next.html\"",
      "META http-equiv=refresh content=5 url=a URL=b url",
      // Valueless entries of one name queue behind the first; a value replaces the first, an
      // empty value removes it and the next one leads.
      "META url url=a url=\"\" url",
      "META a A a=1 A=2 a=\"\" a",
      "META a b a=\"\" a=\"\" a c=1 A=2",
      "META content='5' CONTENT=\"6\" content=\"\" content Content=7",
      "META x=1 x=\"\" x=\"\" x=2 x x=\"\"",
      "META n N n=\"\" n=' ' n=v",
      // Quotes of both kinds inside values, unclosed quotes, "=" with nothing after it.
      "META x='a\"b' y=\"a'b\" z='a\"b'c' w=\"\"",
      "META a=\"unclosed",
      "META a='unclosed \" b=1",
      "META a=",
      "META a = ",
      "META a= b",
      "META a=b=c url=a=b",
      "META a=' x ' b=\" \t\" c=\t d",
      // Stray bytes between and inside names.
      "META/",
      "META a/b/c",
      "META a=1/ b",
      "META\ta\r\nb=\"x\"",
      "META =x ==y '' \"\" a",
      "META a=\"1\"b=2'c'=3",
      // Control bytes: 1 and 2 are name bytes that the locale keeps or ignores, 3 is a blank.
      "META \x01"
      "a=1 \x01"
      "A=2 a\x02 \x02=3 \x01\x02 \x01",
      "META a\x03"
      "b=1 \x01=x \x02=y \x01\x02=\"\"",
      "\x01\x02 a=1",
      // Bytes above 127 are no name bytes.
      "META \xE9t\xE9=1 url=2 T=3",
      "META a=\xE9 b='\xC9\"'",
      "DIV id=a class=b id=c ID=\"\" id=d",
  };
}

// Attribute names an edit may name: the META names in other letter cases, names with "=" (whose
// entry takes the rest as part of its value), an empty one, one of control bytes, and ones
// beyond ASCII that only the locale compares.
constexpr std::array<std::string_view, 22> kEditNames = {"url",
                                                         "URL",
                                                         "content",
                                                         "Content",
                                                         "http-equiv",
                                                         "HTTP-Equiv",
                                                         "name",
                                                         "a",
                                                         "A",
                                                         "",
                                                         "a=b",
                                                         "=x",
                                                         "url=",
                                                         "content=5",
                                                         "x y",
                                                         "\x01"
                                                         "a",
                                                         "\x01\x02",
                                                         "\xE9",
                                                         "t\xC9",
                                                         "data-1",
                                                         "new",
                                                         "n"};

constexpr std::array<std::string_view, 14> kEditValues = {
    "",   "  ",   "v",   " V ",    "5",         "0",     "-1",
    "$A", "a\"b", "a'b", "a\"b'c", "next.html", "\t7\t", "x1f"};

// Looks up names of every kind in both tags.
void ExpectSameAttributes(const CompactTag& compact, const TTag& plain) {
  static constexpr std::string_view kLookups[] = {
      "url", "URL", "content", "http-equiv", "name", "a", "x", "n", "t", "b", "\x01", "id", ""};
  for (const std::string_view name : kLookups) {
    ASSERT_EQ(compact.GetAttribute(name), plain.GetAttribute(name)) << EscapedBytes(name);
  }
}

// The text both ways, whole and cut at its own length: a limit of the length refuses it, one
// more takes it.
void ExpectSameText(CompactTag& compact, const TTag& plain) {
  const std::string expected = plain.GetText();
  std::string text;
  ASSERT_TRUE(compact.GetText(kNoLimit, &text));
  ASSERT_EQ(EscapedBytes(text), EscapedBytes(expected));
  EXPECT_FALSE(compact.GetText(expected.size(), &text));
  ASSERT_TRUE(compact.GetText(expected.size() + 1, &text));
  EXPECT_EQ(text, expected);
  if (expected.size() > 2) {
    EXPECT_FALSE(compact.GetText(expected.size() / 2, &text));
  }
}

// Reads `text` both ways and applies the same edits (only names that CompactTag compares).
void ExpectSameEdits(const std::string& text, bench::Random& random, int edits) {
  SCOPED_TRACE("tag: " + EscapedBytes(text));
  CompactTag compact;
  TTag plain;
  plain.SetText(text);
  if (!compact.SetText(text)) {
    // Refused only for a name that only the locale compares.
    bool irregular = false;
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      irregular = irregular || b == 1 || b == 2;
    }
    EXPECT_TRUE(irregular);
    return;
  }
  ExpectSameAttributes(compact, plain);
  ExpectSameText(compact, plain);
  for (int k = 0; k < edits; ++k) {
    const std::string_view name = kEditNames[random.Below(kEditNames.size())];
    const std::string_view value = kEditValues[random.Below(kEditValues.size())];
    if (!IsRegularName(name)) continue;
    SCOPED_TRACE("edit: " + EscapedBytes(name) + " = " + EscapedBytes(value));
    compact.SetAttribute(name, value);
    plain.SetAttribute(name, value);
    ExpectSameAttributes(compact, plain);
    ExpectSameText(compact, plain);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Random tags from pieces that meet each other in every way.
std::string RandomTag(bench::Random& random) {
  static constexpr std::array<std::string_view, 26> kPieces = {
      " ",      "\t",      "\r\n",    "=",      "\"",
      "'",      "a",       "A",       "ab",     "\x01",
      "\x02",   "-",       "_1",      "/",      ">",
      "url",    "content", "CONTENT", "\xE9",   "\xC9",
      "x=\"\"", "=5",      "='a\"b'", "=\" \"", "http-equiv=refresh",
      "Url"};
  std::string text = random.Chance(85) ? "META " : "";
  const uint32_t pieces = random.Below(60);
  for (uint32_t k = 0; k < pieces; ++k) text += kPieces[random.Below(kPieces.size())];
  return text;
}

std::vector<std::string> AdversarialTags() {
  std::vector<std::string> tags;
  for (const auto shape : {&bench::TagDistinctAttributes, &bench::TagRepeatedNames,
                           &bench::TagRemovedByEmptyValues, &bench::TagControlByteNames}) {
    for (const std::size_t size : {0u, 5u, 40u, 3000u, 70000u}) tags.push_back(shape(size));
  }
  return tags;
}

TEST(CompactTagDifferential, TrickyTagsAndEdits) {
  bench::Random random(7);
  for (const std::string& text : TrickyTags()) {
    ExpectSameEdits(text, random, 12);
    if (HasFatalFailure()) return;
  }
}

TEST(CompactTagDifferential, AdversarialShapes) {
  bench::Random random(11);
  for (const std::string& text : AdversarialTags()) {
    ExpectSameEdits(text, random, 4);
    if (HasFatalFailure()) return;
  }
}

TEST(CompactTagDifferential, RandomTagsAndEdits) {
  for (uint64_t seed = 1; seed <= 1500; ++seed) {
    SCOPED_TRACE(seed);
    bench::Random random(seed);
    ExpectSameEdits(RandomTag(random), random, 1 + static_cast<int>(random.Below(14)));
    if (HasFatalFailure()) return;
  }
}

// EditMetaTag against its plain form for one tag and edit, with the hook's limit, with none,
// and cut at the plain text's own length.
void ExpectSameMetaEdit(const std::string& text, std::string_view name, std::string_view value) {
  SCOPED_TRACE("tag: " + EscapedBytes(text.substr(0, 200)) + " / " + EscapedBytes(name) + " = " +
               EscapedBytes(value));
  std::string expected;
  const bool expected_fits =
      EditMetaTagPlain(text, name, value, KPX_HOST_BUFFER_CAPACITY, &expected);
  std::string edited;
  ASSERT_EQ(EditMetaTag(text, name, value, KPX_HOST_BUFFER_CAPACITY, &edited), expected_fits);
  if (expected_fits) {
    ASSERT_EQ(EscapedBytes(edited), EscapedBytes(expected));
  }
  ASSERT_TRUE(EditMetaTag(text, name, value, kNoLimit, &edited));
  ASSERT_EQ(edited, expected);
  EXPECT_FALSE(EditMetaTag(text, name, value, expected.size(), &edited));
  ASSERT_TRUE(EditMetaTag(text, name, value, expected.size() + 1, &edited));
  EXPECT_EQ(edited, expected);
}

TEST(EditMetaTagDifferential, EveryEditOfTrickyAndAdversarialTags) {
  std::vector<std::string> tags = TrickyTags();
  for (std::string& tag : AdversarialTags()) tags.push_back(std::move(tag));
  // Refresh instructions that the rule folds, and ones it leaves alone.
  for (const char* refresh :
       {"META http-equiv=Refresh content=5", "META content=0 HTTP-EQUIV=refresh url=x",
        "META http-equiv=refresh content=$A URL=\" a b \"", "META http-equiv=refresh content=-1",
        "META http-equiv=refresh content=5 url url=a", "META http-equiv=refresh url=a content",
        "META http-equiv=refresh content=5 url=a url=\"\" url=b Content=\"\" content=7"}) {
    tags.emplace_back(refresh);
  }
  for (const std::string& tag : tags) {
    // Long tags (beyond the buffer's capacity) with a few edits, short ones with all of them.
    const std::size_t names = tag.size() > 4000 ? 3 : kEditNames.size();
    for (std::size_t n = 0; n < names; ++n) {
      for (const std::string_view value : {"", " ", "next.html", "5", "a\"b'c"}) {
        ExpectSameMetaEdit(tag, kEditNames[n], value);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(EditMetaTagDifferential, RandomTagsAndEdits) {
  for (uint64_t seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE(seed);
    bench::Random random(seed);
    const std::string tag = RandomTag(random);
    ExpectSameMetaEdit(tag, kEditNames[random.Below(kEditNames.size())],
                       kEditValues[random.Below(kEditValues.size())]);
    if (HasFatalFailure()) return;
  }
}

// The hook writes the edited text when it is shorter than the buffer's capacity and leaves the
// buffer alone otherwise: tags whose edited text ends just below, at and just above it.
TEST(EditMetaTagDifferential, HookAtTheBufferCapacity) {
  const std::string head = "META http-equiv=refresh content=5 name=\"";
  for (std::size_t size = KPX_HOST_BUFFER_CAPACITY - 40; size < KPX_HOST_BUFFER_CAPACITY + 8;
       ++size) {
    SCOPED_TRACE(size);
    std::string tag = head + std::string(size - head.size(), 'x') + "\"";
    std::string expected;
    const bool fits = EditMetaTagPlain(tag, "url", "a.htm", KPX_HOST_BUFFER_CAPACITY, &expected);
    std::vector<char> buffer(tag.size() + KPX_HOST_BUFFER_CAPACITY, '#');
    tag.copy(buffer.data(), tag.size());
    buffer[tag.size()] = '\0';
    const char* reply = nullptr;
    ASSERT_EQ(MetaAttributeHook("url", "a.htm", buffer.data(), &reply), 1);
    EXPECT_EQ(std::string(buffer.data()), fits ? expected : tag);
  }
}

}  // namespace
}  // namespace kpx
