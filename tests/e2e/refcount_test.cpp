// Loading a plug-in adds exactly one reference to the host executable and unloading it gives
// exactly one back.
//
// This test executable exports its own dlopen and dlclose (refcount.dynlist), so the modules'
// calls reach these wrappers first; they count the opens of the main program (dlopen with a
// null name) and the closes of its handle, then forward to the C library. POSIX only: on
// Windows the loader keeps its reference counts to itself, and the same binding
// (LoadLibraryA of the executable's bare name, FreeLibrary at detach) is covered there only by
// the modules loading, registering and unloading.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/plugin_host.h"

namespace {

int g_main_opens = 0;
int g_main_closes = 0;
// Set by the first open of the main program; before that no close can match it.
void* g_main_handle = &g_main_opens;

template <typename Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void* dlopen(const char* file, int mode) noexcept {
  static const auto real = Next<void* (*)(const char*, int)>("dlopen");
  void* handle = real(file, mode);
  if (file == nullptr && handle != nullptr) {
    ++g_main_opens;
    g_main_handle = handle;
  }
  return handle;
}

extern "C" int dlclose(void* handle) noexcept {
  static const auto real = Next<int (*)(void*)>("dlclose");
  if (handle == g_main_handle) ++g_main_closes;
  return real(handle);
}

namespace kpx::host {
namespace {

TEST(HostReference, LoadAddsOneUnloadRemovesOne) {
  for (const char* path : {KPX_E2E_MARKWELL, KPX_E2E_TREELINE}) {
    SCOPED_TRACE(path);
    const int opens = g_main_opens;
    const int closes = g_main_closes;
    std::string error;
    std::unique_ptr<LoadedPlugin> plugin = LoadedPlugin::Load(path, &error);
    ASSERT_TRUE(plugin) << error;
    EXPECT_FALSE(plugin->registrations().empty());  // the binding did find this host
    EXPECT_EQ(g_main_opens - opens, 1);
    EXPECT_EQ(g_main_closes - closes, 0);
    plugin.reset();
    EXPECT_EQ(g_main_opens - opens, 1);
    EXPECT_EQ(g_main_closes - closes, 1);
  }
}

}  // namespace
}  // namespace kpx::host
