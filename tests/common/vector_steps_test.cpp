// The plain form of the scans' two processor-specific vector steps against SSE2's, on every
// 16-bit value in every lane and on random vectors: a processor without SSE2 scans exactly as
// x86 does. The same for the wide block of the scans' wide form, where the processor runs it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>

#include "common/vector_steps_plain.h"
#include "common/vector_steps_sse2.h"

namespace kpx::vec {
namespace {

bool SameBytes(Bytes a, Bytes b) { return std::memcmp(&a, &b, sizeof(Bytes)) == 0; }

TEST(VectorSteps, PlainNarrowIsSse2sForEveryUnit) {
  for (uint32_t value = 0; value <= 0xFFFF; ++value) {
    Units first = {}, second = {};
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      // The value in one lane of each vector, its neighbours in the others.
      first[lane] = static_cast<uint16_t>(value);
      second[kLanes - 1 - lane] = static_cast<uint16_t>(value + lane);
    }
    ASSERT_TRUE(SameBytes(plain::Narrow(first, second), sse2::Narrow(first, second))) << value;
  }
}

TEST(VectorSteps, PlainStepsAreSse2sOnRandomVectors) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 100000; ++round) {
    Units first, second;
    ByteMarks marks;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      first[lane] = static_cast<uint16_t>(random());
      second[lane] = static_cast<uint16_t>(random() % 300);
    }
    for (std::size_t k = 0; k < sizeof(ByteMarks); ++k) {
      // Marks are 0 or all ones; any byte shows that only the high bit counts.
      marks[k] = static_cast<signed char>(round % 2 ? (random() % 2 ? -1 : 0) : random());
    }
    ASSERT_TRUE(SameBytes(plain::Narrow(first, second), sse2::Narrow(first, second))) << round;
    ASSERT_EQ(plain::ByteMask(marks), sse2::ByteMask(marks)) << round;
  }
}

// 64 units and the NUL after them, in a block of their own as a wide block is read.
struct alignas(128) WideText {
  char16_t units[128] = {};
};

// The units a scan looks at: from `first` on, before the first NUL from there.
uint64_t Looked(const WideText& text, std::size_t first) {
  uint64_t looked = 0;
  for (std::size_t k = first; k < 64 && text.units[k] != 0; ++k) looked |= uint64_t{1} << k;
  return looked;
}

void ExpectSameWideMasks(const WideText& text, std::size_t first, char c) {
  const uint64_t looked = Looked(text, first);
  const sse2::wide::Block wide = sse2::wide::BlockAt(text.units + first);
  const plain::wide::Block narrow = plain::wide::BlockAt(text.units + first);
  ASSERT_EQ(wide.start, narrow.start);
  // The NUL that ends the text is among the units looked at, as every stop of the scans.
  const uint64_t with_nul = looked | (looked + (uint64_t{1} << first));
  ASSERT_EQ(sse2::wide::Equal(wide, c) & with_nul, plain::wide::Equal(narrow, c) & with_nul)
      << static_cast<int>(c) << " from " << first;
}

// Every unit in some lane of a block: a unit beyond ASCII whose low byte is an ASCII character
// is no such character.
TEST(VectorSteps, PlainWideBlockIsX86sForEveryUnit) {
  if (!sse2::wide::Runs()) GTEST_SKIP() << "the processor has no wide block";
  for (uint32_t value = 1; value <= 0xFFFF; ++value) {
    WideText text;
    for (std::size_t k = 0; k < 64; ++k) text.units[k] = static_cast<char16_t>(0x41 + k);
    text.units[value % 64] = static_cast<char16_t>(value);
    for (const char c : {static_cast<char>(value & 0x7F), '\0', '"'}) {
      ExpectSameWideMasks(text, 0, c);
    }
  }
}

// Random blocks with NULs and characters beyond ASCII, from every start, for every character.
TEST(VectorSteps, PlainWideBlockIsX86sOnRandomBlocks) {
  if (!sse2::wide::Runs()) GTEST_SKIP() << "the processor has no wide block";
  std::mt19937_64 random(11);
  for (int round = 0; round < 300; ++round) {
    WideText text;
    for (std::size_t k = 0; k < 64; ++k) {
      const uint64_t r = random();
      text.units[k] = static_cast<char16_t>(r % 8 == 0 ? r >> 8 : r % 8 == 1 ? 0 : 1 + r % 127);
    }
    const std::size_t first = static_cast<std::size_t>(random() % 64);
    for (int c = 0; c < 128; ++c) ExpectSameWideMasks(text, first, static_cast<char>(c));
  }
}

