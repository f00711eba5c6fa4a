// A plug-in module built with the same entry machinery as Treeline and Markwell, which writes
// down what happens to it: the runtime's start-up and shutdown (one object with a dynamic
// constructor and a destructor), the load and unload notifications and AutoRegister.
//
// Each event is one line appended to module_probe.log in the current folder; the file is opened
// and closed for every line, so that lines written while the runtime shuts down land as well.
#include <fstream>
#include <string>

#include "common/host_binding.h"
#include "common/module_entry.h"
#include "common/platform.h"

namespace {

void Record(const std::string& line) {
  std::ofstream log("module_probe.log", std::ios::app | std::ios::binary);
  log << line << '\n';
}

struct RuntimeProbe {
  RuntimeProbe() { Record("runtime start-up"); }
  ~RuntimeProbe() { Record("runtime shutdown"); }
};
RuntimeProbe g_runtime_probe;

}  // namespace

namespace kpx {

void KPX_CALL ModuleLoaded() {
  BindHost();
  Record(std::string("loaded, host ") + (g_host.HostModule != nullptr ? "bound" : "missing"));
  Record("path " + platform::OwnModulePath());
}

void KPX_CALL ModuleUnloading() {
  ReleaseHost();
  Record("unloading");
}

}  // namespace kpx

extern "C" void KPX_CALL AutoRegister(void) { Record("AutoRegister"); }
