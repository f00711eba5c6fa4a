// BenchProbe.kpx: a plug-in module for testing the host. It registers one hook of every kind,
// plus a call of RegisterEditPlugin, and its hooks echo what they receive, so that a test can
// see exactly which pointers, texts and buffers the host passes and how it reads the answers.
//
// Attribute names with a meaning to the validate hook: "false" answers false, "no-reply" leaves
// the reply pointer null, "unterminated" fills the whole buffer without a NUL.
#include <cstring>
#include <string>

#include "common/host_binding.h"
#include "common/module_entry.h"

namespace kpx {
namespace {

constexpr char kReply[] = "r\xE9ponse";

std::string OrNull(const char* text) { return text != nullptr ? text : "(null)"; }

// Writes a text and its NUL into a host buffer, or "too long" when it would not fit.
void WriteBuffer(char* buffer, const std::string& text) {
  if (text.size() + 1 > KPX_HOST_BUFFER_CAPACITY) {
    std::strcpy(buffer, "too long");
    return;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

// One item per code unit: label "<unit>()", positions i and i + 1, the tag text as language.
// A null content gives one item with a null label.
void KPX_CALL ProbeTreeHook(const char* tag_text, const char16_t* content,
                            TTreeItemCallback callback, void* user_data) {
  const std::string language = OrNull(tag_text);
  TTreeItem item = {};
  item.Language = language.c_str();
  if (content == nullptr) {
    item.Start = -1;
    item.End = -1;
    callback(&item, user_data);
    return;
  }
  for (int32_t i = 0; content[i] != 0; ++i) {
    const std::u16string label = std::u16string(1, content[i]) + u"()";
    item.Label = label.c_str();
    item.Start = i;
    item.End = i + 1;
    if (callback(&item, user_data) == 0) return;
  }
}

// One report per code unit, Kind 2, the tag text as message; the callback's answer is not read.
void KPX_CALL ProbeCheckHook(const char* tag_text, const char16_t* content,
                             TCheckItemCallback callback, void* user_data) {
  TCheckItem item = {};
  item.Kind = 2;
  item.Message = tag_text;
  for (int32_t i = 0; content != nullptr && content[i] != 0; ++i) {
    item.Symbol = content + i;
    item.StartPos = i;
    item.EndPos = i + 1;
    callback(&item, user_data);
  }
}

// Writes "attribute|value|old buffer text".
KpxBool KPX_CALL ProbeAttributeHook(const char* attribute, const char* value, char* buffer,
                                    const char** reply) {
  const std::string name = OrNull(attribute);
  *reply = name == "no-reply" ? nullptr : kReply;
  if (name == "unterminated") {
    std::memset(buffer, 'x', KPX_HOST_BUFFER_CAPACITY);
    return 1;
  }
  WriteBuffer(buffer, name + "|" + OrNull(value) + "|" + buffer);
  return name == "false" ? 0 : 1;
}

// Writes "text=declaration\r\n", after checking that the host passed an empty buffer and a
// null third argument.
KpxBool KPX_CALL ProbeParseHook(const char* declaration, char* buffer, void* unused) {
  if (buffer[0] != 0) {
    WriteBuffer(buffer, "buffer not empty");
  } else if (unused != nullptr) {
    WriteBuffer(buffer, "third argument not null");
  } else {
    WriteBuffer(buffer, "text=" + OrNull(declaration) + "\r\n");
  }
  return 0;
}

// Writes "tag+fields".
void KPX_CALL ProbeAssembleHook(const char* tag_name, const char* fields, char* buffer) {
  WriteBuffer(buffer,
              buffer[0] != 0 ? "buffer not empty" : OrNull(tag_name) + "+" + OrNull(fields));
}

const Registration kRegistrations[] = {
    {HostEntry::kRegisterValidatePlugin, "META", "url", AsHook(&ProbeAttributeHook), nullptr},
    {HostEntry::kRegisterInclusion, "tree", "SCRIPT", AsHook(&ProbeTreeHook), nullptr},
    {HostEntry::kRegisterInclusion, "check", "\xC9T\xC9", AsHook(&ProbeCheckHook), nullptr},
    {HostEntry::kRegisterParseAssemblePlugins, "!DOCTYPE", nullptr, AsHook(&ProbeParseHook),
     AsHook(&ProbeAssembleHook)},
};

}  // namespace

void KPX_CALL ModuleLoaded() { BindHost(); }
void KPX_CALL ModuleUnloading() { ReleaseHost(); }

}  // namespace kpx

extern "C" void KPX_CALL AutoRegister(void) {
  kpx::RunRegistrations(kpx::kRegistrations);
  // The table runner never calls the entries that no real module uses; the probe does, once.
  void* edit = kpx::g_host.Slots[static_cast<int>(kpx::HostEntry::kRegisterEditPlugin)];
  if (edit != nullptr) reinterpret_cast<TRegisterEditPlugin>(edit)();
}
