// Inputs for the benchmarks and the differential tests: realistic script text, tags and
// declarations of any size, and the adversarial shapes that would expose a hook whose cost
// grows faster than its input.
//
// Every generator is deterministic: the same size and seed give the same text on every
// platform, so a benchmark figure or a failing differential case can be reproduced. Sizes are in
// characters (16-bit units for content, bytes for 8-bit texts); a generator cuts its text to the
// exact size, which may leave a construct unfinished, as a document being typed does.
#ifndef KPX_BENCH_INPUTS_H_
#define KPX_BENCH_INPUTS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kpx::bench {

// A small deterministic generator (splitmix64), the same on every platform and library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // A number from 0 to bound - 1. REQUIRES: bound > 0.
  uint32_t Below(uint32_t bound);
  // True with the probability percent / 100.
  bool Chance(uint32_t percent) { return Below(100) < percent; }

 private:
  uint64_t state_;
};

// JavaScript as libraries are written: functions with bodies and nested functions, function
// expressions, object literals, strings with escapes, line and block comments, the odd non-ASCII
// character in strings and comments. Line ends are CR LF or LF.
std::u16string GenerateJavaScript(std::size_t chars, uint64_t seed = 1);

// VBScript as pages embed it: Subs and Functions with bodies, calls, assignments, strings with
// doubled quotes, apostrophe comments, mixed letter case of the keywords.
std::u16string GenerateVbScript(std::size_t chars, uint64_t seed = 1);

// Whole files for the whole-process comparison, line ends as written (see WithLineEnds).
// A classic ASP page: the language directive, markup with "<%= %>" expressions, "<% %>" blocks
// and server-side SCRIPT elements of VBScript procedures.
std::u16string GenerateAspPage(std::size_t chars, uint64_t seed = 1);
// An HTML page with many inline SCRIPT elements of JavaScript between markup: attributes, event
// handlers, character references, comments, a STYLE element.
std::u16string GenerateHtmlPage(std::size_t chars, uint64_t seed = 1);
// A PHP file: one "<?php" block of functions and classes with strings and comments.
std::u16string GeneratePhpScript(std::size_t chars, uint64_t seed = 1);
// The text with every CR LF, lone CR and lone LF replaced by `line_end`.
std::u16string WithLineEnds(std::u16string_view text, std::u16string_view line_end);

// Short texts dense in the characters and words the scanners react to (quotes, backslashes,
// comment openers, braces, keywords with their near misses, blanks, non-ASCII characters), for
// differential testing: every branch of a scanner is taken often.
std::u16string GenerateBraceNoise(std::size_t chars, uint64_t seed);
std::u16string GenerateVbNoise(std::size_t chars, uint64_t seed);

// Adversarial script shapes.
// "function a(" again and again with no opening brace anywhere.
std::u16string KeywordOpenersWithoutBraces(std::size_t chars);
// "function " followed by near misses: no name, a name without a parenthesis.
std::u16string KeywordNearMisses(std::size_t chars);
// One function whose body is one string that never closes, full of escaped quotes.
std::u16string OneLongString(std::size_t chars);
// One function whose body nests blocks as deep as the size allows.
std::u16string DeepNesting(std::size_t chars);
// VBScript: "Sub " headers that are never closed, one after another.
std::u16string VbOpenersWithoutEnd(std::size_t chars);
// VBScript: short procedures, one after another, each reported.
std::u16string VbManyProcedures(std::size_t chars);

// TITLE content: ordinary text with a "<" or ">" now and then.
std::u16string TitleText(std::size_t chars);
// TITLE content made only of "<" and ">", one report per character.
std::u16string TitleAllBrackets(std::size_t chars);

// Tag texts (8-bit, tag name first, no angle brackets).
// A META refresh tag as pages write it.
std::string MetaRefreshTag();
// A SCRIPT start tag with four attributes.
std::string ScriptStartTag();
// A tag with distinct, ordinary attributes.
std::string TagDistinctAttributes(std::size_t bytes);
// A tag whose attributes repeat a few names in changing letter case, with values.
std::string TagRepeatedNames(std::size_t bytes);
// A tag whose attributes are set and then removed by empty values, one name after another, with
// valueless repeats of one name in between.
std::string TagRemovedByEmptyValues(std::size_t bytes);
// A tag whose attribute names hold the control bytes 1 and 2, which are name characters.
std::string TagControlByteNames(std::size_t bytes);

// DOCTYPE declarations and field texts.
// A declaration with a public identifier and a system identifier as long as the size allows.
std::string DoctypeLongLiterals(std::size_t bytes);
// A declaration whose words and literals are separated by long runs of blanks.
std::string DoctypeManyBlanks(std::size_t bytes);
// A field text whose four fields stand after many lines of other names.
std::string FieldTextManyLines(std::size_t bytes);

// The text of the JavaScript library file that Debian's libjs-jquery installs, widened byte for
// byte, or nothing when the package is not installed.
std::optional<std::u16string> LibraryScript();
// Where LibraryScript reads from.
inline constexpr const char* kLibraryScriptPath = "/usr/share/javascript/jquery/jquery.js";

// The 8-bit text widened unit for unit (a Latin-1 view), and the reverse for texts of ASCII.
std::u16string Widen(std::string_view text);
std::string Narrow(std::u16string_view text);

}  // namespace kpx::bench

#endif  // KPX_BENCH_INPUTS_H_
