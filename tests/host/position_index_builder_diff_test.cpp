// Differential tests of PositionIndexBuilder, which indexes a text a piece at a time while it is
// decoded, against the plain form: the one-pass PositionIndex built from the whole decoded text.
// The two must be equal field by field whatever the pieces: a carriage return at the end of one
// piece and its line feed at the start of the next, a character or a surrogate pair split between
// pieces, UTF-8 that proves to be Windows-1252 only after some pieces were indexed, UTF-16 with
// and without a byte-order mark, NULs, one piece, nothing at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host/encoding.h"
#include "host/indexed_text.h"
#include "host/positions.h"
#include "tests/host/generated_bytes.h"

namespace kpx::host {
namespace {

using namespace std::string_literals;
using generated::Generate;
using generated::Variants;

PositionIndex OnePass(const CompactText& decoded) {
  return PositionIndex(decoded.text, decoded.encoding, decoded.short_units, decoded.input_size);
}

// Decodes and indexes `bytes` in pieces of the sizes that `next_size` gives (the last one what
// is left), and expects the text and the index of the whole.
template <typename NextSize>
void ExpectSameInPieces(std::string_view bytes, NextSize next_size) {
  const CompactText whole = DecodeCompact(bytes);
  IndexingDecoder decoder(bytes.size());
  while (!bytes.empty()) {
    const std::size_t size = std::min<std::size_t>(bytes.size(), next_size());
    decoder.Add(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  const IndexedText indexed = decoder.Finish();
  ASSERT_EQ(indexed.decoded.encoding, whole.encoding);
  ASSERT_EQ(indexed.decoded.text, whole.text);
  ASSERT_EQ(indexed.decoded.input_size, whole.input_size);
  ASSERT_TRUE(indexed.positions == OnePass(whole));
}

void ExpectSameCutAt(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  std::size_t next = 0;
  std::size_t at = 0;
  ExpectSameInPieces(bytes, [&] {
    const std::size_t end = next < cuts.size() ? cuts[next++] : bytes.size();
    const std::size_t size = end > at ? end - at : 0;
    at = end;
    return size;
  });
}

TEST(PositionIndexBuilderDifferential, GeneratedTextsInPiecesOfAnySize) {
  std::mt19937_64 random(4242);
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    // A few checkpoint spans long, so that blocks end inside pieces and at their ends.
    const std::string text = Generate(random, random() % 1600, round % 3 == 0, round % 2 == 0);
    for (const std::string& bytes : Variants(text)) {
      ExpectSameInPieces(bytes, [] { return std::size_t{1}; });
      ExpectSameInPieces(bytes, [&] { return std::size_t{1} + random() % 7; });
      ExpectSameInPieces(bytes, [&] { return std::size_t{1} + random() % 600; });
    }
  }
}

// Every place of the first checkpoint boundary (unit 256) as the end of a piece, with each kind
// of unit that matters on either side of it, in every encoding; and also the place where the
// bytes first fail to be UTF-8, after the blocks before it were indexed.
TEST(PositionIndexBuilderDifferential, PiecesCutAroundACheckpointBoundary) {
  struct Case {
    const char* name;
    std::string around;  // placed so that its first unit is the last of the first block
  };
  const Case cases[] = {
      {"CR LF across", "\r\nb"},
      {"CR alone", "\rb"},
      {"CR CR LF", "\r\r\n"},
      {"LF", "\nb"},
      {"LF CR", "\n\r"},
      {"surrogate pair across",
       "\xF0\x9F\x98\x80"
       "b"},
      {"two-byte character", "\xC3\xA9\xC3\xA9"},
      {"three-byte character", "\xE2\x82\xAC\xE2\x82\xAC"},
      {"NULs", "\0\0\r"s},
      {"broken UTF-8 after the boundary", "a\r\xE9\n"},
      {"broken UTF-8 at the boundary", "\xE2\x82\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string(255, 'a') + c.around + "\r\nline two\r\n";
    for (const std::string& bytes : Variants(text)) {
      SCOPED_TRACE(bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ? "UTF-16"
                                                                                        : "8-bit");
      for (std::size_t cut = 240; cut < std::min<std::size_t>(bytes.size(), 560); ++cut) {
        SCOPED_TRACE(cut);
        ExpectSameCutAt(bytes, {cut});
        ExpectSameCutAt(bytes, {cut - 1, cut, cut + 1});
      }
    }
  }
}

// UTF-16 without a byte-order mark is read as UTF-8 (its NULs are valid UTF-8) until a byte
// proves otherwise, then as Windows-1252 from the start.
TEST(PositionIndexBuilderDifferential, Utf16WithoutByteOrderMark) {
  std::string text;
  while (text.size() < 3000) text += "var x = \"caf\xC3\xA9\";\r\n";
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian);
    const Encoding order = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
    const std::string bytes = *Encode(Utf8ToUtf16(text), order);
    ASSERT_EQ(DecodeCompact(bytes).encoding, Encoding::kWindows1252);
    ExpectSameInPieces(bytes, [] { return std::size_t{500}; });
    ExpectSameInPieces(bytes, [] { return std::size_t{1}; });
    const std::string ascii_only = big_endian ? "\0a\0\r\0\n"s : "a\0\r\0\n\0"s;
    std::string plain;
    while (plain.size() < 3000) plain += ascii_only;
    ASSERT_EQ(DecodeCompact(plain).encoding, Encoding::kUtf8);
    ExpectSameInPieces(plain, [] { return std::size_t{257}; });
  }
}

TEST(PositionIndexBuilderDifferential, WholeInputsOfTheReadingPieceSize) {
  std::string page;
  for (int i = 0; page.size() < 3 * kIndexedPieceSize; ++i) {
    page += i % 5 == 0 ? "\t<p>caf\xC3\xA9 \xF0\x9F\x98\x80</p>\r\n" : "var a = b;\r\n";
  }
  const std::string inputs[] = {
      "",
      "a",
      "\r",
      "\xEF\xBB\xBF",
      "\xFF\xFE",
      page.substr(0, kIndexedPieceSize),             // exactly one piece
      page.substr(0, kIndexedPieceSize - 1) + "\r",  // a CR last in the piece
      page.substr(0, kIndexedPieceSize) + "\n",      // its LF first in the next
      page,
      page + "\xE9",                       // Windows-1252 after three pieces
      "\xEF\xBB\xBF" + page + "\xE2\x82",  // short units at the end
      "\xFF\xFE" + *Encode(Utf8ToUtf16(page), Encoding::kUtf16Le) + "x",
  };
  for (const std::string& bytes : inputs) {
    SCOPED_TRACE(bytes.size());
    const IndexedText indexed = DecodeIndexed(bytes);
    const CompactText whole = DecodeCompact(bytes);
    ASSERT_EQ(indexed.decoded.text, whole.text);
    ASSERT_TRUE(indexed.positions == OnePass(whole));
    ExpectSameInPieces(bytes, [] { return std::size_t{4099}; });
  }
}

// An input of 4 Gi bytes or more keeps full checkpoints; the builder learns the input's size
// only at the end and then widens the compact ones it has.
TEST(PositionIndexBuilderDifferential, FullCheckpointsForAHugeInput) {
  if constexpr (sizeof(std::size_t) > 4) {
    std::mt19937_64 random(11);
    const std::string bytes = Generate(random, 3000, false, true);
    PieceDecoder decoder(bytes.size());
    PositionIndexBuilder builder(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += 700) {
      decoder.Add(std::string_view(bytes).substr(at, 700));
      builder.Extend(decoder.decoded());
    }
    CompactText decoded = decoder.Finish();
    decoded.input_size += std::size_t{UINT32_MAX};
    const PositionIndex expected = OnePass(decoded);
    ASSERT_TRUE(builder.Finish(&decoded) == expected);
  }
}

// The room that the builder names for its checkpoints to come is its reserve after the
// checkpoints it has: it begins where they end, it ends where the reserve ends, and it shrinks by
// what each piece adds.
TEST(PositionIndexBuilderDifferential, CheckpointRoomIsTheReserveAfterTheCheckpoints) {
  std::mt19937_64 random(77);
  const std::string bytes = Generate(random, 20000, true, true);
  IndexingDecoder decoder(bytes.size());
  const PieceDecoder::Room first = decoder.CheckpointRoom();
  ASSERT_GT(first.size, 0u);
  const auto end = [](const PieceDecoder::Room& room) {
    return static_cast<const char*>(room.begin) + room.size;
  };
  PieceDecoder::Room before = first;
  for (std::size_t at = 0; at < bytes.size(); at += 3000) {
    decoder.Add(std::string_view(bytes).substr(at, 3000));
    const PieceDecoder::Room room = decoder.CheckpointRoom();
    EXPECT_EQ(end(room), end(first));
    EXPECT_GT(static_cast<const char*>(room.begin), static_cast<const char*>(before.begin));
    EXPECT_EQ(static_cast<std::size_t>(static_cast<const char*>(room.begin) -
                                       static_cast<const char*>(before.begin)),
              before.size - room.size);
    before = room;
  }
  const IndexedText indexed = decoder.Finish();
  ASSERT_TRUE(indexed.positions == OnePass(DecodeCompact(bytes)));
}

}  // namespace
}  // namespace kpx::host
