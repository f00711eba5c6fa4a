// The test bench of `kpxhost call`, run in-process against BenchProbe.kpx, whose hooks echo
// what the host passes them: the request forms, the Latin-1 view of 8-bit texts, null
// pointers, the host buffers and the errors that leave the bench going.
#include "host/bench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "host/json_text.h"
#include "host/plugin_host.h"

namespace kpx::host {
namespace {

// Sends JSON request lines to a probe module whose hooks repeat their arguments, and compares the
// answers with expected text, so a test sees both what the host passed in and how it wrote the
// result out. The module is loaded once, before the first test of the suite, and stays loaded
// until the last has run. Table tests hand rows of request and answer to CheckRows, which calls
// Answer for each; one test drives RunBench over streams instead. The JsonText tests at the end
// need no module and exercise the text conversions directly.
class BenchTest : public ::testing::Test {
 protected:
  // Load returns an owning pointer; release() moves that ownership into the static, which holds it
  // until TearDownTestSuite takes it back. ASSERT_NE returns from the function on failure, which
  // is why it must return void.
  static void SetUpTestSuite() {
    std::string error;
    probe_ = LoadedPlugin::Load(KPX_E2E_PROBE, &error).release();
    ASSERT_NE(probe_, nullptr) << error;
  }
  // The temporary unique_ptr takes the module back and destroys it at once; a null pointer after a
  // failed load does no harm. probe_ keeps its old address, so nothing may use it after this.
  static void TearDownTestSuite() { std::unique_ptr<LoadedPlugin>(probe_).reset(); }

  // Static, so that its address fits the plain function pointer CheckRows takes. It dereferences
  // probe_, so the module must have loaded.
  static std::string Answer(const std::string& line) { return AnswerRequest(*probe_, line); }

  static LoadedPlugin* probe_;
};
LoadedPlugin* BenchTest::probe_ = nullptr;

struct Row {
  const char* request;
  const char* answer;
};

// Walks the half-open range from begin to end. A mismatch does not stop the loop, and the trace
// names the request that failed.
void CheckRows(std::string (*answer)(const std::string&), const Row* begin, const Row* end) {
  for (const Row* row = begin; row != end; ++row) {
    SCOPED_TRACE(row->request);
    // Compares the whole answer as a string, so key order, spacing and the escaping of characters
    // count too.
    EXPECT_EQ(answer(row->request), row->answer);
  }
}

TEST_F(BenchTest, RegistrationsInCallOrderWithLatin1Texts) {
  EXPECT_EQ(Answer(R"j({"op":"registrations"})j"),
            R"j({"registrations":[)j"
            R"j({"entry":"RegisterValidatePlugin","tag":"META","attribute":"url"},)j"
            R"j({"entry":"RegisterInclusion","kind":"tree","tag":"SCRIPT"},)j"
            R"j({"entry":"RegisterInclusion","kind":"check","tag":"\u00c9T\u00c9"},)j"
            R"j({"entry":"RegisterParseAssemblePlugins","tag":"!DOCTYPE"},)j"
            R"j({"entry":"RegisterEditPlugin"}]})j");
}

// The probe reports one item per code unit: unit k gives a label of that unit plus "()", start k
// and end k + 1, with the tag text as language. So 55296, a lone surrogate at index 1, gives label
// units 55296, 40, 41, the last two being the parentheses. A surrogate pair is split in the same
// way into two items. With stop_after 2 on "abc", the refused second item is still listed.
TEST_F(BenchTest, TreeListsEveryItemTheCallbackReceived) {
  const Row rows[] = {
      // "for" matches ignoring ASCII case; the tag text reaches the hook unchanged.
      {R"j({"op":"tree","for":"script","tag":"SCRIPT language=JavaScript","content":"ab"})j",
       R"j({"items":[{"label":"a()","start":0,"end":1,"language":"SCRIPT language=JavaScript"},)j"
       R"j({"label":"b()","start":1,"end":2,"language":"SCRIPT language=JavaScript"}]})j"},
      // The N-th item is answered false, and the probe stops there.
      {R"j({"op":"tree","for":"SCRIPT","tag":"S","content":"abc","stop_after":2})j",
       R"j({"items":[{"label":"a()","start":0,"end":1,"language":"S"},)j"
       R"j({"label":"b()","start":1,"end":2,"language":"S"}]})j"},
      {R"j({"op":"tree","for":"SCRIPT","tag":"S","content":"abc","stop_after":1})j",
       R"j({"items":[{"label":"a()","start":0,"end":1,"language":"S"}]})j"},
      // Absent texts are empty; null texts are null pointers.
      {R"j({"op":"tree","for":"SCRIPT"})j", R"j({"items":[]})j"},
      {R"j({"op":"tree","for":"SCRIPT","tag":null,"content":"x"})j",
       R"j({"items":[{"label":"x()","start":0,"end":1,"language":"(null)"}]})j"},
      {R"j({"op":"tree","for":"SCRIPT","tag":"S","content":null})j",
       R"j({"items":[{"label":null,"start":-1,"end":-1,"language":"S"}]})j"},
      // Code units; a lone surrogate in a label comes back as U+FFFD plus the exact units.
      {R"j({"op":"tree","for":"SCRIPT","tag":"S","content_units":[233,55296]})j",
       R"j({"items":[{"label":"\u00e9()","start":0,"end":1,"language":"S"},)j"
       R"j({"label":"\ufffd()","label_units":[55296,40,41],"start":1,"end":2,"language":"S"}]})j"},
      {R"j({"op":"tree","for":"SCRIPT","content":"\ud83d\ude00"})j",
       R"j({"items":[{"label":"\ufffd()","label_units":[55357,40,41],"start":0,"end":1,)j"
       R"j("language":""},{"label":"\ufffd()","label_units":[56832,40,41],"start":1,"end":2,)j"
       R"j("language":""}]})j"},
      {R"j({"op":"tree","for":"STYLE","content":"a"})j",
       R"j({"error":"no tree hook registered for STYLE"})j"},
      {R"j({"op":"tree","for":"SCRIPT","stop_after":0})j",
       R"j({"error":"\"stop_after\" must be a whole number from 1 up"})j"},
      {R"j({"op":"tree","for":"SCRIPT","stop_after":1.5})j",
       R"j({"error":"\"stop_after\" must be a whole number from 1 up"})j"},
  };
  CheckRows(&BenchTest::Answer, std::begin(rows), std::end(rows));
}

