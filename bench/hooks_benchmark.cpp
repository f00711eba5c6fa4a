// Calls per second of the hooks that work on one short text, on the texts they meet most: the
// META hook editing a refresh tag, the DOCTYPE parse and assemble pair, TTag's SetText and
// GetText on a META refresh tag and on a SCRIPT start tag with four attributes, and Treeline's
// tree hook on the small blocks that classic ASP pages hold by the thousand, and its reading of
// their start tags with and without the cache.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/inputs.h"
#include "common/host_contract.h"
#include "common/tag.h"
#include "markwell/doctype_plugin.h"
#include "markwell/meta_plugin.h"
#include "treeline/parse_scripts.h"
#include "treeline/script_tag.h"
#include "treeline/script_tag_cache.h"

namespace kpx::bench {
namespace {

constexpr char kDoctype[] =
    "!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"";

void CountCalls(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void MetaHookRefresh(benchmark::State& state) {
  const std::string tag = MetaRefreshTag();
  std::vector<char> buffer(KPX_HOST_BUFFER_CAPACITY);
  const char* reply = nullptr;
  for (auto _ : state) {
    // The hook rewrites its buffer, so each call starts from the same tag text.
    std::memcpy(buffer.data(), tag.c_str(), tag.size() + 1);
    MetaAttributeHook("url", "page2.html", buffer.data(), &reply);
    benchmark::DoNotOptimize(buffer.data());
  }
  CountCalls(state);
}
BENCHMARK(MetaHookRefresh)->Name("Calls/MetaAttributeHook/refresh-url-edit");

void DoctypeParse(benchmark::State& state) {
  std::vector<char> fields(KPX_HOST_BUFFER_CAPACITY);
  for (auto _ : state) {
    DoctypeParseHook(kDoctype, fields.data(), nullptr);
    benchmark::DoNotOptimize(fields.data());
  }
  CountCalls(state);
}
BENCHMARK(DoctypeParse)->Name("Calls/DoctypeParseHook/xhtml-transitional");

void DoctypeAssemble(benchmark::State& state) {
  std::vector<char> fields(KPX_HOST_BUFFER_CAPACITY);
  DoctypeParseHook(kDoctype, fields.data(), nullptr);
  std::vector<char> declaration(KPX_HOST_BUFFER_CAPACITY);
  for (auto _ : state) {
    DoctypeAssembleHook("!DOCTYPE", fields.data(), declaration.data());
    benchmark::DoNotOptimize(declaration.data());
  }
  CountCalls(state);
}
BENCHMARK(DoctypeAssemble)->Name("Calls/DoctypeAssembleHook/xhtml-transitional");

void TagSetText(benchmark::State& state, const std::string& text) {
  TTag tag;
  for (auto _ : state) {
    tag.SetText(text);
    benchmark::DoNotOptimize(tag.Name.data());
  }
  CountCalls(state);
}

void TagGetText(benchmark::State& state, const std::string& text) {
  TTag tag;
  tag.SetText(text);
  for (auto _ : state) benchmark::DoNotOptimize(tag.GetText());
  CountCalls(state);
}

// One call of the tree hook on a small block: the tag text read, the scanner picked and run.
void TreeHookCall(benchmark::State& state, const char* tag, const std::u16string& content) {
  std::size_t items = 0;
  for (auto _ : state) ScriptTreeHook(tag, content.c_str(), &CountTreeItem, &items);
  benchmark::DoNotOptimize(items);
  CountCalls(state);
}

// The reading of a start tag, plain and through the cache, on the two tag texts that a server
// page gives in turn (a "<% %>" block, a SCRIPT element that runs on the server).
constexpr const char* kServerPageTags[] = {"_ASP language=\"VBScript\"",
                                           "SCRIPT language=\"VBScript\" runat=\"server\""};

void ReadScriptTagPlain(benchmark::State& state) {
  std::size_t turn = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadScriptTag(kServerPageTags[turn]));
    turn ^= 1;
  }
  CountCalls(state);
}
BENCHMARK(ReadScriptTagPlain)->Name("Calls/ReadScriptTag/server-page-tags");

void ReadScriptTagCached(benchmark::State& state) {
  ScriptTagCache cache;
  std::size_t turn = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.Read(kServerPageTags[turn]));
    turn ^= 1;
  }
  CountCalls(state);
}
BENCHMARK(ReadScriptTagCached)->Name("Calls/ScriptTagCache::Read/server-page-tags");

const int registered = [] {
  static const std::string meta = MetaRefreshTag();
  static const std::string script = ScriptStartTag();
  benchmark::RegisterBenchmark("Calls/TTag::SetText/meta-refresh",
                               [](benchmark::State& s) { TagSetText(s, meta); });
  benchmark::RegisterBenchmark("Calls/TTag::SetText/script-4-attributes",
                               [](benchmark::State& s) { TagSetText(s, script); });
  benchmark::RegisterBenchmark("Calls/TTag::GetText/meta-refresh",
                               [](benchmark::State& s) { TagGetText(s, meta); });
  benchmark::RegisterBenchmark("Calls/TTag::GetText/script-4-attributes",
                               [](benchmark::State& s) { TagGetText(s, script); });
  static const std::u16string vbs =
      u"\r\nSub Handler(value)\r\n  ' the count\r\n  MsgBox \"Done: \" & value\r\nEnd Sub\r\n";
  static const std::u16string js = u"\nfunction show(id) {\n  var e = find('#' + id);\n}\n";
  benchmark::RegisterBenchmark("Calls/ScriptTreeHook/asp-block", [](benchmark::State& s) {
    TreeHookCall(s, "_ASP language=\"VBScript\"", vbs);
  });
  benchmark::RegisterBenchmark("Calls/ScriptTreeHook/script-runat-server", [](benchmark::State& s) {
    TreeHookCall(s, "SCRIPT language=\"VBScript\" runat=\"server\"", vbs);
  });
  benchmark::RegisterBenchmark("Calls/ScriptTreeHook/script-javascript", [](benchmark::State& s) {
    TreeHookCall(s, "SCRIPT language=\"JavaScript\" type=\"text/javascript\"", js);
  });
  return 0;
}();

}  // namespace
}  // namespace kpx::bench
