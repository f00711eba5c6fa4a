// The parts of the brace scan that its forms share (brace_scanner.cpp, brace_table_scan.cpp):
// the state of the main pass, the keyword test and the report of a definition.
#ifndef KPX_TREELINE_BRACE_SCAN_PARTS_H_
#define KPX_TREELINE_BRACE_SCAN_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/host_contract.h"
#include "common/small_buffer.h"
#include "common/unit_vectors.h"

namespace kpx::brace_scan {

// The lexical state of the main pass.
enum class ScanState { Outside, InDoubleQuote, InSingleQuote, InBlockComment, InLineComment };

constexpr std::u16string_view kKeyword = u"function ";

constexpr bool IsAsciiLetter(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// A name begins with an ASCII letter, "_" or "$" and goes on over those and the digits.
constexpr bool IsNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_' || c == u'$'; }
constexpr bool IsNamePart(char16_t c) { return IsNameStart(c) || IsDigit(c); }

// The character after position p: the terminating NUL when p holds the last character.
// REQUIRES: text[p] is not the terminating NUL.
constexpr char16_t Next(const char16_t* text, std::size_t p) { return text[p + 1]; }

// Where the keyword test at an "f" leaves the main pass.
enum class KeywordOutcome {
  kNoKeyword,     // the "f" is an ordinary character
  kNoDefinition,  // the keyword stands there, but no name and parenthesis follow it
  kDefinition,    // a definition with its body brace
  kTextEnds,      // the text ended inside the test: the scan is over
};

// The parts of a definition that the keyword test found.
struct Definition {
  std::size_t name = 0;   // first character of the name
  std::size_t paren = 0;  // the opening parenthesis
  std::size_t brace = 0;  // the first opening brace after it
};

// The keyword test at position p, which holds a lower-case "f" outside strings and comments at
// top level.
KeywordOutcome TestKeyword(const char16_t* text, std::size_t p, Definition& found);

// A label with its NUL; most fit in the scan's own room.
using Label = SmallBuffer<char16_t, 128>;

// Hands one definition to the callback; answers what the callback answered. The label is built
// in `label`, whose storage serves every definition of the scan.
bool Report(const char* language, const char16_t* text, std::size_t start, const Definition& def,
            Label* label, TTreeItemCallback callback, void* user_data);

// One scan: the text, where the callback goes, and the state of the main pass.
struct Scan {
  const char* language;
  const char16_t* text;
  TTreeItemCallback callback;
  void* user_data;
  Label label;

  ScanState state = ScanState::Outside;
  int32_t BraceDepth = 0;
  bool InFunctionBody = false;  // exactly while BraceDepth is above 0
};

// Returned by the steps when the scan is over.
constexpr std::size_t kScanOver = SIZE_MAX;

constexpr unsigned kBlock = vec::kBlockUnits;

// The bits of a block's units from k on; none when k is past the block.
constexpr uint64_t From(unsigned k) { return k >= kBlock ? 0 : ~uint64_t{0} << k; }

// Reads the text from p on by the table form while its stretches are dense in the characters
// that the scan reacts to; answers where the stepping goes on, the state of the main pass in
// `scan`, or kScanOver. `sparse`: the number of events below which a stretch hands back to the
// stepping (0: never). REQUIRES: vec::wide::TableRuns().
std::size_t ReadByTable(Scan& scan, std::size_t p, unsigned sparse);

}  // namespace kpx::brace_scan

#endif  // KPX_TREELINE_BRACE_SCAN_PARTS_H_
