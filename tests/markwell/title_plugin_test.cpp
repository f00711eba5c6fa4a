/*
 * Runs TitleCheckHook over title texts and checks what it reports for "<" and ">". Collect copies
 * each reported item into the Sink passed as user data, and Check wraps one such run and returns
 * the reports. Tests that compare symbol addresses or pass a null argument call the hook directly.
 */
#include "markwell/title_plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kpx {
namespace {

struct Report {
  // Points into the checked text, so it may be read only while that text lives.
  const char16_t* symbol;
  int32_t start, end;
  uint8_t kind;
  std::string message;
};

struct Sink {
  std::vector<Report> reports;
  KpxBool answer = 1;
};

KpxBool KPX_CALL Collect(const TCheckItem* item, void* user_data) {
  auto* sink = static_cast<Sink*>(user_data);
  sink->reports.push_back(
      {item->Symbol, item->StartPos, item->EndPos, item->Kind, std::string(item->Message)});
  return sink->answer;
}

// One byte per accented letter: \xF4 and \xE9 are Latin-1, which makes 56 bytes where UTF-8 would
// take 58.
const std::string kLessMessage = "Le symb\xF4le < n'est pas recommend\xE9 dans la balise <TITLE>";
const std::string kGreaterMessage =
    "Le symb\xF4le > n'est pas recommend\xE9 dans la balise <TITLE>";

std::vector<Report> Check(const std::u16string& content, KpxBool answer = 1) {
  Sink sink;
  sink.answer = answer;
  TitleCheckHook("TITLE", content.c_str(), &Collect, &sink);
  return sink.reports;
}

TEST(TitleCheck, MessagesAreByteExact) {
  ASSERT_EQ(kLessMessage.size(), 56u);
  ASSERT_EQ(kGreaterMessage.size(), 56u);
  const std::u16string content = u"a<b>c";
  Sink sink;
  TitleCheckHook(nullptr, content.c_str(), &Collect, &sink);
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_EQ(sink.reports[0].message, kLessMessage);
  EXPECT_EQ(sink.reports[1].message, kGreaterMessage);
  EXPECT_EQ(sink.reports[0].symbol, content.c_str() + 1);
  EXPECT_EQ(sink.reports[1].symbol, content.c_str() + 3);
  EXPECT_EQ(*sink.reports[0].symbol, u'<');
}

TEST(TitleCheck, PositionsOfEveryReport) {
  struct Case {
    std::u16string content;
    std::vector<int32_t> starts;
  } cases[] = {
      {u"", {}},         {u"plain title", {}},         {u"a<b>c", {1, 3}}, {u"<<", {0, 1}},
      {u"&lt;&gt;", {}}, {u"\uff1c\u2039\u003e", {2}},  // look-alikes of "<" are not reported
      {u"x>", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.content.begin(), c.content.end()));
    const std::vector<Report> reports = Check(c.content);
    // Must stop the test on a mismatch, as the loop indexes starts by the number of reports.
    ASSERT_EQ(reports.size(), c.starts.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].start, c.starts[i]);
      // The end is exclusive: in "a<b>c" the "<" at 1 gives 1 to 2.
      EXPECT_EQ(reports[i].end, c.starts[i] + 1);
      EXPECT_EQ(reports[i].kind, 1);
    }
  }
}

TEST(TitleCheck, FalseAnswerDoesNotStopTheScan) {
  EXPECT_EQ(Check(u"<<>>", /*answer=*/0).size(), 4u);
}

// Regression: a null content was read as a text and crashed the host.
TEST(TitleCheck, NullContentIsTheEmptyText) {
  Sink sink;
  TitleCheckHook("TITLE", nullptr, &Collect, &sink);
  EXPECT_TRUE(sink.reports.empty());
}

TEST(TitleCheck, NothingAfterTheNulIsRead) {
  // The explicit length keeps the NUL and the three symbols behind it in the string; reading on
  // would give 4 reports, not 1.
  const std::u16string content(u"a<\0<>>", 6);
  EXPECT_EQ(Check(content).size(), 1u);
}

}  // namespace
}  // namespace kpx
