#include "treeline/brace_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/text.h"
#include "common/unit_vectors.h"
#include "treeline/brace_scan_parts.h"

namespace kpx::brace_scan {
namespace {

std::size_t SkipBlanks(const char16_t* text, std::size_t p) {
  while (IsBlank(text[p])) ++p;
  return p;
}

}  // namespace

KeywordOutcome TestKeyword(const char16_t* text, std::size_t p, Definition& found) {
  // The keyword, exactly and with one space; the NUL of a short text differs from it too.
  for (std::size_t k = 0; k < kKeyword.size(); ++k) {
    if (text[p + k] != kKeyword[k]) return KeywordOutcome::kNoKeyword;
  }
  // Any blanks, then the name.
  const std::size_t name = SkipBlanks(text, p + kKeyword.size());
  if (text[name] == 0) return KeywordOutcome::kTextEnds;
  if (!IsNameStart(text[name])) return KeywordOutcome::kNoDefinition;
  std::size_t end = name + 1;
  while (IsNamePart(text[end])) ++end;
  if (text[end] == 0) return KeywordOutcome::kTextEnds;
  // Any blanks, then the parenthesis.
  const std::size_t paren = SkipBlanks(text, end);
  if (text[paren] == 0) return KeywordOutcome::kTextEnds;
  if (text[paren] != u'(') return KeywordOutcome::kNoDefinition;
  // The body is the first opening brace after the parenthesis, whatever stands between.
  std::size_t brace = paren + 1;
  while (text[brace] != u'{') {
    if (text[brace] == 0) return KeywordOutcome::kTextEnds;
    ++brace;
  }
  found = Definition{name, paren, brace};
  return KeywordOutcome::kDefinition;
}

bool Report(const char* language, const char16_t* text, std::size_t start, const Definition& def,
            Label* label, TTreeItemCallback callback, void* user_data) {
  const std::size_t name = def.paren - def.name;  // the name and the blanks after it
  label->resize(kKeyword.size() + name + 3);
  char16_t* out = label->data();
  std::memcpy(out, kKeyword.data(), kKeyword.size() * sizeof(char16_t));
  std::memcpy(out + kKeyword.size(), text + def.name, name * sizeof(char16_t));
  std::memcpy(out + kKeyword.size() + name, u"()", 3 * sizeof(char16_t));
  const TTreeItem item{label->data(), static_cast<int32_t>(start), static_cast<int32_t>(def.paren),
                       language};
  return callback(&item, user_data) != 0;
}

}  // namespace kpx::brace_scan

