#include "host/page_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/platform_host.h"
#include "host/encoding.h"
#include "host/indexed_text.h"
#include "host/positions.h"
#include "tests/platform/temp_dir.h"

namespace kpx::host {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string Bytes(const std::string& path) {
  std::string error;
  return ReadFileBytes(path, &error).value_or("<unreadable: " + error + ">");
}

TEST(PageFile, ReadsEveryByte) {
  kpx::testing::ScopedTempDir folder;
  const std::string bytes = "a\0b\r\n\xFF\x1A"s;
  EXPECT_EQ(Bytes(folder.File("page.htm", bytes)), bytes);
}

// The pages that ReadFileDecoded has provided before a piece is decoded into them keep what they
// hold: the units already there on a shared page, and anything else in the buffer.
TEST(PageFile, PopulatingMemoryKeepsItsContents) {
  std::vector<unsigned char> memory(5 * 4096 + 123);
  for (std::size_t k = 0; k < memory.size(); ++k) memory[k] = static_cast<unsigned char>(k * 7);
  const std::vector<unsigned char> before = memory;
  const struct {
    std::size_t offset, size;
  } ranges[] = {{0, memory.size()}, {1, 3 * 4096}, {4000, 200}, {100, 0}, {4096, 4096}};
  for (const auto& range : ranges) {
    platform::PopulateForWriting(memory.data() + range.offset, range.size);
    EXPECT_EQ(memory, before) << range.offset << "+" << range.size;
  }
}

// The room that a piece may write lies in the text's storage, right after its units, and never
// past it: a held-back byte counts, since it may give a unit.
TEST(PageFile, RoomAheadIsTheTextStorageAfterItsUnits) {
  PieceDecoder plain(10);
  plain.Add("abc\xE2");
  const std::u16string& text = plain.decoded().text;
  const PieceDecoder::Room room = plain.RoomAhead(1000);
  EXPECT_EQ(room.begin, text.data() + text.size());
  EXPECT_EQ(room.size, (text.capacity() - text.size()) * sizeof(char16_t));
  EXPECT_EQ(plain.RoomAhead(2).size,
            std::min<std::size_t>(2 + 1, text.capacity() - text.size()) * sizeof(char16_t));
}

TEST(PageFile, ReadFailuresSayWhy) {
  kpx::testing::ScopedTempDir folder;
  std::string error;
  EXPECT_FALSE(ReadFileBytes((folder.path() / "missing.htm").string(), &error));
  EXPECT_EQ(error, "no such file");
  EXPECT_FALSE(ReadFileBytes(folder.path().string(), &error));
  EXPECT_EQ(error, "is a folder, not a file");
}

TEST(PageFile, ReadsLargeFilesWhole) {
  kpx::testing::ScopedTempDir folder;
  std::string bytes;
  for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i) bytes += std::to_string(i) + "\0\xFF"s;
  EXPECT_EQ(Bytes(folder.File("large.bin", bytes)), bytes);
}

// Pages over several of the pieces in which ReadFileDecoded reads: what it gives is what
// DecodeCompact and the one-pass index give for the bytes, in every encoding, and for UTF-8
// spoilt far into the file.
TEST(PageFile, ReadsDecodedAsTheWholeBytesDecode) {
  kpx::testing::ScopedTempDir folder;
  std::string utf8;
  while (utf8.size() < 700 * 1024) utf8 += "caf\xC3\xA9 \xE2\x82\xAC\r\n\xF0\x9F\x98\x80\0 x;\n"s;
  const std::string utf16 = "\xFF\xFE"s + *Encode(Utf8ToUtf16(utf8), Encoding::kUtf16Le);
  const std::string pages[] = {
      "",
      "ab",
      utf8,
      "\xEF\xBB\xBF" + utf8 + "\xE2\x82",
      utf8 + "\xE9",  // not UTF-8 after all: Windows-1252 from the start
      utf16,
      utf16 + "x",
      "\xFE\xFF" + utf8,
  };
  int number = 0;
  for (const std::string& bytes : pages) {
    SCOPED_TRACE(number);
    const std::string path = folder.File("page" + std::to_string(number++) + ".htm", bytes);
    std::string error;
    const std::optional<IndexedText> read = ReadFileDecoded(path, &error);
    ASSERT_TRUE(read) << error;
    const CompactText expected = DecodeCompact(bytes);
    EXPECT_EQ(read->decoded.encoding, expected.encoding);
    EXPECT_EQ(read->decoded.text, expected.text);
    EXPECT_EQ(read->decoded.input_size, bytes.size());
    EXPECT_TRUE(read->positions == PositionIndex(expected.text, expected.encoding,
                                                 expected.short_units, expected.input_size));
  }
}

TEST(PageFile, ReadDecodedFailuresSayWhy) {
  kpx::testing::ScopedTempDir folder;
  std::string error;
  EXPECT_FALSE(ReadFileDecoded((folder.path() / "missing.htm").string(), &error));
  EXPECT_EQ(error, "no such file");
  EXPECT_FALSE(ReadFileDecoded(folder.path().string(), &error));
  EXPECT_EQ(error, "is a folder, not a file");
}

