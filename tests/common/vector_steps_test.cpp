// The plain form of the scans' two processor-specific vector steps against SSE2's, on every
// 16-bit value in every lane and on random vectors: a processor without SSE2 scans exactly as
// x86 does.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kpx::vec
