// The plain form of the scans' two processor-specific vector steps against SSE2's, on every
// 16-bit value in every lane and on random vectors: a processor without SSE2 scans exactly as
// x86 does. The same for the wide block of the scans' wide form, where the processor runs it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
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

}  // namespace
}  // namespace kpx::vec