// The tag text comes back as the message. E-acute and its capital are 0xE9 and 0xC9 in Latin-1,
// apart by the same 0x20 as ASCII cases, so folding that bit for every byte would wrongly find the
// hook.
TEST_F(BenchTest, CheckReportsSymbolAsContentPosition) {
  const Row rows[] = {
      {R"j({"op":"check","for":"\u00c9t\u00c9","tag":"T\u00f4","content":"xy"})j",
       R"j({"items":[{"symbol":0,"start":0,"end":1,"kind":2,"message":"T\u00f4"},)j"
       R"j({"symbol":1,"start":1,"end":2,"kind":2,"message":"T\u00f4"}]})j"},
      {R"j({"op":"check","for":"\u00c9T\u00c9","tag":null,"content":"x"})j",
       R"j({"items":[{"symbol":0,"start":0,"end":1,"kind":2,"message":null}]})j"},
      // Only ASCII letters match ignoring case: e-acute is not E-acute.
      {R"j({"op":"check","for":"\u00e9t\u00e9","content":"x"})j",
       R"j({"error":"no check hook registered for \u00e9t\u00e9"})j"},
      {R"j({"op":"check","for":"SCRIPT","content":"x"})j",
       R"j({"error":"no check hook registered for SCRIPT"})j"},
  };
  CheckRows(&BenchTest::Answer, std::begin(rows), std::end(rows));
}

