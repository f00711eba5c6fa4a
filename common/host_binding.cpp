#include "common/host_binding.h"

#include <string>

namespace kpx {

const char* const kHostEntryNames[kHostEntryCount] = {
    "RegisterEditPlugin",         "RegisterValidatePlugin", "RegisterTypeEditPlugin",
    "RegisterTypeValidatePlugin", "RegisterInclusion",      "RegisterParseAssemblePlugins",
};

// Constant-initialised, so it is valid before any constructor of the module runs.
HostBinding g_host = {};

namespace {

// The text after the last "\" or ":" of a path (and, on POSIX, "/"), or the whole path.
std::string BareFileName(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\:/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

template <typename Fn>
Fn SlotAs(HostEntry entry) {
  return reinterpret_cast<Fn>(g_host.Slots[static_cast<int>(entry)]);
}

}  // namespace

void BindHost() {
  g_host.HostModule = platform::LoadModuleByName(BareFileName(platform::ProcessExecutablePath()));
  for (int i = 0; i < kHostEntryCount; ++i) {
    g_host.Slots[i] = platform::FindExport(g_host.HostModule, kHostEntryNames[i]);
  }
}

void ReleaseHost() {
  platform::FreeModule(g_host.HostModule);
  g_host.HostModule = nullptr;
}

void RunRegistrations(std::span<const Registration> rows) {
  for (const Registration& row : rows) {
    if (g_host.Slots[static_cast<int>(row.entry)] == nullptr) continue;
    switch (row.entry) {
      case HostEntry::kRegisterValidatePlugin:
        SlotAs<TRegisterValidatePlugin>(row.entry)(row.text1, row.text2,
                                                   reinterpret_cast<TAttributeHook>(row.hook1));
        break;
      case HostEntry::kRegisterInclusion:
        SlotAs<TRegisterInclusion>(row.entry)(row.text1, row.text2, row.hook1);
        break;
      case HostEntry::kRegisterParseAssemblePlugins:
        SlotAs<TRegisterParseAssemblePlugins>(row.entry)(
            row.text1, reinterpret_cast<TParseHook>(row.hook1),
            reinterpret_cast<TAssembleHook>(row.hook2));
        break;
      case HostEntry::kRegisterEditPlugin:
      case HostEntry::kRegisterTypeEditPlugin:
      case HostEntry::kRegisterTypeValidatePlugin:
        // Never called: their arguments are not part of the contract.
        break;
    }
  }
}

}  // namespace kpx