namespace kpx {
namespace {

using namespace brace_scan;

// The main pass at a lower-case "f" outside strings and comments at top level.
std::size_t AtLowerF(Scan& scan, std::size_t p) {
  Definition def;
  switch (TestKeyword(scan.text, p, def)) {
    case KeywordOutcome::kNoKeyword:
      break;
    case KeywordOutcome::kNoDefinition:
      // Go on right after the keyword, so a string or comment there is seen.
      return p + kKeyword.size();
    case KeywordOutcome::kTextEnds:
      return kScanOver;
    case KeywordOutcome::kDefinition:
      if (!Report(scan.language, scan.text, p, def, &scan.label, scan.callback, scan.user_data)) {
        return kScanOver;
      }
      // Nothing between the keyword and the body brace has been read as code.
      scan.BraceDepth = 1;
      scan.InFunctionBody = true;
      return def.brace + 1;
  }
  return p + 1;
}

// The two sources of a block's masks (bit k for the block's unit k): the build's vector steps, a
// vector of eight units at a time read up to the NUL's vector (unit_vectors.h), or the wide
// block, read whole and compared 64 units at a time (wide_block_*.h). Stops: the units equal to
// one of the characters, and the NULs.
struct NarrowedBlocks {
  using Block = vec::UnitBlock;
  static Block At(const char16_t* text, const char16_t* at) { return vec::BlockAt(text, at); }
  // Kept out of line: inlined, the compiler builds the stops of several states for every
  // block, where only the current state's are needed.
  template <char... kChars>
  [[gnu::noinline]] static uint64_t Stops(const Block& block) {
    return vec::BlockStops(block, [](vec::Bytes b) { return ((b == kChars) | ...); });
  }
};
struct WideBlocks {
  using Block = vec::wide::Block;
  static Block At(const char16_t*, const char16_t* at) { return vec::wide::BlockAt(at); }
  static uint64_t Equal(const Block& block, char c) { return vec::wide::Equal(block, c); }
  template <char... kChars>
  static uint64_t Stops(const Block& block) {
    return (Equal(block, 0) | ... | Equal(block, kChars));
  }
};

// The stops of each state in a block of the text: the characters that the state reacts to, and
// the NULs, since the NUL that ends the text stops every state. Every other character means
// nothing in that state; characters above 127 stop none.
template <typename Blocks>
uint64_t TopLevelStops(const typename Blocks::Block& block) {  // quotes, slashes, an "f"
  return Blocks::template Stops<'"', '\'', '/', 'f'>(block);
}
template <typename Blocks>
uint64_t BodyStops(const typename Blocks::Block& block) {  // quotes, slashes, braces
  return Blocks::template Stops<'"', '\'', '/', '{', '}'>(block);
}
// In a string: the closing quote or apostrophe, a backslash.
template <typename Blocks>
uint64_t DoubleQuoteStops(const typename Blocks::Block& block) {
  return Blocks::template Stops<'"', '\\'>(block);
}
template <typename Blocks>
uint64_t SingleQuoteStops(const typename Blocks::Block& block) {
  return Blocks::template Stops<'\'', '\\'>(block);
}
template <typename Blocks>
uint64_t BlockCommentStops(const typename Blocks::Block& block) {  // an asterisk
  return Blocks::template Stops<'*'>(block);
}
template <typename Blocks>
uint64_t LineCommentStops(const typename Blocks::Block& block) {  // a line end
  return Blocks::template Stops<'\r', '\n'>(block);
}

// The stops of one block for each state, each made when a state first asks for it: a block
// is often left for a string or a comment and entered again.
template <typename Blocks>
class BlockStops {
 public:
  using Block = typename Blocks::Block;
  enum Kind { kTopLevel, kBody, kDoubleQuote, kSingleQuote, kBlockComment, kLineComment };

  explicit BlockStops(const Block& block) : block_(block) {}

  const Block& block() const { return block_; }
  uint64_t Of(Kind kind) {
    const unsigned bit = 1u << kind;
    if ((made_ & bit) == 0) {
      masks_[kind] = Make(kind);
      made_ |= bit;
    }
    return masks_[kind];
  }

 private:
  uint64_t Make(Kind kind) const {
    switch (kind) {
      case kTopLevel:
        return TopLevelStops<Blocks>(block_);
      case kBody:
        return BodyStops<Blocks>(block_);
      case kDoubleQuote:
        return DoubleQuoteStops<Blocks>(block_);
      case kSingleQuote:
        return SingleQuoteStops<Blocks>(block_);
      case kBlockComment:
        return BlockCommentStops<Blocks>(block_);
      case kLineComment:
        return LineCommentStops<Blocks>(block_);
    }
    return ~uint64_t{0};
  }

