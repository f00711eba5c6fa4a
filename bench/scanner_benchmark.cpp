// Throughput of the two script scanners and of the TITLE check on large content, each beside
// the floor: a pass that only finds the terminating NUL, which is what reading the text once
// costs.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "bench/bench_support.h"
#include "bench/inputs.h"
#include "markwell/title_plugin.h"
#include "treeline/brace_scanner.h"
#include "treeline/vb_scanner.h"

namespace kpx::bench {
namespace {

// Reads the text once, up to its NUL, and nothing else.
std::size_t FindNul(const char16_t* text) {
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

void Floor(benchmark::State& state, const std::u16string& text) {
  for (auto _ : state) {
    const char16_t* p = text.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(FindNul(p));
  }
  SetContentProcessed(state, text.size());
}

void BraceScan(benchmark::State& state, const std::u16string& text) {
  std::size_t items = 0;
  for (auto _ : state) {
    ScanBraceFunctions("JavaScript", text.c_str(), &CountTreeItem, &items);
  }
  benchmark::DoNotOptimize(items);
  SetContentProcessed(state, text.size());
}

void VbScan(benchmark::State& state, const std::u16string& text) {
  std::size_t items = 0;
  for (auto _ : state) ScanVbProcedures("VBScript", text.c_str(), &CountTreeItem, &items);
  benchmark::DoNotOptimize(items);
  SetContentProcessed(state, text.size());
}

void TitleCheck(benchmark::State& state, const std::u16string& text) {
  std::size_t items = 0;
  for (auto _ : state) TitleCheckHook("TITLE", text.c_str(), &CountCheckItem, &items);
  benchmark::DoNotOptimize(items);
  SetContentProcessed(state, text.size());
}

using Runner = void (*)(benchmark::State&, const std::u16string&);

void Register(const std::string& unit, const std::string& input, Runner run,
              const std::u16string& text) {
  benchmark::RegisterBenchmark(("Throughput/" + unit + "/" + input).c_str(),
                               [run, &text](benchmark::State& state) { run(state, text); })
      ->Unit(benchmark::kMillisecond);
}

// The inputs live for the whole program; a filter that skips them still builds them once.
const int registered = [] {
  static const std::u16string js = GenerateJavaScript(kThroughputChars);
  static const std::u16string vbs = GenerateVbScript(kThroughputChars);
  static const std::u16string title = TitleText(kThroughputChars);
  Register("Floor", "generated-js-8M", &Floor, js);
  Register("ScanBraceFunctions", "generated-js-8M", &BraceScan, js);
  static const auto library = LibraryScript();
  if (library) {
    Register("Floor", "jquery.js", &Floor, *library);
    Register("ScanBraceFunctions", "jquery.js", &BraceScan, *library);
    // Real text that is not VBScript: words full of the keywords' letters, apostrophes in
    // strings that open comments to the line end, "function" without "end function".
    Register("ScanVbProcedures", "jquery.js", &VbScan, *library);
  }
  Register("Floor", "generated-vbs-8M", &Floor, vbs);
  Register("ScanVbProcedures", "generated-vbs-8M", &VbScan, vbs);
  Register("Floor", "title-text-8M", &Floor, title);
  Register("TitleCheckHook", "title-text-8M", &TitleCheck, title);
  return 0;
}();

}  // namespace
}  // namespace kpx::bench
