// The plain steps over 64 bytes answer exactly what the x86 ones answer, where the processor
// runs those: on bytes at the edges of what each step tells apart, and on random masks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

#include "common/wide_bytes_plain.h"
#include "common/wide_bytes_sse2.h"

namespace kpx::vec {
namespace {

// The answers of every step on the 64 bytes of `text`, from either header.
struct Answers {
  uint64_t quotes, letters, above_127, prefix_xor;
  bool operator==(const Answers&) const = default;
};

Answers Sse2Answers(const char* text) {
  Answers answers{};
  sse2::wide_bytes::Run([&] {
    namespace w = sse2::wide_bytes;
    w::Bytes bytes;
    w::Load(text, &bytes);
    const uint64_t quotes = w::Equal(bytes, '"');
    answers = Answers{quotes, w::Equal(bytes, 's'), w::Above127(bytes), w::PrefixXor(quotes)};
  });
  return answers;
}

Answers PlainAnswers(const char* text) {
  namespace w = plain::wide_bytes;
  w::Bytes bytes;
  w::Load(text, &bytes);
  const uint64_t quotes = w::Equal(bytes, '"');
  return Answers{quotes, w::Equal(bytes, 's'), w::Above127(bytes), w::PrefixXor(quotes)};
}

TEST(WideBytes, PlainStepsAreX86sOnEdgeBytes) {
  if (!sse2::wide_bytes::Runs()) GTEST_SKIP() << "the processor has no wide steps";
  // The quote and its neighbours, both cases of a letter and the bytes that differ from it by
  // another bit, the edges of ASCII and the NUL, at every place of the block.
  static constexpr unsigned char kEdges[] = {'"',         '!',         '#',  's',  'S',  'r', 't',
                                             0x53 | 0x80, 0x73 | 0x80, 0x7F, 0x80, 0xFF, 0};
  for (const unsigned char edge : kEdges) {
    for (std::size_t k = 0; k < 64; ++k) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(edge) << " " << k);
      char text[64] = {};
      for (std::size_t j = 0; j < 64; ++j) text[j] = j % 3 == 0 ? '"' : 'x';
      text[k] = static_cast<char>(edge);
      EXPECT_EQ(Sse2Answers(text), PlainAnswers(text));
    }
  }
}

TEST(WideBytes, PlainStepsAreX86sOnRandomBlocks) {
  if (!sse2::wide_bytes::Runs()) GTEST_SKIP() << "the processor has no wide steps";
  std::mt19937_64 random(7);
  static constexpr char kBytes[] = {'"', 's', 'S', '\xE9', '\x80', 'x', '\0'};
  for (int round = 0; round < 2000; ++round) {
    char text[64];
    for (char& c : text) c = kBytes[random() % sizeof kBytes];
    EXPECT_EQ(Sse2Answers(text), PlainAnswers(text)) << round;
  }
}

// Put writes its byte exactly where its mask says, in both headers: random masks over random
// blocks, the edges (no bit, every bit, the first and the last) among them.
TEST(WideBytes, PlainPutIsX86s) {
  if (!sse2::wide_bytes::Runs()) GTEST_SKIP() << "the processor has no wide steps";
  std::mt19937_64 random(11);
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    char text[64];
    for (char& c : text) c = static_cast<char>(random());
    const uint64_t edges[] = {0, ~uint64_t{0}, 1, uint64_t{1} << 63};
    const uint64_t where = round < 4 ? edges[round] : random();
    const char byte = static_cast<char>(random());
    char x86[64];
    sse2::wide_bytes::Run([&] {
      sse2::wide_bytes::Bytes bytes;
      sse2::wide_bytes::Load(text, &bytes);
      sse2::wide_bytes::Put(where, byte, &bytes);
      std::memcpy(x86, &bytes.at, sizeof x86);
    });
    plain::wide_bytes::Bytes bytes;
    plain::wide_bytes::Load(text, &bytes);
    plain::wide_bytes::Put(where, byte, &bytes);
    EXPECT_EQ(std::memcmp(x86, &bytes.at, sizeof x86), 0);
    for (std::size_t k = 0; k < 64; ++k) {
      EXPECT_EQ(x86[k], (where >> k & 1) != 0 ? byte : text[k]) << k;
    }
  }
}

}  // namespace
}  // namespace kpx::vec
