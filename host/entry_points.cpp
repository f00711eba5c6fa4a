// The six registration entry points, exported by name from the host executable so that a
// plug-in's host binding finds them in the running process as it finds the editor's.
//
// This file is linked into each executable that plays the host (kpxhost and the end-to-end
// tests) and never into a library: an object of a static library that nothing references is
// left out of the link, and the exports with it. Each entry records the call into the plug-in
// being loaded (plugin_host.h). The entries run inside the module's AutoRegister, so they run
// through the exception barrier as every module export does: an allocation that fails while one
// records is reported by the load (plugin_host.h), never thrown through the module.
#include <type_traits>
#include <utility>

#include "common/barrier.h"
#include "common/host_contract.h"
#include "host/plugin_host.h"

namespace {

using kpx::HostEntry;
using kpx::host::RecordedRegistration;

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

RecordedRegistration Entry(HostEntry entry) {
  RecordedRegistration r;
  r.entry = entry;
  return r;
}

void KPX_CALL RecordEdit() { kpx::host::RecordRegistration(Entry(HostEntry::kRegisterEditPlugin)); }

void KPX_CALL RecordValidate(const char* tag_name, const char* attribute_name,
                             TAttributeHook hook) {
  RecordedRegistration r = Entry(HostEntry::kRegisterValidatePlugin);
  r.tag = OrEmpty(tag_name);
  r.attribute = OrEmpty(attribute_name);
  r.attribute_hook = hook;
  kpx::host::RecordRegistration(std::move(r));
}

void KPX_CALL RecordTypeEdit() {
  kpx::host::RecordRegistration(Entry(HostEntry::kRegisterTypeEditPlugin));
}

void KPX_CALL RecordTypeValidate() {
  kpx::host::RecordRegistration(Entry(HostEntry::kRegisterTypeValidatePlugin));
}

void KPX_CALL RecordInclusion(const char* kind, const char* tag_name, TInclusionHook hook) {
  RecordedRegistration r = Entry(HostEntry::kRegisterInclusion);
  r.kind = OrEmpty(kind);
  r.tag = OrEmpty(tag_name);
  r.inclusion_hook = hook;
  kpx::host::RecordRegistration(std::move(r));
}

void KPX_CALL RecordParseAssemble(const char* tag_name, TParseHook parse, TAssembleHook assemble) {
  RecordedRegistration r = Entry(HostEntry::kRegisterParseAssemblePlugins);
  r.tag = OrEmpty(tag_name);
  r.parse_hook = parse;
  r.assemble_hook = assemble;
  kpx::host::RecordRegistration(std::move(r));
}

// Marks the load as incomplete for as long as one recording runs: a recording that throws
// leaves the mark, which the load reports.
template <auto Record>
struct Recorded;
template <typename... Args, void(KPX_CALL* Record)(Args...)>
struct Recorded<Record> {
  static void KPX_CALL Call(Args... args) {
    kpx::host::MarkRecordingIncomplete(true);
    Record(args...);
    kpx::host::MarkRecordingIncomplete(false);
  }
};

}  // namespace

extern "C" {

void KPX_CALL RegisterEditPlugin(void) { kpx::Contained<&Recorded<&RecordEdit>::Call>(); }

void KPX_CALL RegisterValidatePlugin(const char* tag_name, const char* attribute_name,
                                     TAttributeHook hook) {
  kpx::Contained<&Recorded<&RecordValidate>::Call>(tag_name, attribute_name, hook);
}

void KPX_CALL RegisterTypeEditPlugin(void) { kpx::Contained<&Recorded<&RecordTypeEdit>::Call>(); }

void KPX_CALL RegisterTypeValidatePlugin(void) {
  kpx::Contained<&Recorded<&RecordTypeValidate>::Call>();
}

void KPX_CALL RegisterInclusion(const char* kind, const char* tag_name, TInclusionHook hook) {
  kpx::Contained<&Recorded<&RecordInclusion>::Call>(kind, tag_name, hook);
}

void KPX_CALL RegisterParseAssemblePlugins(const char* tag_name, TParseHook parse,
                                           TAssembleHook assemble) {
  kpx::Contained<&Recorded<&RecordParseAssemble>::Call>(tag_name, parse, assemble);
}

}  // extern "C"

// The definitions have exactly the types through which the plug-ins call them.
static_assert(std::is_same_v<decltype(&RegisterEditPlugin), TRegisterEditPlugin>);
static_assert(std::is_same_v<decltype(&RegisterValidatePlugin), TRegisterValidatePlugin>);
static_assert(std::is_same_v<decltype(&RegisterTypeEditPlugin), TRegisterTypeEditPlugin>);
static_assert(std::is_same_v<decltype(&RegisterTypeValidatePlugin), TRegisterTypeValidatePlugin>);
static_assert(std::is_same_v<decltype(&RegisterInclusion), TRegisterInclusion>);
static_assert(
    std::is_same_v<decltype(&RegisterParseAssemblePlugins), TRegisterParseAssemblePlugins>);
