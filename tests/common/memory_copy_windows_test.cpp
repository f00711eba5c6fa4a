// The Windows binaries' own memmove and memcpy (common/memory_copy_windows.cpp) against the plain
// form, a byte-by-byte copy through a buffer: every size up to a few vectors and some far beyond,
// every offset of the two ranges within a vector, ranges apart and overlapping either way by
// every distance up to beyond a vector. The bytes around the destination must stay as they were.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The test program's own memmove and memcpy are the project's; the sizes come through a
// volatile so that the compiler calls them instead of copying inline.
volatile std::size_t g_size = 0;

std::vector<unsigned char> Pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<unsigned char>(k * 7 + 3);
  return bytes;
}

// The plain copy: all source bytes first, then all destination bytes, one at a time through
// volatile accesses, which the compiler cannot turn into a call of the copies under test (nor
// can the buffers here come from them: each is filled, never copied).
void PlainMove(unsigned char* destination, const unsigned char* source, std::size_t size) {
  std::vector<unsigned char> buffer(size);
  const volatile unsigned char* from = source;
  volatile unsigned char* through = buffer.data();
  for (std::size_t k = 0; k < size; ++k) through[k] = from[k];
  volatile unsigned char* to = destination;
  for (std::size_t k = 0; k < size; ++k) to[k] = through[k];
}

std::vector<std::size_t> Sizes() {
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 80; ++size) sizes.push_back(size);
  for (const std::size_t size : {95, 96, 97, 127, 128, 129, 255, 256, 257, 1000, 4097}) {
    sizes.push_back(size);
  }
  return sizes;
}

TEST(MemoryCopyDifferential, SeparateRangesAtEveryOffset) {
  for (const std::size_t size : Sizes()) {
    for (std::size_t from = 0; from < 16; ++from) {
      for (std::size_t to = 0; to < 16; ++to) {
        SCOPED_TRACE(testing::Message() << size << " bytes from +" << from << " to +" << to);
        const std::vector<unsigned char> source = Pattern(size + 32);
        std::vector<unsigned char> moved(size + 48, 0xEE), copied(size + 48, 0xEE),
            plain(size + 48, 0xEE);
        g_size = size;
        std::memmove(moved.data() + 16 + to, source.data() + from, g_size);
        std::memcpy(copied.data() + 16 + to, source.data() + from, g_size);
        PlainMove(plain.data() + 16 + to, source.data() + from, size);
        ASSERT_EQ(moved, plain);
        ASSERT_EQ(copied, plain);
      }
    }
  }
}

TEST(MemoryCopyDifferential, OverlappingRangesEitherWay) {
  for (const std::size_t size : Sizes()) {
    for (std::size_t start = 0; start < 4; ++start) {
      for (int distance = -40; distance <= 40; ++distance) {
        SCOPED_TRACE(testing::Message()
                     << size << " bytes moved by " << distance << " from +" << start);
        std::vector<unsigned char> moved = Pattern(size + 128), plain = Pattern(size + 128);
        unsigned char* const source = moved.data() + 48 + start;
        g_size = size;
        std::memmove(source + distance, source, g_size);
        unsigned char* const plain_source = plain.data() + 48 + start;
        PlainMove(plain_source + distance, plain_source, size);
        ASSERT_EQ(moved, plain);
      }
    }
  }
}

}  // namespace
