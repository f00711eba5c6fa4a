// The TITLE check hook of Markwell.kpx, called through the address the module registers.
//
// Invariants: one report per "<" and ">" before the content's NUL, in text order, none for any
// other character; Symbol points at the reported character inside the content, StartPos is its
// position and EndPos the next one; Kind is 1; the message is the 56-byte warning with the
// character at index 11. The callback's answer never stops the scan. A callback that throws
// leaves through the hook, and nothing leaks on the way.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/plugin_host.h"

namespace kpx::fuzz {
namespace {

const std::string kMessageHead = "Le symb\xF4le ";
const std::string kMessageTail = " n'est pas recommend\xE9 dans la balise <TITLE>";

TCheckHook g_hook = nullptr;

struct CheckSink {
  const char16_t* content;
  std::vector<int32_t> starts;
  uint8_t answer;
  int throw_at;
};
struct CheckCallbackError {};

KpxBool KPX_CALL CollectCheckItem(const TCheckItem* item, void* user_data) {
  auto* sink = static_cast<CheckSink*>(user_data);
  FUZZ_CHECK(item != nullptr && item->Message != nullptr, "null item or message");
  const int32_t pos = item->StartPos;
  FUZZ_CHECK(pos >= 0, "negative StartPos");
  FUZZ_CHECK(item->Symbol == sink->content + pos, "Symbol does not point at StartPos");
  FUZZ_CHECK(item->EndPos == pos + 1, "EndPos is not StartPos + 1");
  FUZZ_CHECK(item->Kind == 1, "Kind is not 1");
  const std::string message = item->Message;
  const char16_t symbol = *item->Symbol;
  FUZZ_CHECK(message == kMessageHead + static_cast<char>(symbol) + kMessageTail,
             "message " + Printable(message));
  sink->starts.push_back(pos);
  if (static_cast<int>(sink->starts.size()) - 1 == sink->throw_at) throw CheckCallbackError{};
  return sink->answer;
}

}  // namespace
}  // namespace kpx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace kpx::fuzz;
  g_hook = CheckHook(LoadPlugin("Markwell.kpx"), "TITLE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx::fuzz;
  FuzzInput input(data, size);
  const uint8_t answer = input.Byte();  // any answer, zero included, must be ignored
  const uint8_t throw_byte = input.Byte();
  const ExactText tag(input.Text());
  const ExactText16 content(WidenFuzzBytes(input.Rest()));

  std::vector<int32_t> expected;
  for (size_t i = 0; i < content.size(); ++i) {
    if (content.get()[i] == u'<' || content.get()[i] == u'>') {
      expected.push_back(static_cast<int32_t>(i));
    }
  }
  // One input in eight has the callback throw at one of its reports.
  const int throw_at =
      (throw_byte & 7) == 7 && !expected.empty() ? (throw_byte >> 3) % expected.size() : -1;

  CheckSink sink{content.get(), {}, answer, throw_at};
  bool thrown = false;
  try {
    g_hook(tag.get(), content.get(), &CollectCheckItem, &sink);
  } catch (const CheckCallbackError&) {
    thrown = true;
  }
  // The hook's exception barrier contains the callback's exception: the hook returns as if the
  // content ended at that report.
  FUZZ_CHECK(!thrown, "the callback's exception left the hook");
  if (throw_at >= 0) expected.resize(throw_at + 1);
  FUZZ_CHECK(sink.starts == expected,
             "reports differ from the '<' and '>' of " + Printable(content.view()));
  return 0;
}