  const Block& block_;
  unsigned made_ = 0;
  uint64_t masks_[kLineComment + 1] = {};
};

// The position of the lowest stop in `stops`, which is not empty.
template <typename Block>
std::size_t FirstOf(const Block& block, const char16_t* text, uint64_t stops) {
  return static_cast<std::size_t>(block.start + std::countr_zero(stops) - text);
}

// Outside strings and comments, at a quote or a slash: a quote opens its string, a slash before
// an asterisk or a slash its comment; answers the next position to look at.
std::size_t AtQuoteOrSlash(Scan& scan, std::size_t p) {
  switch (scan.text[p]) {
    case u'"':
      scan.state = ScanState::InDoubleQuote;
      return p + 1;
    case u'\'':
      scan.state = ScanState::InSingleQuote;
      return p + 1;
    default:  // a slash
      if (Next(scan.text, p) == u'*') {
        scan.state = ScanState::InBlockComment;
        return p + 2;
      }
      if (Next(scan.text, p) == u'/') {
        scan.state = ScanState::InLineComment;
        return p + 2;
      }
      return p + 1;
  }
}

// One step of the main pass from p on, inside the block: handles the stops of the current state
// up to the first that changes the state, and answers the position after it (past the block
// when nothing in the rest of it changes the state), or kScanOver.
template <typename Blocks>
std::size_t Step(Scan& scan, BlockStops<Blocks>& block_stops, std::size_t p) {
  using Stops = BlockStops<Blocks>;
  const typename Blocks::Block& block = block_stops.block();
  const char16_t* const text = scan.text;
  const std::size_t block_end = static_cast<std::size_t>(block.start + kBlock - text);
  const auto block_start = static_cast<std::size_t>(block.start - text);
  const auto from = [&](std::size_t q) {
    return From(static_cast<unsigned>(std::min<std::size_t>(q - block_start, kBlock)));
  };
  switch (scan.state) {
    case ScanState::Outside:
      if (scan.InFunctionBody) {  // braces count inside a reported body
        for (uint64_t stops = block_stops.Of(Stops::kBody) & from(p); stops != 0;
             stops &= stops - 1) {
          const std::size_t at = FirstOf(block, text, stops);
          const char16_t c = text[at];
          if (c == u'{') {
            ++scan.BraceDepth;
          } else if (c == u'}') {
            if (--scan.BraceDepth == 0) {
              scan.InFunctionBody = false;
              return at + 1;
            }
          } else if (c == 0) {
            return kScanOver;
          } else {
            const std::size_t next = AtQuoteOrSlash(scan, at);
            if (scan.state != ScanState::Outside) return next;
          }
        }
        return block_end;
      }
      // At top level a lower-case "f" may begin a definition.
      for (uint64_t stops = block_stops.Of(Stops::kTopLevel) & from(p); stops != 0;
           stops &= stops - 1) {
        const std::size_t at = FirstOf(block, text, stops);
        const char16_t c = text[at];
        if (c == 0) return kScanOver;
        if (c == u'f') {
          const std::size_t next = AtLowerF(scan, at);
          if (next != at + 1) return next;
        } else {
          const std::size_t next = AtQuoteOrSlash(scan, at);
          if (scan.state != ScanState::Outside) return next;
        }
      }
      return block_end;
    case ScanState::InDoubleQuote:
    case ScanState::InSingleQuote: {
      // A backslash steps over the next character, unless the text ends there.
      uint64_t stops =
          block_stops.Of(scan.state == ScanState::InDoubleQuote ? Stops::kDoubleQuote
                                                                : Stops::kSingleQuote) &
          from(p);
      for (; stops != 0; stops &= from(p)) {
        const std::size_t at = FirstOf(block, text, stops);
        if (text[at] == 0) return kScanOver;
        if (text[at] != u'\\') {
          scan.state = ScanState::Outside;
          return at + 1;
        }
        p = Next(text, at) != 0 ? at + 2 : at + 1;
      }
      return std::max(p, block_end);
    }
    case ScanState::InBlockComment:  // the end of a block comment
      for (uint64_t stops = block_stops.Of(Stops::kBlockComment) & from(p); stops != 0;
           stops &= stops - 1) {
        const std::size_t at = FirstOf(block, text, stops);
        if (text[at] == 0) return kScanOver;
        if (Next(text, at) == u'/') {
          scan.state = ScanState::Outside;
          return at + 2;
        }
      }
      return block_end;
    case ScanState::InLineComment: {  // a line comment runs to the next line end, CR or LF
      const uint64_t stops = block_stops.Of(Stops::kLineComment) & from(p);
      if (stops == 0) return block_end;
      const std::size_t at = FirstOf(block, text, stops);
      if (text[at] == 0) return kScanOver;
      scan.state = ScanState::Outside;
      return at + 1;
    }
  }
  return kScanOver;
}

// The stepping forms: the main pass reads the text a block at a time and steps from stop to stop
// inside it; p is the next position to look at. A step past the block goes on in the block that
// holds p.
template <typename Blocks>
void ScanByStepping(Scan& scan) {
  const char16_t* const content = scan.text;
  std::size_t p = 0;
  for (;;) {
    const typename Blocks::Block block = Blocks::At(content, content + p);
    const std::size_t block_end = static_cast<std::size_t>(block.start + kBlock - content);
    BlockStops<Blocks> stops(block);
    while (p < block_end) {
      p = Step(scan, stops, p);
      if (p == kScanOver) return;
    }
  }
}

// When the wide stepping goes over to the table form: after blocks with this many steps on
// average, times four. Below it, and in stretches with fewer events than kSparseEvents, stepping
// reads faster: it costs little for a block with few stops, where the table form classifies every
// unit; where stops are many, stepping loses most of its time at branches that the table form
// does not take.
constexpr unsigned kDenseSteps = 20;
constexpr unsigned kSparseEvents = 8;

// The wide stepping, handing dense text to the table form.
void ScanByWideStepsAndTable(Scan& scan) {
  const char16_t* const content = scan.text;
  std::size_t p = 0;
  unsigned density = 0;  // the steps of the recent blocks, each block's counting a quarter less
  for (;;) {
    if (density >= kDenseSteps) {
      p = ReadByTable(scan, p, kSparseEvents);
      if (p == kScanOver) return;
      density = 0;
    }
    const WideBlocks::Block block = WideBlocks::At(content, content + p);
    const std::size_t block_end = static_cast<std::size_t>(block.start + kBlock - content);
    BlockStops<WideBlocks> stops(block);
    unsigned steps = 0;
    while (p < block_end) {
      p = Step(scan, stops, p);
      ++steps;
      if (p == kScanOver) return;
    }
    density = density - density / 4 + steps;
  }
}

// Each form in a function of its own: the stepping scan's loop is laid out and scheduled as
// when it was the only form, which it is on most processors.
[[gnu::noinline]] void ScanByNarrowStepping(Scan& scan) { ScanByStepping<NarrowedBlocks>(scan); }
void ScanByWideStepping(Scan& scan) {
  vec::wide::Run([&scan] { ScanByStepping<WideBlocks>(scan); });
}
void ScanByWideMixed(Scan& scan) {
  vec::wide::Run([&scan] { ScanByWideStepsAndTable(scan); });
}
void ScanByWideTable(Scan& scan) { ReadByTable(scan, 0, 0); }

// The form that ScanBraceFunctions takes: a wide one where the processor runs it.
BraceScanForm FastestForm() {
  static const BraceScanForm form = vec::wide::TableRuns() ? BraceScanForm::kWideMixed
                                    : vec::wide::Runs()    ? BraceScanForm::kWideStepping
                                                           : BraceScanForm::kStepping;
  return form;
}

}  // namespace

bool BraceScanFormRuns(BraceScanForm form) {
  switch (form) {
    case BraceScanForm::kStepping:
      return true;
    case BraceScanForm::kWideStepping:
      return vec::wide::Runs();
    case BraceScanForm::kWideTable:
    case BraceScanForm::kWideMixed:
      return vec::wide::TableRuns();
  }
  return false;
}

void ScanBraceFunctionsAs(BraceScanForm form, const char* language, const char16_t* content,
                          TTreeItemCallback callback, void* user_data) {
  if (content == nullptr) return;
  Scan scan{language == nullptr ? "" : language, content, callback, user_data, {}};
  switch (form) {
    case BraceScanForm::kStepping:
      ScanByNarrowStepping(scan);
      break;
    case BraceScanForm::kWideStepping:
      ScanByWideStepping(scan);
      break;
    case BraceScanForm::kWideTable:
      ScanByWideTable(scan);
      break;
    case BraceScanForm::kWideMixed:
      ScanByWideMixed(scan);
      break;
  }
}

void ScanBraceFunctions(const char* language, const char16_t* content, TTreeItemCallback callback,
                        void* user_data) {
  ScanBraceFunctionsAs(FastestForm(), language, content, callback, user_data);
}

void ScanPhpFunctions(const char* language, const char16_t* content, TTreeItemCallback callback,
                      void* user_data) {
  ScanBraceFunctions(language, content, callback, user_data);
}

}  // namespace kpx