TEST(PageFile, ReplaceWritesAllBytesAndLeavesNoTemporaryFile) {
  kpx::testing::ScopedTempDir folder;
  const std::string path = folder.File("page.htm", "old contents, longer than the new ones");
  std::string error;
  ASSERT_TRUE(ReplaceFileContents(path, "new\0bytes"s, &error)) << error;
  EXPECT_EQ(Bytes(path), "new\0bytes"s);
  EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(PageFile, AFailedReplaceLeavesTheTargetAndNoTemporaryFile) {
  kpx::testing::ScopedTempDir folder;
  // A folder is no page: it is refused before anything is written.
  const fs::path target = folder.path() / "page.htm";
  fs::create_directory(target);
  folder.File("page.htm/inside.txt", "kept");
  std::string error;
  EXPECT_FALSE(ReplaceFileContents(target.string(), "new", &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(Bytes((target / "inside.txt").string()), "kept");
  EXPECT_EQ(folder.EntryCount(), 1u);

  // A file in a folder that does not exist: nothing is created.
  EXPECT_FALSE(ReplaceFileContents((folder.path() / "no" / "page.htm").string(), "x", &error));
  EXPECT_EQ(folder.EntryCount(), 1u);
}

// What happens to a page between its read and its rewrite, or what it is, can forbid the
// rewrite: the page then keeps what it holds and no temporary file is left.
TEST(PageFile, RewriteRefusedWhenThePageChangedOrMayNotBeWritten) {
  struct Case {
    const char* what;
    void (*after_read)(const kpx::testing::ScopedTempDir& folder, const fs::path& page);
    const char* error;
    const char* left;  // the page's bytes afterwards; null: no page
  } cases[] = {
      {"saved by another program",
       [](const kpx::testing::ScopedTempDir&, const fs::path& page) {
         std::ofstream(page, std::ios::binary | std::ios::app) << " and theirs";
       },
       "changed on disk since it was read", "old and theirs"},
      {"replaced by another file of the same size",
       [](const kpx::testing::ScopedTempDir& folder, const fs::path& page) {
         folder.File("other.htm", "new");
         fs::rename(folder.path() / "other.htm", page);
       },
       "changed on disk since it was read", "new"},
      {"deleted",
       [](const kpx::testing::ScopedTempDir&, const fs::path& page) { fs::remove(page); },
       "no longer exists", nullptr},
      {"read-only",
       [](const kpx::testing::ScopedTempDir&, const fs::path& page) {
         fs::permissions(page,
                         fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       "is read-only", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kpx::testing::ScopedTempDir folder;
    const std::string page = folder.File("page.htm", "old");
    std::string error;
    ASSERT_TRUE(ReadFileBytes(page, &error)) << error;
    c.after_read(folder, page);
    EXPECT_FALSE(ReplaceFileContents(page, "mine", &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    if (c.left != nullptr) {
      EXPECT_EQ(Bytes(page), c.left);
      fs::permissions(page, fs::perms::owner_write, fs::perm_options::add);
    } else {
      EXPECT_FALSE(fs::exists(page));
    }
    EXPECT_EQ(folder.EntryCount(), c.left != nullptr ? 1u : 0u);
  }
}

TEST(PageFile, RewriteOfAPageWithHardLinksIsRefused) {
  kpx::testing::ScopedTempDir folder;
  const std::string page = folder.File("page.htm", "old");
  std::error_code ec;
  fs::create_hard_link(page, folder.path() / "second-name.htm", ec);
  if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
  std::string error;
  EXPECT_FALSE(ReplaceFileContents(page, "new", &error));
  EXPECT_NE(error.find("2 hard links"), std::string::npos) << error;
  EXPECT_EQ(Bytes(page), "old");
  EXPECT_EQ(Bytes((folder.path() / "second-name.htm").string()), "old");
  EXPECT_EQ(folder.EntryCount(), 2u);
}

TEST(PageFile, RewriteAfterARewriteOfTheSamePageIsAllowed) {
  kpx::testing::ScopedTempDir folder;
  const std::string page = folder.File("page.htm", "old");
  std::string error;
  ASSERT_TRUE(ReadFileBytes(page, &error)) << error;
  ASSERT_TRUE(ReplaceFileContents(page, "first", &error)) << error;
  ASSERT_TRUE(ReplaceFileContents(page, "second", &error)) << error;
  EXPECT_EQ(Bytes(page), "second");
}

TEST(PageFile, ReplaceThroughALinkRewritesTheFileItPointsTo) {
  kpx::testing::ScopedTempDir folder;
  const std::string real = folder.File("real.htm", "old");
  const fs::path link = folder.path() / "link.htm";
  std::error_code ec;
  fs::create_symlink(real, link, ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  std::string error;
  ASSERT_TRUE(ReplaceFileContents(link.string(), "new", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Bytes(real), "new");
}

}  // namespace
}  // namespace kpx::host
