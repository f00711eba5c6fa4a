// Differential test of FirstValuesOf, the one-pass lookup of a few names' first values in a
// name=value text, against its plain form: the text read into a TStringList with FromText and
// each name looked up with ValueOf.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bench/inputs.h"
#include "common/first_values.h"
#include "common/string_list.h"
#include "tests/perf/escaped_bytes.h"

namespace kpx {
namespace {

// The names looked for: the DOCTYPE fields in other letter cases, the empty name, names with
// the control bytes that the locale may ignore or keep, and names with bytes above 127, which
// only the locale compares.
constexpr std::array<std::string_view, 14> kNames = {
    "type", "scope",    "dtd",      "uri",       "TYPE",    "Uri",  "",
    "\x01", "ty\x01pe", "\x02type", "\xC9t\xE9", "typ\xE9", "\xD7", "a b"};

// Looks every name up both ways: all names in one call, and each name alone, so that names
// found early, and the pass that stops once all are found, cannot hide a later one.
void ExpectSameAsTheList(std::string_view text) {
  TStringList list;
  list.FromText(text);
  std::array<std::string_view, kNames.size()> values;
  FirstValuesOf(text, kNames, values);
  for (std::size_t k = 0; k < kNames.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "name '" << kNames[k] << "'");
    ASSERT_EQ(values[k], list.ValueOf(kNames[k]));
    std::array<std::string_view, 1> alone;
    FirstValuesOf(text, std::span(kNames).subspan(k, 1), alone);
    ASSERT_EQ(alone[0], list.ValueOf(kNames[k]));
  }
}

TEST(FirstValuesOfDifferential, TrickyTexts) {
  using namespace std::string_literals;
  const std::string texts[] = {
      "",
      "type=html",
      "type=",
      // The first line of a name wins, also over a later one in another letter case, and an
      // empty value is a value found.
      "TYPE=a\r\ntype=b",
      "type=\r\ntype=b",
      "Dtd=x\r\nDTD=y\r\ndtd=z",
      // A line without "=" has no name; the empty name is a name of its own.
      "type\r\ntype=b",
      "=x\r\ntype=y\r\n=z",
      "scope\r\n=\r\nscope=s",
      // The first "=" ends the name; blanks belong to the name and the value.
      "type=a=b",
      " type=a\r\ntype =b\r\ntype= c ",
      "a b=1\r\nA B=2",
      // Every kind of line end: CR LF one, CR and LF alone one each, LF CR two.
      "type=a\rscope=b\ndtd=c\r\nuri=d",
      "type=a\n\rscope=b\n\r\n\rdtd=c",
      "\r\n\r\n\n\r\r\rtype=a\r",
      "type=a\rb=c",
      "uri=\r\n\r\nuri=b\n",
      // Reading stops at the first NUL.
      "type=a\0\r\nscope=b"s,
      "\0type=a"s,
      "type=a\0b"s,
      "scope=s\r\n\0"s,
      // Control bytes that the locale keeps as characters or ignores.
      "ty\x01pe=a\r\ntype=b\r\n\x01=c\r\n\x02=d\r\n\x02type=e",
      "\x01\x02=x\r\n=y",
      "type\x03=a\r\n\x1F=b",
      // Bytes above 127, which only the locale compares, before and after regular names.
      "\xC9T\xC9=a\r\n\xE9t\xE9=b\r\ntyp\xC9=c\r\ntype=d",
      "\xF7=a\r\n\xD7=b\r\ntyp\xE9=c",
      "ty\xADpe=a\r\ntype=b",
      "Type=HTML\r\nSCOPE=public\r\nDtD=-//x//EN\r\nURI=x.dtd\r\n",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE("text: " + EscapedBytes(text));
    ExpectSameAsTheList(text);
  }
}

// A random spelling of one of the names, or of a near miss.
std::string RandomName(bench::Random& random) {
  static constexpr std::array<std::string_view, 12> kSpellings = {
      "type",     "scope", "dtd",  "uri",   "",          "other",
      "ty\x01pe", "\x01",  "\x02", "t\xC9", "\xC9t\xE9", "typ\xE9"};
  std::string name(kSpellings[random.Below(kSpellings.size())]);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z' && random.Chance(30)) c = static_cast<char>(c - 'a' + 'A');
  }
  if (random.Chance(5)) name.insert(random.Chance(50) ? 0 : name.size(), " ");
  return name;
}

// Lines of names from the list, in random letter case, some without "=", values that hold "="
// at times, every kind of line end, and now and then a NUL.
std::string RandomText(bench::Random& random) {
  static constexpr std::array<std::string_view, 5> kLineEnds = {"\r\n", "\r", "\n", "\n\r", ""};
  std::string text;
  const uint32_t lines = random.Below(12);
  for (uint32_t line = 0; line < lines; ++line) {
    text += RandomName(random);
    if (!random.Chance(15)) {
      text += '=';
      text += std::to_string(random.Below(100));
      if (random.Chance(10)) text += "=x";
    }
    text += kLineEnds[random.Below(kLineEnds.size())];
  }
  if (random.Chance(10) && !text.empty()) text.insert(random.Below(text.size()), 1, '\0');
  return text;
}

TEST(FirstValuesOfDifferential, GeneratedTexts) {
  bench::Random random(18);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = RandomText(random);
    SCOPED_TRACE("text: " + EscapedBytes(text));
    ExpectSameAsTheList(text);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kpx
