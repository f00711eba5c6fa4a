// Scaling: every hook on inputs of n and 2n characters (or bytes, for 8-bit texts), n from
// 64 KiB to 4 MiB, on realistic and on adversarial shapes. The table reports time(2n)/time(n);
// a hook that stays linear keeps it near 2.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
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
using RandomShape = std::u16string (*)(std::size_t chars, uint64_t seed);
using TextShape = std::string (*)(std::size_t bytes);

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

void Register(const std::string& name, std::function<void(benchmark::State&)> run) {
  ScaleSizes(benchmark::RegisterBenchmark(("Scale/" + name).c_str(), std::move(run)));
}

// Every size reads its input from the same level of the memory hierarchy and with the same
// branch history: a benchmark takes one input per call in turn from inputs of together at least
// this many bytes, far beyond a core's L2 cache, and a shape drawn from random choices gives
// distinct inputs (distinct seeds). Run over one input again and again, a small input stays in
// L2 between calls and the branch predictor learns its branches by heart, so the first doublings
// measure the cache and the predictor, not the hook (seen here: 2.3-2.6 from 64 or 128 KiB on, for
// hooks that read 2.0 otherwise).
constexpr std::size_t kInputBytes = std::size_t{4} << 20;

// How many inputs of `bytes` bytes a benchmark takes in turn.
std::size_t InputCount(std::size_t bytes) {
  return std::max<std::size_t>(1, kInputBytes / std::max<std::size_t>(1, bytes));
}

// Inputs taken in turn, one per call.
template <typename Input>
class Inputs {
 public:
  explicit Inputs(std::vector<Input> inputs) : inputs_(std::move(inputs)) {}
  const Input& Next() {
    const Input& input = inputs_[next_];
    next_ = next_ + 1 == inputs_.size() ? 0 : next_ + 1;
    return input;
  }
  const Input& Front() const { return inputs_.front(); }

 private:
  std::vector<Input> inputs_;
  std::size_t next_ = 0;
};

// Copies of one input.
template <typename Input>
Inputs<Input> CopiesOf(const Input& input) {
  return Inputs<Input>(std::vector<Input>(InputCount(input.size() * sizeof(input[0])), input));
}

Inputs<std::u16string> DistinctTexts(RandomShape make, std::size_t chars) {
  std::vector<std::u16string> texts;
  for (uint64_t seed = 1; texts.size() < InputCount(chars * sizeof(char16_t)); ++seed) {
    texts.push_back(make(chars, seed));
  }
  return Inputs<std::u16string>(std::move(texts));
}

using ContentHook = void (*)(const std::u16string& content, std::size_t* items);

// A content hook on the inputs of one size.
void RegisterContentInputs(const std::string& unit, const std::string& shape,
                           std::function<Inputs<std::u16string>(std::size_t)> make,
                           ContentHook hook) {
  Register(unit + "/" + shape, [make, hook](benchmark::State& state) {
    Inputs<std::u16string> texts = make(Size(state));
    std::size_t items = 0;
    for (auto _ : state) hook(texts.Next(), &items);
    benchmark::DoNotOptimize(items);
    SetContentProcessed(state, texts.Front().size());
  });
}

void RegisterContent(const std::string& unit, const std::string& shape, ContentShape make,
                     ContentHook hook) {
  RegisterContentInputs(
      unit, shape, [make](std::size_t chars) { return CopiesOf(make(chars)); }, hook);
}