// The table form's byte steps, each on the same random bytes and masks: the x86 steps (run as
// the form runs them) and the plain ones.
struct TableSteps {
  uint8_t lookup[64], indexed[64], ahead1[64], ahead2[64], ahead3[64], ahead9[64], ored[64],
      put[64], added[64], below128[64], compressed[64];
  uint64_t equal, non_zero;
};

struct TableInput {
  uint8_t bytes[64], next[64], other[64];
  uint64_t where;
  char c;
};

// Runs each step of a form's namespace on `in` into `out`; a function for each form, compiled for
// the form's instructions.
#define KPX_RUN_TABLE_STEPS(Name, ns, attribute)                                           \
  attribute void Name(const TableInput& in, TableSteps& out) {                             \
    ns::Bytes bytes, next, other;                                                          \
    std::memcpy(&bytes, in.bytes, 64);                                                     \
    std::memcpy(&next, in.next, 64);                                                       \
    std::memcpy(&other, in.other, 64);                                                     \
    ns::ByteTable table;                                                                   \
    ns::IndexTable index_table;                                                            \
    for (int k = 0; k < 128; ++k) table.at[k] = static_cast<uint8_t>(k * 7 + 3);           \
    for (int k = 0; k < 64; ++k) index_table.at[k] = static_cast<uint8_t>(200 - k);        \
    const ns::Bytes results[] = {                                                          \
        ns::Lookup(table, bytes, in.where), ns::Lookup(index_table, bytes),                \
        ns::Ahead<1>(bytes, next),          ns::Ahead<2>(bytes, next),                     \
        ns::Ahead<3>(bytes, next),          ns::Ahead<9>(bytes, next),                     \
        ns::Or(bytes, next, other),         ns::Put(bytes, in.where, in.c),                \
        ns::AddOne(bytes, in.where),        ns::Below128(bytes)};                          \
    uint8_t* const to[] = {out.lookup, out.indexed, out.ahead1, out.ahead2, out.ahead3,    \
                           out.ahead9, out.ored,    out.put,    out.added,  out.below128}; \
    for (std::size_t k = 0; k < std::size(to); ++k) std::memcpy(to[k], &results[k], 64);   \
    ns::CompressTo(bytes, in.where, out.compressed);                                       \
    out.equal = ns::Equal(bytes, in.c);                                                    \
    out.non_zero = ns::NonZero(bytes, in.where);                                           \
  }
KPX_RUN_TABLE_STEPS(RunX86TableSteps, sse2::wide, KPX_TABLE_FORM_sse2)
KPX_RUN_TABLE_STEPS(RunPlainTableSteps, plain::wide, )
#undef KPX_RUN_TABLE_STEPS

bool operator==(const TableSteps& a, const TableSteps& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(VectorSteps, PlainTableStepsAreX86sOnRandomBytes) {
  if (!sse2::wide::TableRuns()) GTEST_SKIP() << "the processor has no table form";
  std::mt19937_64 random(13);
  for (int round = 0; round < 2000; ++round) {
    TableInput in;
    for (uint8_t* bytes : {in.bytes, in.next, in.other}) {
      for (int k = 0; k < 64; ++k) {
        const uint64_t r = random();
        // Bytes above 127, NULs and ASCII, and runs of one byte.
        bytes[k] = static_cast<uint8_t>(r % 4 == 0   ? r >> 8
                                        : r % 4 == 1 ? 0
                                        : r % 4 == 2 ? 'a'
                                                     : r % 128);
      }
    }
    const uint64_t r = random();
    in.where = round % 3 == 0 ? r : round % 3 == 1 ? ~uint64_t{0} << (r % 64) : r & random();
    in.c = static_cast<char>(round % 2 ? in.bytes[random() % 64] : 'a');
    TableSteps x86{}, reference{};
    RunX86TableSteps(in, x86);
    RunPlainTableSteps(in, reference);
    ASSERT_TRUE(x86 == reference) << round;
  }
}

}  // namespace
}  // namespace kpx::vec
