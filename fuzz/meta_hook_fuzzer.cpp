// Markwell's META attribute hook, called through the address the module registers for each of
// its four attributes, with any tag text in a host buffer of exactly the contract's capacity.
//
// Invariants: the answer is true and the reply is the empty text; the guard bytes after the
// buffer stay untouched; the buffer holds exactly the tag after the edit and the refresh rule
// (the content, ";url=" and the url folded into the content of a refresh instruction whose
// content is a number of seconds, 0 included), in its
// normalised form, whenever that text fits, and is left as it was otherwise.
#include <algorithm>
#include <string>
#include <utility>

#include "common/tag.h"
#include "common/text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/plugin_host.h"
#include "markwell/meta_plugin.h"

namespace kpx::fuzz {
namespace {

const char* const kAttributes[] = {"http-equiv", "name", "content", "url"};
TAttributeHook g_hooks[4] = {};

// The tag text that the edit should leave.
std::string ExpectedText(std::string_view tag_text, std::string_view attribute,
                         std::string_view value) {
  TTag tag;
  tag.SetText(tag_text);
  tag.SetAttribute(attribute, value);
  const std::string url(tag.GetAttribute("url"));
  const std::string content(tag.GetAttribute("content"));
  if (LocaleSameText(tag.GetAttribute("http-equiv"), "refresh") && !url.empty() &&
      IntFromText(content, -1) >= 0) {
    tag.SetAttribute("url", "");
    tag.SetAttribute("content", content + ";url=" + url);
  }
  return tag.GetText();
}

}  // namespace
}  // namespace kpx::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace kpx::fuzz;
  const PluginHooks& hooks = LoadPlugin("Markwell.kpx");
  for (int i = 0; i < 4; ++i) g_hooks[i] = AttributeHook(hooks, "META", kAttributes[i]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kpx::fuzz;
  FuzzInput input(data, size);
  const uint8_t control = input.Byte();
  const uint8_t padding = input.Byte();
  // The host passes the name of the edited attribute; now and then any name.
  const ExactText attribute((control & 4) ? input.Text() : kAttributes[control % 4]);
  const ExactText value(input.Text());
  std::string tag_text(input.Rest().substr(0, GuardedBuffer::kCapacity - 1));
  tag_text = tag_text.substr(0, tag_text.find('\0'));
  // One input in eight grows the tag with a long attribute, so that the rewritten text comes
  // near the capacity of the buffer and past it.
  if ((padding & 7) == 7 && !tag_text.empty()) {
    const std::string head = " pad=";
    const size_t target = GuardedBuffer::kCapacity - 64 + (padding >> 3);
    if (tag_text.size() + head.size() < target) {
      tag_text += head + std::string(target - tag_text.size() - head.size(), 'p');
    }
  }

  GuardedBuffer buffer;
  buffer.Store(tag_text);
  const char* reply = nullptr;
  const KpxBool answer = g_hooks[control % 4](attribute.get(), value.get(), buffer.data(), &reply);
  FUZZ_CHECK(answer == 1, "the META hook did not answer true");
  FUZZ_CHECK(reply != nullptr && *reply == '\0', "the reply is not the empty text");
  const std::string_view written = buffer.CheckedText();

  const std::string expected = ExpectedText(tag_text, attribute.view(), value.view());
  if (expected.size() < GuardedBuffer::kCapacity) {
    FUZZ_CHECK(written == expected, "wrote " + Printable(written.substr(0, 300)) + ", expected " +
                                        Printable(std::string_view(expected).substr(0, 300)));
  } else {
    FUZZ_CHECK(buffer.Unchanged(), "a tag text longer than the buffer was written");
  }
  return 0;
}
