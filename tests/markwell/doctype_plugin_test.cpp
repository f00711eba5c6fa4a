#include "markwell/doctype_plugin.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/markwell/guarded_buffer.h"

namespace kpx {
namespace {

using testing::GuardedBuffer;

const std::string kSample =
    R"(!DOCTYPE sample PUBLIC "-//Sample//DTD Sample 1.0//EN" "sample.dtd")";

struct Fields {
  std::string type, scope, dtd, uri;
};

std::string FieldText(const Fields& f) {
  return "type=" + f.type + "\r\nscope=" + f.scope + "\r\ndtd=" + f.dtd + "\r\nuri=" + f.uri +
         "\r\n";
}

std::string Parse(const char* declaration) {
  GuardedBuffer buffer;
  int unread = 0;
  EXPECT_EQ(DoctypeParseHook(declaration, buffer.data(), &unread), 0);
  EXPECT_TRUE(buffer.GuardsIntact());
  return buffer.Text();
}

std::string Assemble(const char* tag_name, const char* field_text) {
  GuardedBuffer buffer;
  DoctypeAssembleHook(tag_name, field_text, buffer.data());
  EXPECT_TRUE(buffer.GuardsIntact());
  return buffer.Text();
}

TEST(DoctypeParseHook, CutsTheFourFields) {
  const struct Case {
    std::string declaration;
    Fields expected;
  } cases[] = {
      {"", {}},
      {"!DOCTYPE", {}},
      {"  !DOCTYPE \r\n", {}},
      {"!DOCTYPE sample", {"sample", "", "", ""}},
      {kSample, {"sample", "PUBLIC", "-//Sample//DTD Sample 1.0//EN", "sample.dtd"}},
      {R"(!DOCTYPE sample SYSTEM "sample.dtd")", {"sample", "SYSTEM", "sample.dtd", ""}},
      // The tag name is discarded, whatever it reads.
      {"FOO sample", {"sample", "", "", ""}},
      // An unclosed literal takes the rest of the text, blanks included.
      {R"(!DOCTYPE sample PUBLIC "-//Sample//DTD  x "y)",
       {"sample", "PUBLIC", "-//Sample//DTD  x ", ""}},
      // Blanks around the text and between its parts do not count, also right after the tag
      // name.
      {"\t !DOCTYPE sample \r\n PUBLIC\t\t\"a\"\n\n \"b\"  \r\n", {"sample", "PUBLIC", "a", "b"}},
      {R"(!DOCTYPE  sample PUBLIC "a" "b")", {"sample", "PUBLIC", "a", "b"}},
      {"!DOCTYPE\r\nsample PUBLIC \"a\" \"b\"", {"sample", "PUBLIC", "a", "b"}},
      {"!DOCTYPE\nsample PUBLIC \"a\" \"b\"", {"sample", "PUBLIC", "a", "b"}},
      // Literals between apostrophes, and each kind of quote inside the other.
      {"!DOCTYPE sample PUBLIC '-//Sample//EN' 'sample.dtd'",
       {"sample", "PUBLIC", "-//Sample//EN", "sample.dtd"}},
      {R"(!DOCTYPE s PUBLIC 'a"b' "c'd")", {"s", "PUBLIC", "a\"b", "c'd"}},
      {R"(!DOCTYPE s PUBLIC 'a "b" "c")", {"s", "PUBLIC", "a \"b\" \"c\"", ""}},
      // Literal values are kept as written, blanks inside included; line breaks become spaces.
      {R"(!DOCTYPE s PUBLIC " a " "")", {"s", "PUBLIC", " a ", ""}},
      {"!DOCTYPE s PUBLIC \"a\r\nb\" 'c\nd\r'", {"s", "PUBLIC", "a  b", "c d "}},
      // An empty first literal keeps the second one as uri.
      {R"(!DOCTYPE html PUBLIC "" "x.dtd")", {"html", "PUBLIC", "", "x.dtd"}},
      // A scope written against its literal takes the literal in.
      {R"(!DOCTYPE s PUBLIC"a" "b")", {"s", "PUBLIC\"a\"", "b", ""}},
      // What the parse does not take is dropped.
      {R"(!DOCTYPE s PUBLIC "a" "b" "c" [ <!ENTITY e "v"> ])", {"s", "PUBLIC", "a", "b"}},
      {R"(!DOCTYPE s SYSTEM sample.dtd "x")", {"s", "SYSTEM", "", ""}},
      {"!DOCTYPE s [ <!ENTITY e 'v'> ]", {"s", "[", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("declaration: " + c.declaration);
    EXPECT_EQ(Parse(c.declaration.c_str()), FieldText(c.expected));
  }
}

TEST(DoctypeParseHook, FieldTextLengths) {
  EXPECT_EQ(Parse(nullptr), "type=\r\nscope=\r\ndtd=\r\nuri=\r\n");
  EXPECT_EQ(Parse(nullptr).size(), 27u);
  EXPECT_EQ(Parse(kSample.c_str()).size(), 78u);
}

TEST(DoctypeAssembleHook, BuildsTheDeclarationInFixedOrder) {
  const struct Case {
    const char* tag_name;
    std::string field_text;
    std::string expected;
  } cases[] = {
      {"!DOCTYPE", FieldText({}), "!DOCTYPE"},
      {"!DOCTYPE", FieldText({"sample", "", "", ""}), "!DOCTYPE sample"},
      {"!DOCTYPE", FieldText({"sample", "PUBLIC", "-//Sample//DTD Sample 1.0//EN", "sample.dtd"}),
       kSample},
      // Names in any letter case and lines in any order; the first entry of a name wins; other
      // lines are ignored; any line end will do.
      {"!DOCTYPE", "URI=u\r\nDtd=d\r\nSCOPE=s\r\ntype=t\r\n", R"(!DOCTYPE t s "d" "u")"},
      {"!DOCTYPE", "type=a\njunk\rother=x\r\ntype=b", "!DOCTYPE a"},
      {"!DOCTYPE", "scope=s=t", "!DOCTYPE s=t"},
      // An empty dtd before a uri is written as an empty literal.
      {"!DOCTYPE", "uri=x.dtd\r\n", R"(!DOCTYPE "" "x.dtd")"},
      {"!DOCTYPE", FieldText({"html", "PUBLIC", "", "x.dtd"}),
       R"(!DOCTYPE html PUBLIC "" "x.dtd")"},
      {"!DOCTYPE", FieldText({"html", "SYSTEM", "x.dtd", ""}), R"(!DOCTYPE html SYSTEM "x.dtd")"},
      // Values stand as written; quotes choose the delimiter that keeps them whole.
      {"!DOCTYPE", "type= t", "!DOCTYPE  t"},
      {"!DOCTYPE", "dtd=a\"b\r\nuri=c'd", R"(!DOCTYPE 'a"b' "c'd")"},
      {"!DOCTYPE", "dtd=a\"b'c", R"(!DOCTYPE "a"b'c")"},
      // The tag name is written unchanged, empty or absent too.
      {"", "type=t", " t"},
      {nullptr, "type=t\r\nscope=s", " t s"},
      {"x", "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("tag: ") + (c.tag_name ? c.tag_name : "(null)") +
                 ", fields: " + c.field_text);
    EXPECT_EQ(Assemble(c.tag_name, c.field_text.c_str()), c.expected);
  }
  EXPECT_EQ(Assemble(nullptr, nullptr), "");
  EXPECT_EQ(Assemble("!DOCTYPE", nullptr), "!DOCTYPE");
}

TEST(DoctypeHooks, ParseThenAssembleGivesTheSampleBack) {
  const std::string texts[] = {
      kSample,
      R"(!DOCTYPE html PUBLIC "" "x.dtd")",
      R"(!DOCTYPE s PUBLIC 'a"b' "c'd")",
      "!DOCTYPE sample",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Assemble("!DOCTYPE", Parse(text.c_str()).c_str()), text);
  }
}

// Declarations built from the bytes and words that matter to the parse: blanks of every kind,
// both quotes, line breaks, brackets, "=" and ordinary words.
std::string RandomDeclaration(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "!DOCTYPE", "html", "PUBLIC", "SYSTEM", "a", "b=c", " ",       "  ",     "\t",     "\r", "\n",
      "\r\n",     "\x01", "\"",     "'",      "[", "]",   "\"x y\"", "'p\"q'", "\"r'\"", "<",  "x",
  };
  std::uniform_int_distribution<int> length(0, 14);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  std::string text;
  if (rng() % 4 != 0) text = "!DOCTYPE ";
  for (int n = length(rng); n > 0; --n) text += kPieces[piece(rng)];
  return text;
}

TEST(DoctypeHooks, AssembledFieldsParseBackToTheSameFields) {
  std::mt19937 rng(20240611);
  std::string buffer(GuardedBuffer::kCapacity, '\0');
  const auto parse = [&buffer](const std::string& text) {
    DoctypeParseHook(text.c_str(), buffer.data(), nullptr);
    return std::string(buffer.c_str());
  };
  for (int i = 0; i < 10000; ++i) {
    const std::string declaration = RandomDeclaration(rng);
    const std::string fields = parse(declaration);
    DoctypeAssembleHook("!DOCTYPE", fields.c_str(), buffer.data());
    const std::string rebuilt(buffer.c_str());
    ASSERT_EQ(parse(rebuilt), fields)
        << "declaration: [" << declaration << "] rebuilt: [" << rebuilt << "]";
  }
}

// Declarations whose values take `n` bytes of the field text, which adds 27 bytes to them: the
// length in each field in turn (a literal's line break counts as the space it becomes).
std::vector<std::string> DeclarationsWithValueBytes(std::size_t n) {
  return {"!DOCTYPE " + std::string(n, 't'), "!DOCTYPE html " + std::string(n - 4, 's'),
          "!DOCTYPE html PUBLIC \"" + std::string(n - 12, 'd') + "\r\n\"",
          "!DOCTYPE html SYSTEM '' '" + std::string(n - 10, 'u') + "'"};
}

// The assembled text here is "!DOCTYPE " plus the type.
TEST(DoctypeHooks, WriteOnlyWhatFitsInTheHostBuffer) {
  const std::size_t capacity = GuardedBuffer::kCapacity;
  for (const std::string& fits : DeclarationsWithValueBytes(capacity - 1 - 27)) {
    SCOPED_TRACE(fits.substr(0, 24));
    GuardedBuffer exact;
    EXPECT_EQ(DoctypeParseHook(fits.c_str(), exact.data(), nullptr), 0);
    EXPECT_EQ(exact.Text().size(), capacity - 1);
    EXPECT_TRUE(exact.GuardsIntact());
  }
  for (const std::string& too_long : DeclarationsWithValueBytes(capacity - 27)) {
    SCOPED_TRACE(too_long.substr(0, 24));
    GuardedBuffer untouched("old fields");
    EXPECT_EQ(DoctypeParseHook(too_long.c_str(), untouched.data(), nullptr), 0);
    EXPECT_TRUE(untouched.Untouched());
  }

  const std::string type(capacity - 1 - 9, 't');
  GuardedBuffer assembled;
  DoctypeAssembleHook("!DOCTYPE", ("type=" + type).c_str(), assembled.data());
  EXPECT_EQ(assembled.Text(), "!DOCTYPE " + type);
  EXPECT_TRUE(assembled.GuardsIntact());

  GuardedBuffer not_assembled("old declaration");
  DoctypeAssembleHook("!DOCTYPE", ("type=t" + type).c_str(), not_assembled.data());
  EXPECT_TRUE(not_assembled.Untouched());
}

}  // namespace
}  // namespace kpx
