#include "markwell/meta_plugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/markwell/guarded_buffer.h"

namespace kpx {
namespace {

using testing::GuardedBuffer;

TEST(IntFromText, ReadsTheNumberFormsAndRejectsEverythingElse) {
  constexpr int32_t kDefault = -77;
  const struct Case {
    std::string text;
    int32_t expected;
  } cases[] = {
      // Decimal, with the edges of the 32-bit range.
      {"0", 0},
      {"5", 5},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", kDefault},
      {"-2147483649", kDefault},
      {"99999999999999999999", kDefault},
      {"00000000000000000000042", 42},
      // Hexadecimal with each prefix; 80000000..FFFFFFFF read as negative numbers.
      {"$1F", 31},
      {"x1f", 31},
      {"X1F", 31},
      {"0x1F", 31},
      {"0XaB", 171},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", INT32_MIN},
      {"0xFFFFFFFF", -1},
      {"$000000000FFFFFFFF", -1},  // leading zeros are not significant
      {"$100000000", kDefault},    // nine significant digits
      {"$0", 0},
      {"$", kDefault},
      {"0x", kDefault},
      {"$G", kDefault},
      {"-$5", kDefault},  // a sign never combines with a prefix
      {"+0x5", kDefault},
      {"-x5", kDefault},
      {"00x5", kDefault},
      // Leading spaces only, and nothing after the digits.
      {"   12", 12},
      {"  $A", 10},
      {"\t12", kDefault},
      {"12 ", kDefault},
      {"12;url=a", kDefault},
      {"0x1Fg", kDefault},
      {"1.5", kDefault},
      {"- 5", kDefault},
      {"+", kDefault},
      {"", kDefault},
      {"   ", kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(IntFromText(c.text, kDefault), c.expected);
  }
}

// Runs the hook on `tag` and answers the tag text it leaves in the buffer; checks on the way the
// answer, the reply and the guard bytes.
std::string Edit(const std::string& tag, const char* attribute, const char* value) {
  GuardedBuffer buffer(tag);
  const char* reply = "not yet";
  EXPECT_EQ(MetaAttributeHook(attribute, value, buffer.data(), &reply), 1);
  EXPECT_STREQ(reply, "");
  EXPECT_TRUE(buffer.GuardsIntact());
  return buffer.Text();
}

TEST(MetaAttributeHook, AppliesTheEditAndFoldsRefreshUrls) {
  const struct Case {
    const char* tag;
    const char* attribute;
    const char* value;
    const char* expected;
  } cases[] = {
      // The url of a refresh instruction goes into the content, which keeps its place.
      {"META http-equiv=Refresh content=5", "url", "next.html",
       R"(META http-equiv="Refresh" content="5;url=next.html")"},
      {"META content=5 name=x http-equiv=REFRESH", "url", " a.html ",
       R"(META content="5;url=a.html" name="x" http-equiv="REFRESH")"},
      // The instant redirect folds as well.
      {"META http-equiv=refresh content=0", "url", "a",
       R"(META http-equiv="refresh" content="0;url=a")"},
      {"META http-equiv=refresh content=$A", "url", "a",
       R"(META http-equiv="refresh" content="$A;url=a")"},
      {"META http-equiv=refresh content=x1f", "url", "a",
       R"(META http-equiv="refresh" content="x1f;url=a")"},
      {"META http-equiv=refresh content=0x10", "url", "a",
       R"(META http-equiv="refresh" content="0x10;url=a")"},
      // Negative, unreadable or already folded contents leave the rule out.
      {"META http-equiv=refresh content=-1", "url", "a",
       R"(META http-equiv="refresh" content="-1" url="a")"},
      {"META http-equiv=refresh content=0xFFFFFFFF", "url", "a",
       R"(META http-equiv="refresh" content="0xFFFFFFFF" url="a")"},
      {"META http-equiv=refresh content='5 x'", "url", "a",
       R"(META http-equiv="refresh" content="5 x" url="a")"},
      {"META http-equiv=refresh content='5;url=b'", "url", "a",
       R"(META http-equiv="refresh" content="5;url=b" url="a")"},
      {"META http-equiv=refresh", "url", "a", R"(META http-equiv="refresh" url="a")"},
      // An empty url, or no refresh instruction, leaves the rule out.
      {"META http-equiv=refresh content=5 url=a", "url", "  ",
       R"(META http-equiv="refresh" content="5")"},
      {"META content=5", "url", "a", R"(META content="5" url="a")"},
      {"META http-equiv=refreshed content=5", "url", "a",
       R"(META http-equiv="refreshed" content="5" url="a")"},
      // The rule looks at the tag after the edit, whichever attribute was edited.
      {"META http-equiv=refresh content=abc url=a", "content", "3",
       R"(META http-equiv="refresh" content="3;url=a")"},
      {"META http-equiv=expires content=3 url=a", "http-equiv", "Refresh",
       R"(META http-equiv="Refresh" content="3;url=a")"},
      {"META http-equiv=refresh content=3 url=a", "name", "n",
       R"(META http-equiv="refresh" content="3;url=a" name="n")"},
      // Edits that add, replace and remove; stored names keep their letter case.
      {"META NAME=old content=c", "name", "new", R"(META NAME="new" content="c")"},
      {"META name=x content=c", "name", "  ", R"(META content="c")"},
      {"META name=x content=c", "name", "", R"(META content="c")"},
      {"META content=c", "name", "x", R"(META content="c" name="x")"},
      // The same value still gives the normalised rewrite.
      {"META  name = 'x'   content=y  /", "name", "x", R"(META name="x" content="y")"},
      {"META a b", "a", "", R"(META a="" b="")"},  // already empty: nothing to remove
      {"META a=1 a", "content", "c", R"(META a="1" a="1" content="c")"},
      // No tag name: the buffer receives the empty text.
      {" META name=x", "name", "y", ""},
      {"<META name=x>", "name", "y", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " / " + c.attribute + " = \"" + c.value + "\"");
    EXPECT_EQ(Edit(c.tag, c.attribute, c.value), c.expected);
  }
}

TEST(MetaAttributeHook, NullInputTextsCountAsEmpty) {
  // An empty attribute name changes nothing; a null value removes the attribute.
  EXPECT_EQ(Edit("META name=x", nullptr, "y"), R"(META name="x")");
  EXPECT_EQ(Edit("META name=x content=c", "name", nullptr), R"(META content="c")");
  EXPECT_EQ(Edit("META name=x", nullptr, nullptr), R"(META name="x")");
}

TEST(MetaAttributeHook, ReplyIsTheSameConstantEmptyTextOnEveryCall) {
  GuardedBuffer first("META name=x");
  GuardedBuffer second("META http-equiv=refresh content=1 url=a");
  const char* reply1 = nullptr;
  const char* reply2 = nullptr;
  MetaAttributeHook("name", "x", first.data(), &reply1);
  MetaAttributeHook("url", "b", second.data(), &reply2);
  ASSERT_NE(reply1, nullptr);
  EXPECT_EQ(reply1, reply2);
  EXPECT_STREQ(reply1, "");
}

// The rewritten tag `META name="<value>"` is the value's length plus 12 bytes.
TEST(MetaAttributeHook, WritesOnlyWhatFitsInTheHostBuffer) {
  const std::size_t fits = GuardedBuffer::kCapacity - 1 - 12;
  const std::string exact_value(fits, 'v');
  GuardedBuffer exact("META name=" + exact_value);
  const char* reply = nullptr;
  EXPECT_EQ(MetaAttributeHook("content", "", exact.data(), &reply), 1);
  EXPECT_EQ(exact.Text(), "META name=\"" + exact_value + "\"");
  EXPECT_EQ(exact.Text().size(), GuardedBuffer::kCapacity - 1);
  EXPECT_TRUE(exact.GuardsIntact());

  GuardedBuffer too_long("META name=" + exact_value + "v");
  reply = nullptr;
  EXPECT_EQ(MetaAttributeHook("content", "", too_long.data(), &reply), 1);
  ASSERT_NE(reply, nullptr);
  EXPECT_STREQ(reply, "");
  EXPECT_TRUE(too_long.Untouched());

  // A short tag text that an edit makes too long stays as it was, too.
  GuardedBuffer grown("META name=x");
  EXPECT_EQ(MetaAttributeHook("content", std::string(GuardedBuffer::kCapacity, 'c').c_str(),
                              grown.data(), &reply),
            1);
  EXPECT_TRUE(grown.Untouched());
}

}  // namespace
}  // namespace kpx
