// A whole site in one run against one run per page: outline and check of every page of the
// examples folder, either as one `-r` run of each command (the plug-ins loaded once) or as one
// run of each command per page, each loading the plug-ins again as a separate kpxhost process
// does (the process start itself, which only adds to the per-page side, is not counted).
//
// The ratio rows are time(one -r run) / time(runs per page), both forms run in turn within each
// iteration: Site/examples/ratio against runs that each load the plug-ins, and
// Site/examples/ratio-loaded-once against runs per page that share one loading, which leaves
// only the cost of finding the pages; at most 1 means the site run is no slower.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "host/page_commands.h"
#include "host/plugin_host.h"

namespace kpx::host {
namespace {

const std::vector<std::string> kPluginFiles = {KPX_BENCH_MARKWELL, KPX_BENCH_TREELINE};
const std::string kExamples = KPX_BENCH_EXAMPLES;

PageOptions Options(std::vector<std::string> files, bool recursive) {
  PageOptions options;
  options.pages.files = std::move(files);
  options.pages.recursive = recursive;
  return options;
}

using Command = int (*)(const PageOptions&, const PluginSet&, const PageStreams&);

// One command run with loaded plug-ins, its output kept in memory.
void RunWith(const PluginSet& plugins, Command command, const PageOptions& options) {
  std::istringstream in;
  std::ostringstream out, err;
  benchmark::DoNotOptimize(command(options, plugins, {in, out, err}));
  benchmark::DoNotOptimize(out.str().size());
}

// One kpxhost run: the plug-ins loaded, the command run.
void OneRun(Command command, const PageOptions& options) {
  RunWith(LoadPlugins(kPluginFiles), command, options);
}

std::vector<std::string> ExamplePages() {
  std::vector<std::string> pages;
  for (const char* name : {"classic.asp", "scripts.htm", "shop.php"}) {
    pages.push_back(kExamples + "/" + name);
  }
  return pages;
}

void SiteRecursive() {
  OneRun(RunOutline, Options({kExamples}, true));
  OneRun(RunCheck, Options({kExamples}, true));
}

void SitePerPage() {
  for (const std::string& page : ExamplePages()) {
    OneRun(RunOutline, Options({page}, false));
    OneRun(RunCheck, Options({page}, false));
  }
}

void SitePerPageLoadedOnce(const PluginSet& plugins) {
  for (const std::string& page : ExamplePages()) {
    RunWith(plugins, RunOutline, Options({page}, false));
    RunWith(plugins, RunCheck, Options({page}, false));
  }
}

void Recursive(benchmark::State& state) {
  for (auto _ : state) SiteRecursive();
}
BENCHMARK(Recursive)->Name("Site/examples/recursive");

void PerPage(benchmark::State& state) {
  for (auto _ : state) SitePerPage();
}
BENCHMARK(PerPage)->Name("Site/examples/per-page");

// Both forms in turn within each iteration, so that both see the same state of the machine.
void Ratio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration recursive{}, per_page{};
  for (auto _ : state) {
    const auto start = Clock::now();
    SiteRecursive();
    const auto middle = Clock::now();
    SitePerPage();
    recursive += middle - start;
    per_page += Clock::now() - middle;
  }
  state.counters["recursive/per-page"] =
      std::chrono::duration<double>(recursive) / std::chrono::duration<double>(per_page);
}
BENCHMARK(Ratio)->Name("Site/examples/ratio");

void RatioLoadedOnce(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const PluginSet plugins = LoadPlugins(kPluginFiles);
  Clock::duration recursive{}, per_page{};
  for (auto _ : state) {
    const auto start = Clock::now();
    RunWith(plugins, RunOutline, Options({kExamples}, true));
    RunWith(plugins, RunCheck, Options({kExamples}, true));
    const auto middle = Clock::now();
    SitePerPageLoadedOnce(plugins);
    recursive += middle - start;
    per_page += Clock::now() - middle;
  }
  state.counters["recursive/per-page"] =
      std::chrono::duration<double>(recursive) / std::chrono::duration<double>(per_page);
}
BENCHMARK(RatioLoadedOnce)->Name("Site/examples/ratio-loaded-once");

}  // namespace
}  // namespace kpx::host

BENCHMARK_MAIN();