// "for" and "tag_attribute" choose the hook, while "attribute" and "value" are merely passed to
// it. The probe writes attribute|value|tag over the tag text it was given, and certain attribute
// values, such as "no-reply" or "false", steer how it behaves. A false result still carries the
// texts the hook wrote.
TEST_F(BenchTest, ValidateParseAssembleReadTheHostBuffers) {
  const Row rows[] = {
      {R"j({"op":"validate","for":"meta","tag_attribute":"URL","attribute":"url",)j"
       R"j("value":"x.html","tag":"META http-equiv=refresh"})j",
       R"j({"result":true,"tag":"url|x.html|META http-equiv=refresh","reply":"r\u00e9ponse"})j"},
      {R"j({"op":"validate","for":"META","tag_attribute":"url","attribute":null,"value":null})j",
       R"j({"result":true,"tag":"(null)|(null)|","reply":"r\u00e9ponse"})j"},
      {R"j({"op":"validate","for":"META","tag_attribute":"url","attribute":"no-reply",)j"
       R"j("value":"\u00ff\u0001"})j",
       R"j({"result":true,"tag":"no-reply|\u00ff\u0001|","reply":null})j"},
      {R"j({"op":"validate","for":"META","tag_attribute":"url","attribute":"false"})j",
       R"j({"result":false,"tag":"false||","reply":"r\u00e9ponse"})j"},
      {R"j({"op":"validate","for":"META","tag_attribute":"url","attribute":"unterminated"})j",
       R"j({"error":"the hook left the tag text buffer without a terminating NUL"})j"},
      {R"j({"op":"validate","for":"META","tag_attribute":"name","attribute":"name"})j",
       R"j({"error":"no validate hook registered for META attribute name"})j"},
      {R"j({"op":"validate","for":"META","tag_attribute":"url","tag":null})j",
       R"j({"error":"\"tag\" fills the tag text buffer and cannot be null"})j"},
      {R"j({"op":"validate","for":"META"})j", R"j({"error":"missing \"tag_attribute\""})j"},
      {R"j({"op":"parse","for":"!doctype","text":"!DOCTYPE html"})j",
       R"j({"result":false,"fields":"text=!DOCTYPE html\r\n"})j"},
      {R"j({"op":"parse","for":"!DOCTYPE","text":null})j",
       R"j({"result":false,"fields":"text=(null)\r\n"})j"},
      {R"j({"op":"assemble","for":"!DOCTYPE","tag":"!DOCTYPE","fields":"type=html\r\n"})j",
       R"j({"text":"!DOCTYPE+type=html\r\n"})j"},
      {R"j({"op":"assemble","for":"!DOCTYPE","tag":null,"fields":null})j",
       R"j({"text":"(null)+(null)"})j"},
      {R"j({"op":"assemble","for":"X"})j", R"j({"error":"no assemble hook registered for X"})j"},
      {R"j({"op":"parse","for":"X"})j", R"j({"error":"no parse hook registered for X"})j"},
  };
  CheckRows(&BenchTest::Answer, std::begin(rows), std::end(rows));
}

TEST_F(BenchTest, BufferTextMustFitWithItsNul) {
  const auto request = [](std::size_t length) {
    return R"j({"op":"validate","for":"META","tag_attribute":"url","attribute":"a","tag":")j" +
           std::string(length, 'a') + "\"}";
  };
  // 65,535 bytes and the NUL fill the buffer exactly; the probe's echo then no longer fits.
  EXPECT_EQ(Answer(request(KPX_HOST_BUFFER_CAPACITY - 1)),
            R"j({"result":true,"tag":"too long","reply":"r\u00e9ponse"})j");
  // One character more is refused with an error instead of being cut short.
  EXPECT_EQ(
      Answer(request(KPX_HOST_BUFFER_CAPACITY)),
      R"j({"error":"\"tag\" does not fit the tag text buffer of 65536 bytes with its NUL"})j");
}

// No hook is registered for T, yet these answers name the malformed field: the request's texts are
// checked before the hook is looked up. The values sit just past the limits, such as U+0100 for a
// byte and 65536 for a code unit.
TEST_F(BenchTest, BadRequestsAreAnsweredWithAnError) {
  const Row rows[] = {
      {R"j([1])j", R"j({"error":"a request must be a JSON object"})j"},
      {R"j({})j", R"j({"error":"missing \"op\""})j"},
      {R"j({"op":"fly"})j", R"j({"error":"unknown op \"fly\""})j"},
      {R"j({"op":"registrations","x":1})j",
       R"j({"error":"unknown key \"x\" in a \"registrations\" request"})j"},
      {R"j({"op":"check","content":"x"})j", R"j({"error":"missing \"for\""})j"},
      {R"j({"op":"check","for":null})j", R"j({"error":"\"for\" cannot be null"})j"},
      {R"j({"op":"check","for":"T","tag":5})j",
       R"j({"error":"\"tag\" must be a string or null"})j"},
      {R"j({"op":"check","for":"T","tag":"\u0100"})j",
       R"j({"error":"\"tag\" holds U+0000 or a character above U+00FF, which no byte stands for"})j"},
      {R"j({"op":"check","for":"T","tag":"a\u0000"})j",
       R"j({"error":"\"tag\" holds U+0000 or a character above U+00FF, which no byte stands for"})j"},
      {R"j({"op":"check","for":"T","content":"a\u0000b"})j",
       R"j({"error":"\"content\" holds U+0000"})j"},
      {R"j({"op":"check","for":"T","content":"a","content_units":[97]})j",
       R"j({"error":"give \"content\" or \"content_units\", not both"})j"},
      {R"j({"op":"check","for":"T","content_units":[0]})j",
       R"j({"error":"\"content_units\" holds something other than a code unit 1 to 65535"})j"},
      {R"j({"op":"check","for":"T","content_units":[65536]})j",
       R"j({"error":"\"content_units\" holds something other than a code unit 1 to 65535"})j"},
      {R"j({"op":"check","for":"T","content_units":"a"})j",
       R"j({"error":"\"content_units\" must be an array or null"})j"},
  };
  CheckRows(&BenchTest::Answer, std::begin(rows), std::end(rows));
  // Text that is not JSON at all, or not UTF-8: the library's reason follows.
  for (const std::string& line :
       {std::string(), std::string("op"), std::string("{\"op\":\"\xff\"}")}) {
    SCOPED_TRACE(line);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the
    // wording after it belongs to the JSON library.
    EXPECT_EQ(Answer(line).rfind(R"j({"error":"not a JSON request: )j", 0), 0u) << Answer(line);
  }
}

