// Differential test of DoctypeParseHook, which reads its declaration forward and once as a
// NUL-terminated text, against the plain reading of the same rules: the declaration measured,
// trimmed of blanks at both ends, and its fields cut from the front of the trimmed text.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "bench/inputs.h"
#include "common/host_contract.h"
#include "common/text.h"
#include "markwell/doctype_plugin.h"
#include "tests/markwell/guarded_buffer.h"
#include "tests/perf/escaped_bytes.h"

namespace kpx {
namespace {

using testing::GuardedBuffer;

// The text up to the first blank from the front of `rest`, cut together with that one blank.
std::string_view PlainCutWord(std::string_view& rest) {
  std::size_t end = 0;
  while (end < rest.size() && !IsBlank(static_cast<unsigned char>(rest[end]))) ++end;
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return word;
}

// A literal from the front of `rest` up to the same quote again, or all of `rest` when it is
// never closed; the blanks after it are cut too.
std::string_view PlainCutLiteral(std::string_view& rest) {
  if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return {};
  const char quote = rest.front();
  rest.remove_prefix(1);
  const std::size_t close = rest.find(quote);
  const std::string_view value = rest.substr(0, close);
  rest = close == std::string_view::npos ? std::string_view() : TrimBlanks(rest.substr(close + 1));
  return value;
}

// The field text that the hook is to write for `declaration`, or nothing when it would not fit
// the host's buffer.
std::optional<std::string> PlainFieldText(std::string_view declaration) {
  std::string_view rest = TrimBlanks(declaration.substr(0, declaration.find('\0')));
  PlainCutWord(rest);
  rest = TrimBlanks(rest);
  std::array<std::string_view, 4> values;
  values[0] = PlainCutWord(rest);
  rest = TrimBlanks(rest);
  values[1] = PlainCutWord(rest);
  rest = TrimBlanks(rest);
  values[2] = PlainCutLiteral(rest);
  values[3] = PlainCutLiteral(rest);

  constexpr std::array<std::string_view, 4> kNames = {"type=", "scope=", "dtd=", "uri="};
  std::string text;
  for (std::size_t k = 0; k < 4; ++k) {
    std::string value(values[k]);
    for (char& c : value) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    text.append(kNames[k]).append(value).append("\r\n");
  }
  if (text.size() >= KPX_HOST_BUFFER_CAPACITY) return std::nullopt;
  return text;
}

void ExpectSameAsThePlainReading(const std::string& declaration) {
  SCOPED_TRACE("declaration: " + EscapedBytes(declaration.substr(0, 200)));
  GuardedBuffer buffer;
  EXPECT_EQ(DoctypeParseHook(declaration.c_str(), buffer.data(), nullptr), 0);
  ASSERT_TRUE(buffer.GuardsIntact());
  const std::optional<std::string> expected = PlainFieldText(declaration);
  if (expected) {
    ASSERT_EQ(buffer.Text(), *expected);
  } else {
    ASSERT_TRUE(buffer.Untouched());
  }
}

TEST(DoctypeParseHookDifferential, TrickyDeclarations) {
  using namespace std::string_literals;
  const std::string declarations[] = {
      "",
      " \t\r\n",
      "!DOCTYPE",
      "!DOCTYPE ",
      "!DOCTYPE html",
      "!DOCTYPE html \t",
      "\x01!DOCTYPE\x1Fhtml\x02PUBLIC\x20\"a\"",
      R"(!DOCTYPE html PUBLIC "-//Sample//DTD Sample 1.0//EN" "sample.dtd")",
      R"(!DOCTYPE html PUBLIC '-//x//EN' 'x.dtd' "third" [ <!ENTITY a "b"> ])",
      R"(!DOCTYPE html SYSTEM "x.dtd")",
      R"(!DOCTYPE html PUBLIC "a'b" 'c"d')",
      R"(!DOCTYPE html PUBLIC ""   "")",
      R"(!DOCTYPE html PUBLIC "a""b")",
      // A literal that is never closed ends where the text ends, without its last blanks.
      R"(!DOCTYPE html PUBLIC "unclosed   )",
      "!DOCTYPE html PUBLIC \"a\" \"unclosed\r\n\t",
      R"(!DOCTYPE html PUBLIC "   )",
      R"(!DOCTYPE html PUBLIC ")",
      R"(!DOCTYPE html PUBLIC ')",
      // No literal where one is due: the rest is dropped.
      R"(!DOCTYPE html PUBLIC x "a")",
      R"(!DOCTYPE html "a" "b")",
      // Line breaks inside literals become spaces in the field text.
      "!DOCTYPE html PUBLIC \"a\r\nb\" \"c\rd\ne\"",
      // Bytes above 127 are bytes like any other.
      "!DOCTYPE h\xE9ml PUBLIC \"\xC9\xFF\" '\xA0'",
      // The text ends at its NUL.
      "!DOCTYPE html PUBLIC \"a\0b\" \"c\""s,
      "!DOCTYPE html\0 PUBLIC"s,
      // Fields that only just fit the host's buffer, and that do not.
      R"(!DOCTYPE html PUBLIC ")" + std::string(KPX_HOST_BUFFER_CAPACITY - 38, 'x') + "\"",
      R"(!DOCTYPE html PUBLIC ")" + std::string(KPX_HOST_BUFFER_CAPACITY - 37, 'x') + "\"",
      R"(!DOCTYPE html PUBLIC ")" + std::string(KPX_HOST_BUFFER_CAPACITY, 'x') + "   ",
  };
  for (const std::string& declaration : declarations) ExpectSameAsThePlainReading(declaration);
  // A null declaration reads as the empty one.
  GuardedBuffer null_buffer;
  DoctypeParseHook(nullptr, null_buffer.data(), nullptr);
  EXPECT_EQ(null_buffer.Text(), *PlainFieldText(""));
}

// Declarations of random parts: words, runs of blanks of every kind (the control bytes among
// them), both quotes, literals with line breaks, blanks and the other quote inside, literals
// never closed, bytes above 127, trailing junk.
std::string RandomDeclaration(bench::Random& random) {
  static constexpr std::array<std::string_view, 14> kParts = {
      "!DOCTYPE", "html", "PUBLIC",   "SYSTEM",   "\"",       "'", " ",
      "  \t",     "\r\n", "\x01\x1F", "-//x//EN", "\xE9\xA0", "[", "x.dtd"};
  std::string declaration;
  const uint32_t parts = random.Below(16);
  for (uint32_t k = 0; k < parts; ++k) declaration += kParts[random.Below(kParts.size())];
  return declaration;
}

TEST(DoctypeParseHookDifferential, GeneratedDeclarations) {
  bench::Random random(18);
  for (int round = 0; round < 20000; ++round) {
    ExpectSameAsThePlainReading(RandomDeclaration(random));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace kpx
