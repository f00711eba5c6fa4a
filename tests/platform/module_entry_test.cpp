// The module entry of a plug-in, seen from the host: what runs when a module is loaded, called
// and unloaded, and the module's own path as the module itself reads it.
//
// The probe module (module_probe.cpp) logs each event into module_probe.log in the current
// folder; every case copies it into a fresh folder, works there and reads the log back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/host_contract.h"
#include "common/platform.h"
#include "tests/platform/temp_dir.h"

namespace kpx {
namespace {

namespace fs = std::filesystem;
using testing::ScopedTempDir;

// Makes a folder the current one and goes back to the previous one at the end (a folder that is
// current cannot be removed on Windows).
class ScopedCurrentPath {
 public:
  explicit ScopedCurrentPath(const fs::path& path) : previous_(fs::current_path()) {
    fs::current_path(path);
  }
  ~ScopedCurrentPath() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  ScopedCurrentPath(const ScopedCurrentPath&) = delete;
  ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

 private:
  fs::path previous_;
};

// One reference to a loaded module, given back at the end or by Free().
class ScopedModule {
 public:
  explicit ScopedModule(platform::ModuleHandle module) : module_(module) {}
  ~ScopedModule() { Free(); }
  ScopedModule(ScopedModule&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
  ScopedModule& operator=(ScopedModule&& other) noexcept {
    if (this != &other) {
      Free();
      module_ = std::exchange(other.module_, nullptr);
    }
    return *this;
  }
  platform::ModuleHandle get() const { return module_; }
  void Free() { platform::FreeModule(std::exchange(module_, nullptr)); }

 private:
  platform::ModuleHandle module_;
};

std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

const char kProbeName[] = "module_probe.kpx";

// Loads the probe from `module_path` with `folder` as the current one, calls AutoRegister, starts
// and ends a thread while the module is loaded, unloads it and answers the log.
std::vector<std::string> RunProbe(const fs::path& folder, const fs::path& module_path) {
  fs::create_directories(module_path.parent_path());
  fs::copy_file(fs::path(KPX_PROBE_MODULE), module_path);
  ScopedCurrentPath in_folder(folder);
  std::string error;
  ScopedModule module(platform::LoadModuleFromPath(module_path.string(), &error));
  if (module.get() == nullptr) {
    ADD_FAILURE() << "cannot load " << module_path.string() << ": " << error;
    return {};
  }
  const auto auto_register =
      reinterpret_cast<TAutoRegister>(platform::FindExport(module.get(), "AutoRegister"));
  if (auto_register == nullptr) {
    ADD_FAILURE() << "no AutoRegister";
    return {};
  }
  auto_register();
  // Threads that start and end while the module is loaded must leave no trace in it.
  std::thread([] {}).join();
  module.Free();
  return ReadLines(folder / "module_probe.log");
}

TEST(ModuleEntry, LoadRegisterUnloadInOrderAndOwnPathWhole) {
  // Module paths on Windows stay below its 260-character limit; 258 characters is past the 255
  // at which a fixed-size name buffer would cut the module's own path.
  struct Case {
    const char* what;
    std::size_t path_length;  // 0: as short as the temporary folder allows
  } cases[] = {
      {"short path", 0},
      {"path of 258 characters", 258},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir temp;
    fs::path module_path = temp.path() / kProbeName;
    if (c.path_length > 0) {
      const std::size_t bare = (temp.path() / "d" / kProbeName).string().size();
      ASSERT_GE(c.path_length, bare);
      module_path = temp.path() / std::string(c.path_length - bare + 1, 'd') / kProbeName;
      ASSERT_EQ(module_path.string().size(), c.path_length);
    }
    const std::vector<std::string> expected = {
        "runtime start-up", "loaded, host bound", "path " + module_path.string(),
        "AutoRegister",     "unloading",          "runtime shutdown",
    };
    EXPECT_EQ(RunProbe(temp.path(), module_path), expected);
  }
}

}  // namespace
}  // namespace kpx