TEST_F(BenchTest, RunBenchAnswersEveryLineInOrderAndGoesOn) {
  // The three lines end in CR LF, in LF and in nothing, and each must still get its answer.
  std::istringstream in(
      "{\"op\":\"parse\",\"for\":\"!DOCTYPE\",\"text\":\"a\"}\r\n"
      "nonsense\n"
      "{\"op\":\"assemble\",\"for\":\"!DOCTYPE\",\"tag\":\"t\",\"fields\":\"f\"}");
  std::ostringstream out;
  // The unreadable second line does not change the return value.
  EXPECT_EQ(RunBench(*probe_, in, out), 0);
  const std::string answers = out.str();
  EXPECT_EQ(answers.substr(0, answers.find('\n') + 1),
            "{\"result\":false,\"fields\":\"text=a\\r\\n\"}\n");
  EXPECT_NE(answers.find("\n{\"error\":\"not a JSON request: "), std::string::npos);
  // Starting the search at size() - 2 skips the final newline, so it finds the one before the last
  // answer.
  EXPECT_EQ(answers.substr(answers.rfind('\n', answers.size() - 2) + 1), "{\"text\":\"t+f\"}\n");
  // Line breaks inside texts are escaped, so three newlines mean exactly three answers.
  EXPECT_EQ(std::count(answers.begin(), answers.end(), '\n'), 3);
}

TEST(JsonText, EightBitTextsMapOntoLatin1CodePoints) {
  std::string all;
  // Starts at 1 because a NUL has no place in these texts, as a check below shows.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(BytesFromJsonText(BytesToJsonText(all)), all);
  EXPECT_EQ(BytesToJsonText("\xF4"), "\xC3\xB4");
  EXPECT_EQ(BytesFromJsonText("\xC4\x80"), std::nullopt);  // U+0100
  // Built by length, since a literal "\0" would convert to an empty string.
  EXPECT_EQ(BytesFromJsonText(std::string(1, '\0')), std::nullopt);
  EXPECT_EQ(BytesFromJsonText("\xC3"), std::nullopt);      // cut short
  EXPECT_EQ(BytesFromJsonText("\xC0\x80"), std::nullopt);  // overlong NUL
}

// The sample has characters of one, two, three and four UTF-8 bytes, the last being a surrogate
// pair in UTF-16.
TEST(JsonText, SixteenBitTextsRoundTripExceptLoneSurrogates) {
  const std::u16string text = u"a\u00e9\u20ac\U0001F600";
  bool lossless = false;
  EXPECT_EQ(UnitsFromJsonText(UnitsToJsonText(text, &lossless)), text);
  EXPECT_TRUE(lossless);
  // The flag is still true from the call above, so finding it false afterwards proves that this
  // call wrote it. The three bytes are U+FFFD in UTF-8.
  EXPECT_EQ(UnitsToJsonText(std::u16string(1, char16_t{0xDC00}), &lossless), "\xEF\xBF\xBD");
  EXPECT_FALSE(lossless);
  // The explicit length keeps the NUL in the string; the whole text is refused, not shortened to
  // "a".
  EXPECT_EQ(UnitsFromJsonText(std::string("a\0", 2)), std::nullopt);
}

}  // namespace
}  // namespace kpx::host
