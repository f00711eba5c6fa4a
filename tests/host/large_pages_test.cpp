// The large-page hint for a big fresh buffer: whatever the system does with it, the memory keeps
// its contents and stays the caller's, for ranges that hold large pages and ranges that hold
// none; and the file reader gives it the very room that the text is then decoded into.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/platform_host.h"
#include "host/indexed_text.h"
#include "host/page_file.h"
#include "tests/platform/temp_dir.h"

namespace kpx::host {
namespace {

TEST(LargePages, TheHintKeepsContentsOfEveryRange) {
  constexpr std::size_t kSize = 9 * 1024 * 1024 + 123;
  std::vector<unsigned char> buffer(kSize);
  for (std::size_t k = 0; k < kSize; ++k) buffer[k] = static_cast<unsigned char>(k * 131 + 7);
  struct Range {
    std::size_t offset;
    std::size_t bytes;
  } ranges[] = {{0, kSize}, {1, kSize - 1}, {4096, 4 * 1024 * 1024}, {77, 0}, {0, 1}, {5, 4096}};
  for (const Range& range : ranges) {
    platform::AdviseLargePages(buffer.data() + range.offset, range.bytes);
  }
  platform::AdviseLargePages(nullptr, 0);
  platform::AdviseLargePages(nullptr, kSize);
  for (std::size_t k = 0; k < kSize; ++k) {
    ASSERT_EQ(buffer[k], static_cast<unsigned char>(k * 131 + 7)) << "at " << k;
  }
  // The memory is still the process's own, in the advised range and past it.
  for (std::size_t k = 0; k < kSize; k += 1000) buffer[k] = 0;
  EXPECT_EQ(buffer[kSize - 1 - (kSize - 1) % 1000], 0);
}

TEST(LargePages, ABigFileIsReadWholeAndUnchanged) {
  // Big enough for whole large pages inside the text, with characters beyond ASCII and CR LF.
  std::string bytes;
  while (bytes.size() < 6 * 1024 * 1024) {
    bytes += "function f" + std::to_string(bytes.size()) + "() { return '\xC3\xA9'; }\r\n";
  }
  const kpx::testing::ScopedTempDir folder;
  const std::string path = folder.File("big.js", bytes);
  std::string error;
  const std::optional<IndexedText> read = ReadFileDecoded(path, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->decoded.input_size, bytes.size());
  EXPECT_EQ(read->decoded.text, DecodeIndexed(bytes).decoded.text);
}

}  // namespace
}  // namespace kpx::host
