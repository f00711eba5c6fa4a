// Scaling: every hook on inputs of n and 2n characters (or bytes, for 8-bit texts), n from
// 64 KiB to 4 MiB, on realistic and on adversarial shapes. The table reports time(2n)/time(n);
// a hook that stays linear keeps it near 2.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/inputs.h"
#include "common/tag.h"
#include "markwell/doctype_plugin.h"
#include "markwell/meta_plugin.h"
#include "markwell/title_plugin.h"
#include "treeline/brace_scanner.h"
#include "treeline/parse_scripts.h"
#include "treeline/vb_scanner.h"

namespace kpx::bench {
namespace {

using ContentShape = std::u16string (*)(std::size_t chars);
using TextShape = std::string (*)(std::size_t bytes);

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

void Register(const std::string& name, std::function<void(benchmark::State&)> run) {
  ScaleSizes(benchmark::RegisterBenchmark(("Scale/" + name).c_str(), std::move(run)));
}

// A content hook: scanner or check, on one content shape.
void RegisterContent(const std::string& unit, const std::string& shape, ContentShape make,
                     void (*hook)(const std::u16string& content, std::size_t* items)) {
  Register(unit + "/" + shape, [make, hook](benchmark::State& state) {
    const std::u16string content = make(Size(state));
    std::size_t items = 0;
    for (auto _ : state) hook(content, &items);
    benchmark::DoNotOptimize(items);
    SetContentProcessed(state, content.size());
  });
}

void BraceHook(const std::u16string& content, std::size_t* items) {
  ScanBraceFunctions("JavaScript", content.c_str(), &CountTreeItem, items);
}
void VbHook(const std::u16string& content, std::size_t* items) {
  ScanVbProcedures("VBScript", content.c_str(), &CountTreeItem, items);
}
void TreeHookJs(const std::u16string& content, std::size_t* items) {
  ScriptTreeHook("SCRIPT language=\"JavaScript\"", content.c_str(), &CountTreeItem, items);
}
void TreeHookVbs(const std::u16string& content, std::size_t* items) {
  ScriptTreeHook("SCRIPT language=\"VBScript\" runat=server", content.c_str(), &CountTreeItem,
                 items);
}
void TitleHook(const std::u16string& content, std::size_t* items) {
  TitleCheckHook("TITLE", content.c_str(), &CountCheckItem, items);
}

std::u16string Js(std::size_t chars) { return GenerateJavaScript(chars); }
std::u16string Vbs(std::size_t chars) { return GenerateVbScript(chars); }
std::u16string BraceNoise(std::size_t chars) { return GenerateBraceNoise(chars, 7); }
std::u16string VbNoise(std::size_t chars) { return GenerateVbNoise(chars, 7); }
std::u16string VbLongString(std::size_t chars) {
  std::u16string text = u"Sub a\r\n s = \"";
  text.resize(chars, u'x');
  return text;
}

// A tag hook on one tag text shape.
void RegisterTag(const std::string& shape, TextShape make) {
  Register("TTag::SetText/" + shape, [make](benchmark::State& state) {
    const std::string text = make(Size(state));
    TTag tag;
    for (auto _ : state) {
      tag.SetText(text);
      benchmark::DoNotOptimize(tag.Name.data());
    }
  });
  Register("TTag::GetText/" + shape, [make](benchmark::State& state) {
    TTag tag;
    tag.SetText(make(Size(state)));
    for (auto _ : state) benchmark::DoNotOptimize(tag.GetText());
  });
  Register("MetaAttributeHook/" + shape, [make](benchmark::State& state) {
    const std::string text = make(Size(state));
    // The hook reads its tag from the host's buffer and rewrites it when the result fits, so
    // each call starts from a fresh copy.
    std::vector<char> buffer(std::max<std::size_t>(text.size() + 1, KPX_HOST_BUFFER_CAPACITY));
    const char* reply = nullptr;
    for (auto _ : state) {
      std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
      MetaAttributeHook("url", "next.html", buffer.data(), &reply);
      benchmark::DoNotOptimize(buffer.data());
    }
  });
  Register("ScriptTreeHook/tag-" + shape, [make](benchmark::State& state) {
    const std::string text = "SCRIPT language=JavaScript " + make(Size(state));
    std::size_t items = 0;
    for (auto _ : state) ScriptTreeHook(text.c_str(), u"function a() {}", &CountTreeItem, &items);
    benchmark::DoNotOptimize(items);
  });
}

void RegisterDoctype(const std::string& shape, TextShape make) {
  Register("DoctypeParseHook/" + shape, [make](benchmark::State& state) {
    const std::string text = make(Size(state));
    std::vector<char> fields(KPX_HOST_BUFFER_CAPACITY);
    for (auto _ : state) {
      DoctypeParseHook(text.c_str(), fields.data(), nullptr);
      benchmark::DoNotOptimize(fields.data());
    }
  });
}

// The field text that the parse hook makes of a declaration, whatever its length.
std::string FieldTextLongValues(std::size_t bytes) {
  const std::string declaration = DoctypeLongLiterals(bytes);
  const std::size_t open = declaration.find('"');
  const std::size_t middle = declaration.find("\" \"");
  return "type=html\r\nscope=PUBLIC\r\ndtd=" + declaration.substr(open + 1, middle - open - 1) +
         "\r\nuri=" + declaration.substr(middle + 3, declaration.size() - middle - 4) + "\r\n";
}

void RegisterAssemble(const std::string& shape, TextShape make) {
  Register("DoctypeAssembleHook/" + shape, [make](benchmark::State& state) {
    const std::string fields = make(Size(state));
    std::vector<char> declaration(KPX_HOST_BUFFER_CAPACITY);
    for (auto _ : state) {
      DoctypeAssembleHook("!DOCTYPE", fields.c_str(), declaration.data());
      benchmark::DoNotOptimize(declaration.data());
    }
  });
}

const int registered = [] {
  RegisterContent("ScanBraceFunctions", "realistic", &Js, &BraceHook);
  RegisterContent("ScanBraceFunctions", "noise", &BraceNoise, &BraceHook);
  RegisterContent("ScanBraceFunctions", "openers-without-braces", &KeywordOpenersWithoutBraces,
                  &BraceHook);
  RegisterContent("ScanBraceFunctions", "near-misses", &KeywordNearMisses, &BraceHook);
  RegisterContent("ScanBraceFunctions", "one-long-string", &OneLongString, &BraceHook);
  RegisterContent("ScanBraceFunctions", "deep-nesting", &DeepNesting, &BraceHook);
  RegisterContent("ScanVbProcedures", "realistic", &Vbs, &VbHook);
  RegisterContent("ScanVbProcedures", "noise", &VbNoise, &VbHook);
  RegisterContent("ScanVbProcedures", "openers-without-end", &VbOpenersWithoutEnd, &VbHook);
  RegisterContent("ScanVbProcedures", "many-procedures", &VbManyProcedures, &VbHook);
  RegisterContent("ScanVbProcedures", "one-long-string", &VbLongString, &VbHook);
  RegisterContent("ScriptTreeHook", "realistic-js", &Js, &TreeHookJs);
  RegisterContent("ScriptTreeHook", "realistic-vbs", &Vbs, &TreeHookVbs);
  RegisterContent("TitleCheckHook", "text", &TitleText, &TitleHook);
  RegisterContent("TitleCheckHook", "all-brackets", &TitleAllBrackets, &TitleHook);

  RegisterTag("distinct-attributes", &TagDistinctAttributes);
  RegisterTag("repeated-names", &TagRepeatedNames);
  RegisterTag("removed-by-empty-values", &TagRemovedByEmptyValues);
  RegisterTag("control-byte-names", &TagControlByteNames);

  RegisterDoctype("long-literals", &DoctypeLongLiterals);
  RegisterDoctype("many-blanks", &DoctypeManyBlanks);
  RegisterAssemble("many-lines", &FieldTextManyLines);
  RegisterAssemble("long-values", &FieldTextLongValues);
  return 0;
}();

}  // namespace
}  // namespace kpx::bench
