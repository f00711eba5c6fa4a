// Throughput of the two script scanners and of the TITLE check on large content, each beside
// two passes that only find the terminating NUL of the same text: the floor, a plain loop that
// reads one unit per step, and the NUL search, which tests 32 units per step in the compiler's
// vector type (SSE2 on x86), about what reading the text once from memory costs.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Eight units per vector; a comparison answers all ones where it holds.
using Units = uint16_t __attribute__((vector_size(16)));
using Marks = int16_t __attribute__((vector_size(16)));

Units AlignedUnitsAt(const char16_t* at) {
  Units units;
  std::memcpy(&units, __builtin_assume_aligned(at, 16), sizeof units);
  return units;
}

bool AnyMarked(Marks marks) {
  uint64_t halves[2];
  std::memcpy(halves, &marks, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// Finds the NUL four vectors a step, over the aligned 64-byte blocks that hold the text, as a
// C library's string functions do: an aligned block never crosses a page, so the units read
// before the text's start and after its NUL lie on a page of the text. (The benchmark build has
// no sanitizer that would object.)
std::size_t VectorFindNul(const char16_t* text) {
  const auto address = reinterpret_cast<uintptr_t>(text);
  const char16_t* at = reinterpret_cast<const char16_t*>(address & ~uintptr_t{63});
  for (;; at += 32) {
    const Marks any = (AlignedUnitsAt(at) == 0) | (AlignedUnitsAt(at + 8) == 0) |
                      (AlignedUnitsAt(at + 16) == 0) | (AlignedUnitsAt(at + 24) == 0);
    if (!AnyMarked(any)) continue;
    for (const char16_t* p = at; p < at + 32; ++p) {
      if (p >= text && *p == 0) return static_cast<std::size_t>(p - text);
    }
  }
}

void NulSearch(benchmark::State& state, const std::u16string& text) {
  for (auto _ : state) {
    const char16_t* p = text.c_str();
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(VectorFindNul(p));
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

// Each input with both of its NUL passes.
void RegisterInput(const std::string& input, const std::u16string& text) {
  Register("Floor", input, &Floor, text);
  Register("NulSearch", input, &NulSearch, text);
}

// The inputs live for the whole program; a filter that skips them still builds them once.
const int registered = [] {
  static const std::u16string js = GenerateJavaScript(kThroughputChars);
  static const std::u16string js_crlf = WithLineEnds(js, u"\r\n");
  static const std::u16string vbs = GenerateVbScript(kThroughputChars);
  static const std::u16string title = TitleText(kThroughputChars);
  RegisterInput("generated-js-8M", js);
  Register("ScanBraceFunctions", "generated-js-8M", &BraceScan, js);
  RegisterInput("generated-js-crlf", js_crlf);
  Register("ScanBraceFunctions", "generated-js-crlf", &BraceScan, js_crlf);
  static const auto library = LibraryScript();
  if (library) {
    RegisterInput("jquery.js", *library);
    Register("ScanBraceFunctions", "jquery.js", &BraceScan, *library);
    // Real text that is not VBScript: words full of the keywords' letters, apostrophes in
    // strings that open comments to the line end, "function" without "end function".
    Register("ScanVbProcedures", "jquery.js", &VbScan, *library);
  }
  RegisterInput("generated-vbs-8M", vbs);
  Register("ScanVbProcedures", "generated-vbs-8M", &VbScan, vbs);
  RegisterInput("title-text-8M", title);
  Register("TitleCheckHook", "title-text-8M", &TitleCheck, title);
  return 0;
}();

}  // namespace
}  // namespace kpx::bench
