// The brace scan's table form. The text is read a stretch of four 64-unit blocks at a time, in
// two passes over each stretch:
//  - Every unit that some state of the main pass reacts to is classified at once, whatever the
//    state: quotes (escaped or not, from the runs of backslashes before them), the pairs "/*",
//    "//" and "*/" (by the units after them), braces, the first line end after each "//", the
//    "f" of each "func" that may begin a definition, and the NUL. The classes of the stretch's
//    events are packed in text order.
//  - The events go through a table of states, one look-up each and no branch: the state after
//    an event, the change of the brace depth, and whether a definition is taken.
// A definition is taken on speculation where its "f" stands at top level outside strings and
// comments: the table goes on to its body's brace. The keyword test settles each taken one in
// text order; where it finds no definition, the events after it are read again from top level.
//
// Classes and states cover the main pass's rules exactly, so that this form reports what the
// stepping forms report (the differential tests hold it to the reference scanner).
#include <bit>
#include <cstddef>
#include <cstdint>

#include "treeline/brace_scan_parts.h"

namespace kpx::brace_scan {
namespace {

namespace wide = vec::wide;

// The classes of the units; every unit that no state reacts to is kNone.
enum Class : uint8_t {
  kNone,
  kQuote,
  kEscapedQuote,  // after an odd run of backslashes (the class of its quote plus one)
  kApostrophe,
  kEscapedApostrophe,
  kBlockOpen,       // "/" before "*"
  kBlockOpenStar,   // "/" before "*/": the "*" is an event too (a closer)
  kLineOpen,        // "/" before "/"
  kBlockShut,       // "*" before "/"
  kBlockShutSlash,  // "*" before "/" that is an event too (an opener)
  kOpenBrace,
  kCloseBrace,
  kDefinition,  // the "f" of a "func" that may begin a definition
  kNul,
  kLineEnd,  // the first CR or LF after a "//"
  kClasses,
};

// The states at top level; those of a function body are kBody further on. kSkipStar and
// kSkipSlash step over the second unit of a pair that is an event itself; kToBrace waits for a
// taken definition's body brace; kDone is the end of the scan.
enum State : uint8_t {
  kOut,
  kInQuote,
  kInApostrophe,
  kInBlockComment,
  kSkipStar,
  kSkipSlash,
  kInLineComment,
  kToBrace,          // in a body only
  kDone = kToBrace,  // at top level only
};
constexpr int kBody = 8;
constexpr int kStates = 2 * kBody;
static_assert(kClasses <= 16);

// The brace depth at top level: braces do not move it there, so it never reaches 0; the body's
// brace brings it to 1.
constexpr int32_t kTopDepth = 1 << 28;

// One entry of the table: the next state, the change of the depth, whether a definition is
// taken.
struct Transition {
  int next;
  int32_t delta = 0;
  bool takes_definition = false;
};

constexpr Transition FromOutside(int from, int c) {
  const bool body = from >= kBody;
  const int level = body ? kBody : 0;
  switch (c) {
    case kQuote:
    case kEscapedQuote:
      return {level + kInQuote};
    case kApostrophe:
    case kEscapedApostrophe:
      return {level + kInApostrophe};
    case kBlockOpen:
      return {level + kInBlockComment};
    case kBlockOpenStar:
      return {level + kSkipStar};
    case kLineOpen:
      return {level + kInLineComment};
    case kOpenBrace:
      return {from, body ? 1 : 0};
    case kCloseBrace:
      return {from, body ? -1 : 0};
    case kDefinition:
      return body ? Transition{from} : Transition{kBody + kToBrace, 0, true};
    default:
      return {from};
  }
}

constexpr Transition Of(int from, int c) {
  const bool body = from >= kBody;
  const int level = body ? kBody : 0;
  const int state = from % kBody;
  if (!body && state == kDone) return {kDone};
  if (c == kNul) return {kDone};
  switch (state) {
    case kOut:
      return FromOutside(from, c);
    case kInQuote:
      return {c == kQuote ? level + kOut : from};
    case kInApostrophe:
      return {c == kApostrophe ? level + kOut : from};
    case kInBlockComment:
      return {c == kBlockShut ? level + kOut : c == kBlockShutSlash ? level + kSkipSlash : from};
    case kSkipStar:  // the "*" of "/*/"
      return {level + kInBlockComment};
    case kSkipSlash:  // the "/" of "*/"
      return {level + kOut};
    case kInLineComment:
      return {c == kLineEnd ? level + kOut : from};
    default:  // kToBrace
      return c == kOpenBrace ? Transition{kBody + kOut, 1 - kTopDepth} : Transition{from};
  }
}

// The table, indexed by 16 times the state plus the class.
struct Table {
  uint8_t next[kStates * 16];  // 16 times the next state
  uint8_t takes_definition[kStates * 16];
  int32_t delta[kStates * 16];
};
constexpr Table MakeTable() {
  Table table{};
  for (int state = 0; state < kStates; ++state) {
    for (int c = 0; c < kClasses; ++c) {
      const Transition t = Of(state, c);
      table.next[state * 16 + c] = static_cast<uint8_t>(t.next * 16);
      table.takes_definition[state * 16 + c] = t.takes_definition ? 1 : 0;
      table.delta[state * 16 + c] = t.delta;
    }
  }
  return table;
}
alignas(64) constexpr Table kTable = MakeTable();

// The classes that a unit has on its own.
constexpr wide::ByteTable MakeUnitClasses() {
  wide::ByteTable t{};
  t.at[0] = kNul;
  t.at[uint8_t{'"'}] = kQuote;
  t.at[uint8_t{'\''}] = kApostrophe;
  t.at[uint8_t{'{'}] = kOpenBrace;
  t.at[uint8_t{'}'}] = kCloseBrace;
  return t;
}
constexpr wide::ByteTable kUnitClasses = MakeUnitClasses();

// The classes of a "/", "*" or "f" by the units after it: the kind of the unit (16, 32, 48), of
// the next (4, 8, 12) and of the one after that (1, 2) add up to an index of kPairClasses.
constexpr wide::ByteTable MakeKinds(char c1, uint8_t k1, char c2, uint8_t k2, char c3, uint8_t k3) {
  wide::ByteTable t{};
  t.at[static_cast<uint8_t>(c1)] = k1;
  t.at[static_cast<uint8_t>(c2)] = k2;
  t.at[static_cast<uint8_t>(c3)] = k3;
  return t;
}
constexpr wide::ByteTable kUnitKinds = MakeKinds('/', 16, '*', 32, 'f', 48);
constexpr wide::ByteTable kNextKinds = MakeKinds('*', 4, '/', 8, 'u', 12);
constexpr wide::ByteTable kAfterKinds = MakeKinds('*', 1, '/', 2, '\0', 0);
constexpr wide::IndexTable MakePairClasses() {
  wide::IndexTable t{};
  for (int after = 0; after < 4; ++after) {
    t.at[16 + 4 + after] = after == 2 ? kBlockOpenStar : kBlockOpen;   // "/*", "/*/"
    t.at[16 + 8 + after] = kLineOpen;                                  // "//"
    t.at[32 + 8 + after] = after != 0 ? kBlockShutSlash : kBlockShut;  // "*/", "*//", "*/*"
    t.at[48 + 12 + after] = kDefinition;                               // "fu"
  }
  return t;
}
constexpr wide::IndexTable kPairClasses = MakePairClasses();

constexpr unsigned kStretchBlocks = 4;
constexpr unsigned kStretchUnits = kStretchBlocks * kBlock;

// What the classes carry from block to block: whether unit 0 is escaped (follows an odd run of
// backslashes), whether a "//" before the block still waits for its line end.
struct Carries {
  uint64_t escape = 0;
  uint64_t line = 0;
};

// The units after an odd run of backslashes, from the carry of the block before.
inline uint64_t EscapedUnits(uint64_t backslashes, uint64_t& carry) {
  constexpr uint64_t kEvenBits = 0x5555555555555555ull;
  const uint64_t escapes = backslashes & ~carry;
  const uint64_t follows_escape = (escapes << 1) | carry;
  const uint64_t odd_starts = escapes & ~kEvenBits & ~follows_escape;
  uint64_t even_sequences;
  carry = __builtin_add_overflow(odd_starts, escapes, &even_sequences) ? 1 : 0;
  return (kEvenBits ^ (even_sequences << 1)) & follows_escape;
}

// The first line end after each "//": a carry from each runs over the units that are no line
// end up to the first that is.
inline uint64_t LineCommentEnds(uint64_t line_opens, uint64_t line_ends, uint64_t& carry) {
  uint64_t sum;
  const bool over = __builtin_add_overflow(line_opens, ~line_ends, &sum);
  uint64_t with_carry;
  const bool over_carry = __builtin_add_overflow(sum, carry, &with_carry);
  carry = (over || over_carry) ? 1 : 0;
  return with_carry & line_ends;
}

// Classifies one block's units in `range` (`next`: the next block's bytes, zero where this
// block holds the NUL); writes the classes of its events to `classes` (64 bytes are written)
// and answers the events' mask.
KPX_TABLE_FORM inline uint64_t Classify(const wide::Bytes& bytes, const wide::Bytes& next,
                                        uint64_t range, Carries& carries, uint8_t* classes) {
  const uint64_t keep = range;
  wide::Bytes units = wide::Lookup(kUnitClasses, bytes, keep);
  const wide::Bytes next1 = wide::Ahead<1>(bytes, next);
  const wide::Bytes next2 = wide::Ahead<2>(bytes, next);
  const uint64_t quotes = wide::Equal(bytes, '"') | wide::Equal(bytes, '\'');
  const uint64_t escaped = EscapedUnits(wide::Equal(bytes, '\\') & range, carries.escape);
  units = wide::AddOne(units, quotes & escaped & range);
  const wide::Bytes pairs =
      wide::Lookup(kPairClasses, wide::Or(wide::Lookup(kUnitKinds, bytes, keep),
                                          wide::Lookup(kNextKinds, next1, ~uint64_t{0}),
                                          wide::Lookup(kAfterKinds, next2, ~uint64_t{0})));
  const uint64_t line_opens = wide::Equal(pairs, kLineOpen);
  uint64_t line_shuts = 0;
  if ((line_opens | carries.line) != 0) {
    line_shuts = LineCommentEnds(line_opens, wide::Equal(bytes, '\r') | wide::Equal(bytes, '\n'),
                                 carries.line);
  }
  // "func", not "function (", may begin a definition.
  const uint64_t fus = wide::Equal(pairs, kDefinition);
  const uint64_t definitions = fus & wide::Equal(next2, 'n') &
                               wide::Equal(wide::Ahead<3>(bytes, next), 'c') &
                               ~wide::Equal(wide::Ahead<9>(bytes, next), '(');
  wide::Bytes all = wide::Or(units, wide::Put(pairs, fus & ~definitions, kNone), wide::Bytes{});
  all = wide::Put(all, line_shuts, kLineEnd);
  const uint64_t events = wide::NonZero(all, keep);
  wide::CompressTo(all, events, classes);
  return events;
}

// The events of one stretch: their classes in text order, each block's events' mask and the
// number of events before each block.
struct Events {
  uint8_t classes[kStretchUnits + kBlock];
  uint64_t masks[kStretchBlocks];
  unsigned before[kStretchBlocks + 1];
  unsigned blocks;  // the blocks classified: fewer where the NUL ends the text

