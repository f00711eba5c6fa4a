// The Markwell module: its registration table, its load and unload steps and AutoRegister.
#include <iterator>

#include "common/host_binding.h"
#include "common/module_entry.h"
#include "markwell/doctype_plugin.h"
#include "markwell/meta_plugin.h"
#include "markwell/title_plugin.h"

namespace kpx {
namespace {

const Registration kRegistrations[] = {
    {HostEntry::kRegisterValidatePlugin, "META", "http-equiv", AsHook(&MetaAttributeHook), nullptr},
    {HostEntry::kRegisterValidatePlugin, "META", "name", AsHook(&MetaAttributeHook), nullptr},
    {HostEntry::kRegisterValidatePlugin, "META", "content", AsHook(&MetaAttributeHook), nullptr},
    {HostEntry::kRegisterValidatePlugin, "META", "url", AsHook(&MetaAttributeHook), nullptr},
    {HostEntry::kRegisterInclusion, "check", "TITLE", AsHook(&TitleCheckHook), nullptr},
    {HostEntry::kRegisterParseAssemblePlugins, "!DOCTYPE", nullptr, AsHook(&DoctypeParseHook),
     AsHook(&DoctypeAssembleHook)},
};

}  // namespace

void ModuleLoaded() { BindHost(); }
void ModuleUnloading() { ReleaseHost(); }

}  // namespace kpx

extern "C" void KPX_CALL AutoRegister(void) { kpx::RunRegistrations(kpx::kRegistrations); }