void RegisterContent(const std::string& unit, const std::string& shape, RandomShape make,
                     ContentHook hook) {
  RegisterContentInputs(
      unit, shape, [make](std::size_t chars) { return DistinctTexts(make, chars); }, hook);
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

std::u16string VbLongString(std::size_t chars) {
  std::u16string text = u"Sub a\r\n s = \"";
  text.resize(chars, u'x');
  return text;
}

// A tag hook on one tag text shape.
void RegisterTag(const std::string& shape, TextShape make) {
  Register("TTag::SetText/" + shape, [make](benchmark::State& state) {
    Inputs<std::string> texts = CopiesOf(make(Size(state)));
    TTag tag;
    for (auto _ : state) {
      tag.SetText(texts.Next());
      benchmark::DoNotOptimize(tag.Name.data());
    }
  });
  Register("TTag::GetText/" + shape, [make](benchmark::State& state) {
    const std::string text = make(Size(state));
    std::vector<TTag> copies(InputCount(text.size()));
    for (TTag& tag : copies) tag.SetText(text);
    Inputs<TTag> tags(std::move(copies));
    for (auto _ : state) benchmark::DoNotOptimize(tags.Next().GetText());
  });
  Register("MetaAttributeHook/" + shape, [make](benchmark::State& state) {
    Inputs<std::string> texts = CopiesOf(make(Size(state)));
    // The hook reads its tag from the host's buffer and rewrites it when the result fits, so
    // each call starts from a fresh copy.
    std::vector<char> buffer(
        std::max<std::size_t>(texts.Front().size() + 1, KPX_HOST_BUFFER_CAPACITY));
    const char* reply = nullptr;
    for (auto _ : state) {
      const std::string& text = texts.Next();
      std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
      MetaAttributeHook("url", "next.html", buffer.data(), &reply);
      benchmark::DoNotOptimize(buffer.data());
    }
  });
  Register("ScriptTreeHook/tag-" + shape, [make](benchmark::State& state) {
    Inputs<std::string> texts = CopiesOf("SCRIPT language=JavaScript " + make(Size(state)));
    std::size_t items = 0;
    for (auto _ : state) {
      ScriptTreeHook(texts.Next().c_str(), u"function a() {}", &CountTreeItem, &items);
    }
    benchmark::DoNotOptimize(items);
  });
}

void RegisterDoctype(const std::string& shape, TextShape make) {
  Register("DoctypeParseHook/" + shape, [make](benchmark::State& state) {
    Inputs<std::string> texts = CopiesOf(make(Size(state)));
    std::vector<char> fields(KPX_HOST_BUFFER_CAPACITY);
    for (auto _ : state) {
      DoctypeParseHook(texts.Next().c_str(), fields.data(), nullptr);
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
    Inputs<std::string> texts = CopiesOf(make(Size(state)));
    std::vector<char> declaration(KPX_HOST_BUFFER_CAPACITY);
    for (auto _ : state) {
      DoctypeAssembleHook("!DOCTYPE", texts.Next().c_str(), declaration.data());
      benchmark::DoNotOptimize(declaration.data());
    }
  });
}

const int registered = [] {
  RegisterContent("ScanBraceFunctions", "realistic", &GenerateJavaScript, &BraceHook);
  RegisterContent("ScanBraceFunctions", "noise", &GenerateBraceNoise, &BraceHook);
  RegisterContent("ScanBraceFunctions", "openers-without-braces", &KeywordOpenersWithoutBraces,
                  &BraceHook);
  RegisterContent("ScanBraceFunctions", "near-misses", &KeywordNearMisses, &BraceHook);
  RegisterContent("ScanBraceFunctions", "one-long-string", &OneLongString, &BraceHook);
  RegisterContent("ScanBraceFunctions", "deep-nesting", &DeepNesting, &BraceHook);
  RegisterContent("ScanVbProcedures", "realistic", &GenerateVbScript, &VbHook);
  RegisterContent("ScanVbProcedures", "noise", &GenerateVbNoise, &VbHook);
  RegisterContent("ScanVbProcedures", "openers-without-end", &VbOpenersWithoutEnd, &VbHook);
  RegisterContent("ScanVbProcedures", "many-procedures", &VbManyProcedures, &VbHook);
  RegisterContent("ScanVbProcedures", "one-long-string", &VbLongString, &VbHook);
  RegisterContent("ScriptTreeHook", "realistic-js", &GenerateJavaScript, &TreeHookJs);
  RegisterContent("ScriptTreeHook", "realistic-vbs", &GenerateVbScript, &TreeHookVbs);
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