  unsigned count() const { return before[blocks]; }
  // The position in the stretch of event i.
  unsigned PositionOf(unsigned i) const {
    unsigned block = 0;
    while (before[block + 1] <= i) ++block;
    uint64_t mask = masks[block];
    for (unsigned k = before[block]; k < i; ++k) mask &= mask - 1;
    return block * kBlock + static_cast<unsigned>(std::countr_zero(mask));
  }
};

// Classifies the stretch that begins at `start` from the units in `range` of its first block on.
KPX_TABLE_FORM inline void ClassifyStretch(const char16_t* start, uint64_t range, Carries& carries,
                                           Events& events) {
  unsigned n = 0;
  // Units above 127 read as 127, which no class has, so that the tables need no mask for them.
  wide::Bytes bytes = wide::Below128(wide::BytesOf(wide::BlockAt(start)));
  for (unsigned b = 0;; ++b) {
    const uint64_t nuls = wide::Equal(bytes, '\0') & range;
    if (nuls != 0) range &= nuls ^ (nuls - 1);  // the units up to the NUL
    const bool last = nuls != 0 || b + 1 == kStretchBlocks;
    // The next block is read where the text goes on into it.
    const wide::Bytes next =
        nuls != 0 ? wide::Bytes{}
                  : wide::Below128(wide::BytesOf(wide::BlockAt(start + (b + 1) * kBlock)));
    const uint64_t mask = Classify(bytes, next, range, carries, events.classes + n);
    events.masks[b] = mask;
    events.before[b] = n;
    n += static_cast<unsigned>(std::popcount(mask));
    if (last) {
      events.blocks = b + 1;
      events.before[b + 1] = n;
      return;
    }
    bytes = next;
    range = ~uint64_t{0};
  }
}

// The state and depth of the table, and the events that take a definition.
struct TableState {
  unsigned state;  // 16 times the state
  int32_t depth;
};

// Reads events `from` to `to` through the table; writes the indexes of the events that take a
// definition to `taken` and answers their number.
inline unsigned RunEvents(const uint8_t* classes, unsigned from, unsigned to, TableState& table,
                          unsigned* taken) {
  unsigned state = table.state;
  int32_t depth = table.depth;
  unsigned count = 0;
  for (unsigned i = from; i < to; ++i) {
    const unsigned at = state + classes[i];
    const unsigned next = kTable.next[at];
    depth += kTable.delta[at];
    // A body that ends goes back to top level.
    const bool ends = depth == 0;
    state = ends ? (next & (kBody * 16 - 1)) : next;
    depth = ends ? kTopDepth : depth;
    taken[count] = i;
    count += kTable.takes_definition[at];
  }
  table = {state, depth};
  return count;
}

// The table's states that the main pass's states match: each of the main pass's, at top level
// or in a body.
struct StateMatch {
  ScanState scan;
  State table;
};
constexpr StateMatch kStateMatches[] = {
    {ScanState::Outside, kOut},
    {ScanState::InDoubleQuote, kInQuote},
    {ScanState::InSingleQuote, kInApostrophe},
    {ScanState::InBlockComment, kInBlockComment},
    {ScanState::InLineComment, kInLineComment},
};

// The table's state for the main pass's.
TableState TableStateOf(const Scan& scan, Carries& carries) {
  int state = kOut;
  for (const StateMatch& match : kStateMatches) {
    if (match.scan == scan.state) state = match.table;
  }
  // A line comment's line end is an event.
  if (scan.state == ScanState::InLineComment) carries.line = 1;
  const int level = scan.InFunctionBody ? kBody : 0;
  return {static_cast<unsigned>((level + state) * 16),
          scan.InFunctionBody ? scan.BraceDepth : kTopDepth};
}

// The main pass's state for the table's at position p, the start of a stretch; answers where the
// stepping goes on, or kScanOver where the state has no match there (inside a pair, before a
// body's brace).
std::size_t HandBack(const TableState& table, const Carries& carries, const char16_t* text,
                     std::size_t p, Scan& scan) {
  const auto state = static_cast<int>((table.state / 16) % kBody);
  const StateMatch* match = nullptr;
  for (const StateMatch& m : kStateMatches) {
    if (m.table == state) match = &m;
  }
  if (match == nullptr) return kScanOver;
  scan.state = match->scan;
  const bool body = table.state >= kBody * 16;
  // In a string, a backslash before the stretch steps over its first unit (not over the NUL).
  if ((scan.state == ScanState::InDoubleQuote || scan.state == ScanState::InSingleQuote) &&
      carries.escape != 0 && text[p] != 0) {
    ++p;
  }
  scan.InFunctionBody = body;
  scan.BraceDepth = body ? table.depth : 0;
  return p;
}

// The definitions that the events `taken` took, settled in text order: reported, or where the
// keyword test finds none, the events after it read again from top level. Answers false when the
// scan is over.
bool SettleDefinitions(Scan& scan, std::size_t stretch, const Events& events, TableState& table,
                       unsigned* taken, unsigned count) {
  for (unsigned t = 0; t < count; ++t) {
    const unsigned i = taken[t];
    const std::size_t at = stretch + events.PositionOf(i);
    Definition def;
    switch (TestKeyword(scan.text, at, def)) {
      case KeywordOutcome::kDefinition:
        if (!Report(scan.language, scan.text, at, def, &scan.label, scan.callback,
                    scan.user_data)) {
          return false;
        }
        break;
      case KeywordOutcome::kTextEnds:
        return false;
      case KeywordOutcome::kNoKeyword:
      case KeywordOutcome::kNoDefinition:
        table = {kOut * 16, kTopDepth};
        count = RunEvents(events.classes, i + 1, events.count(), table, taken);
        t = ~0u;  // the new list, from its first
        break;
    }
  }
  return true;
}

KPX_TABLE_FORM std::size_t ReadStretches(Scan& scan, std::size_t p, unsigned sparse) {
  const char16_t* const text = scan.text;
  Carries carries;
  TableState table = TableStateOf(scan, carries);
  const auto* start =
      reinterpret_cast<const char16_t*>(reinterpret_cast<uintptr_t>(text + p) & ~uintptr_t{127});
  uint64_t range = From(static_cast<unsigned>(text + p - start));
  Events events;
  unsigned taken[kStretchUnits + 1];
  for (;; start += kStretchUnits, range = ~uint64_t{0}) {
    // May wrap below 0 for a text that begins inside its first block; positions add up right.
    const auto stretch = static_cast<std::size_t>(start - text);
    ClassifyStretch(start, range, carries, events);
    const unsigned count = RunEvents(events.classes, 0, events.count(), table, taken);
    if (count != 0 && !SettleDefinitions(scan, stretch, events, table, taken, count)) {
      return kScanOver;
    }
    if (table.state == kDone * 16) return kScanOver;
    if (events.count() < sparse) {
      const std::size_t next = HandBack(table, carries, text, stretch + kStretchUnits, scan);
      if (next != kScanOver) return next;
    }
  }
}

}  // namespace

std::size_t ReadByTable(Scan& scan, std::size_t p, unsigned sparse) {
  std::size_t next = kScanOver;
  wide::RunTable([&] { next = ReadStretches(scan, p, sparse); });
  return next;
}

}  // namespace kpx::brace_scan
