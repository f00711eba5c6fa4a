// The Markwell module: its registration table, its load and unload steps and AutoRegister.
// Every hook is registered in its contained form (barrier.h); a failed attribute hook answers
// true as it always does, a failed parse hook false.
#include <iterator>

#include "common/barrier.h"
#include "common/host_binding.h"
#include "common/module_entry.h"
#include "markwell/doctype_plugin.h"
#include "markwell/meta_plugin.h"
#include "markwell/title_plugin.h"

namespace kpx {
namespace {

const Registration kRegistrations[] = {
    {HostEntry::kRegisterValidatePlugin, "META", "http-equiv",
     AsHook(Contained<&MetaAttributeHook, KpxBool{1}>), nullptr},
    {HostEntry::kRegisterValidatePlugin, "META", "name",
     AsHook(Contained<&MetaAttributeHook, KpxBool{1}>), nullptr},
    {HostEntry::kRegisterValidatePlugin, "META", "content",
     AsHook(Contained<&MetaAttributeHook, KpxBool{1}>), nullptr},
    {HostEntry::kRegisterValidatePlugin, "META", "url",
     AsHook(Contained<&MetaAttributeHook, KpxBool{1}>), nullptr},
    {HostEntry::kRegisterInclusion, "check", "TITLE", AsHook(Contained<&TitleCheckHook>), nullptr},
    {HostEntry::kRegisterParseAssemblePlugins, "!DOCTYPE", nullptr,
     AsHook(Contained<&DoctypeParseHook, KpxBool{0}>), AsHook(Contained<&DoctypeAssembleHook>)},
};

}  // namespace

void KPX_CALL ModuleLoaded() { BindHost(); }
void KPX_CALL ModuleUnloading() { ReleaseHost(); }

namespace {
void KPX_CALL Register() { RunRegistrations(kRegistrations); }
}  // namespace

}  // namespace kpx

extern "C" void KPX_CALL AutoRegister(void) { kpx::Contained<&kpx::Register>(); }
