// Differential tests of the document reader's fast paths: decoding (ASCII eight bytes at a time,
// offsets kept as a few short units instead of one per unit) and positions (a checkpoint every
// few hundred units, runs of plain ASCII lines counted in one go) against plain reference forms
// that keep an offset for every unit, every line start and every surrogate pair, on generated
// inputs full of what the fast paths must get right: invalid UTF-8, byte-order marks, CRLF, CR
// and LF in any mix, non-ASCII text, NULs, and runs long enough to cross the checkpoints.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/document.h"
#include "host/encoding.h"
#include "host/hook_input.h"
#include "tests/host/generated_bytes.h"

namespace kpx::host {
namespace {

using generated::Generate;
using generated::Variants;

using namespace std::string_literals;

// ---- Reference forms ----

namespace reference {

constexpr char16_t kReplacement = 0xFFFD;

struct Decoded {
  Encoding encoding = Encoding::kUtf8;
  std::u16string text;
  std::vector<std::size_t> byte_offsets;  // text.size() + 1 entries
};

void Append(uint32_t code_point, std::size_t offset, Decoded* out) {
  if (code_point < 0x10000) {
    out->text.push_back(static_cast<char16_t>(code_point));
    out->byte_offsets.push_back(offset);
    return;
  }
  code_point -= 0x10000;
  out->text.push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
  out->text.push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  out->byte_offsets.push_back(offset);
  out->byte_offsets.push_back(offset);
}

// One byte at a time: the lead byte says how many continuation bytes may follow and in which
// range the first of them must lie.
bool DecodeUtf8(std::string_view bytes, std::size_t begin, Decoded* out) {
  bool valid = true;
  std::size_t i = begin;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0) {
      Append(kReplacement, i, out);
      valid = false;
      ++i;
      continue;
    }
    uint32_t code_point = length == 1 ? lead : lead & (0xFF >> (length + 1));
    std::size_t j = i + 1;
    int taken = 1;
    while (taken < length && j < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[j]);
      if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xBF)) break;
      code_point = (code_point << 6) | (next & 0x3F);
      ++taken;
      ++j;
    }
    if (taken == length) {
      Append(code_point, i, out);
    } else {
      Append(kReplacement, i, out);
      valid = false;
    }
    i = j;
  }
  return valid;
}

Decoded Decode(std::string_view bytes) {
  Decoded out;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    out.encoding = Encoding::kUtf8Bom;
    DecodeUtf8(bytes, 3, &out);
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    const bool big_endian = bytes[0] == '\xFE';
    out.encoding = big_endian ? Encoding::kUtf16Be : Encoding::kUtf16Le;
    std::size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
      const auto first = static_cast<unsigned char>(bytes[i]);
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      out.text.push_back(
          static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
      out.byte_offsets.push_back(i);
    }
    if (i < bytes.size()) {
      out.text.push_back(kReplacement);
      out.byte_offsets.push_back(i);
    }
  } else if (DecodeUtf8(bytes, 0, &out)) {
    out.encoding = Encoding::kUtf8;
  } else {
    out = Decoded{Encoding::kWindows1252, Windows1252ToUtf16(bytes), {}};
    for (std::size_t i = 0; i < bytes.size(); ++i) out.byte_offsets.push_back(i);
  }
  out.byte_offsets.push_back(bytes.size());
  return out;
}

// Lines and columns from a table of line starts and the positions of the second units of
// surrogate pairs.
class Positions {
 public:
  explicit Positions(const std::u16string& text) {
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (text[i] == '\r' || text[i] == '\n') line_starts_.push_back(i + 1);
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF) {
        pair_seconds_.push_back(++i);
      }
    }
  }

  // Where the line of `position` begins.
  std::size_t LineStart(std::size_t position) const {
    return *(std::upper_bound(line_starts_.begin(), line_starts_.end(), position) - 1);
  }

  LineColumn At(std::size_t position) const {
    const auto line = std::upper_bound(line_starts_.begin(), line_starts_.end(), position) - 1;
    const auto first = std::lower_bound(pair_seconds_.begin(), pair_seconds_.end(), *line);
    const auto end = std::lower_bound(first, pair_seconds_.end(), position);
    return {static_cast<std::size_t>(line - line_starts_.begin()) + 1,
            position - *line - static_cast<std::size_t>(end - first) + 1};
  }

 private:
  std::vector<std::size_t> line_starts_;
  std::vector<std::size_t> pair_seconds_;
};

}  // namespace reference

// ---- The comparisons ----

void ExpectSameDecoding(const std::string& bytes) {
  const reference::Decoded expected = reference::Decode(bytes);
  const DecodedText decoded = Decode(bytes);
  ASSERT_EQ(decoded.encoding, expected.encoding);
  ASSERT_EQ(decoded.text, expected.text);
  ASSERT_EQ(decoded.byte_offsets, expected.byte_offsets);
  const CompactText compact = DecodeCompact(bytes);
  ASSERT_EQ(compact.encoding, expected.encoding);
  ASSERT_EQ(compact.text, expected.text);
}

void ExpectSamePositions(const std::string& bytes) {
  const reference::Decoded expected = reference::Decode(bytes);
  const reference::Positions positions(expected.text);
  const Document document = Document::Read(bytes, SourceKind::kJavaScript);
  ASSERT_EQ(document.text(), expected.text);
  // The index itself for what the document does not pass on: NULs before each position.
  const CompactText decoded = DecodeCompact(bytes);
  const PositionIndex index(decoded.text, decoded.encoding, decoded.short_units,
                            decoded.input_size);
  std::size_t nuls = 0;
  for (std::size_t p = 0; p <= expected.text.size(); ++p) {
    ASSERT_EQ(document.ByteOffset(p), expected.byte_offsets[p]) << "at " << p;
    const LineColumn at = positions.At(p);
    ASSERT_EQ(document.LineColumnOf(p), at) << "at " << p;
    const std::size_t line_start = positions.LineStart(p);
    ASSERT_EQ(document.LineColumnOf(p, ColumnUnit::kUtf16),
              (LineColumn{at.line, p - line_start + 1}))
        << "at " << p;
    if (p < expected.text.size()) {
      const std::size_t byte_column =
          expected.byte_offsets[p] - expected.byte_offsets[line_start] + 1;
      ASSERT_EQ(document.LineColumnOf(p, ColumnUnit::kByte), (LineColumn{at.line, byte_column}))
          << "at " << p;
    }
    ASSERT_EQ(index.NulsBefore(decoded.text, p), nuls) << "at " << p;
    if (p < expected.text.size() && expected.text[p] == 0) ++nuls;
  }
  // Past the end, as at the end.
  EXPECT_EQ(document.ByteOffset(expected.text.size() + 5), bytes.size());
  EXPECT_EQ(document.LineColumnOf(expected.text.size() + 5), positions.At(expected.text.size()));
}

// What a hook reads from HookContentText: up to the NUL that ends it.
std::u16string ReadByHook(const HookText& hook_text) { return std::u16string(hook_text.c_str()); }

// Both forms of HookContentText against HookContent; the form with a buffer gets one buffer for
// every element, in the page's order and backwards, so that a longer content written before
// never shows through a shorter one.
void ExpectSameHookContent(const Document& document) {
  std::u16string buffer;
  const auto& elements = document.elements();
  for (std::size_t k = 0; k < 2 * elements.size(); ++k) {
    const Element& element = elements[k < elements.size() ? k : 2 * elements.size() - 1 - k];
    const std::u16string expected = HookContent(document, element);
    const HookText hook_text = HookContentText(document, element);
    ASSERT_EQ(hook_text.size(), expected.size());
    ASSERT_EQ(ReadByHook(hook_text), expected);
    const HookText in_buffer = HookContentText(document, element, &buffer);
    ASSERT_EQ(in_buffer.size(), expected.size());
    ASSERT_EQ(ReadByHook(in_buffer), expected);
  }
}

TEST(DocumentDifferential, DecodingOfGeneratedTexts) {
  std::mt19937_64 random(20240601);
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    const std::string text = Generate(random, random() % 700, round % 3 == 0, round % 5 == 0);
    for (const std::string& bytes : Variants(text)) ExpectSameDecoding(bytes);
  }
}

// Decodes `bytes` in pieces of the sizes that `next_size` gives.
template <typename NextSize>
CompactText DecodeInPieces(std::string_view bytes, NextSize next_size) {
  PieceDecoder decoder(bytes.size());
  while (!bytes.empty()) {
    const std::size_t size = std::min<std::size_t>(bytes.size(), next_size());
    decoder.Add(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  return decoder.Finish();
}

void ExpectSameCompact(const CompactText& actual, const CompactText& expected) {
  ASSERT_EQ(actual.encoding, expected.encoding);
  ASSERT_EQ(actual.text, expected.text);
  ASSERT_EQ(actual.short_units, expected.short_units);
  ASSERT_EQ(actual.input_size, expected.input_size);
}

TEST(DocumentDifferential, DecodingInPiecesOfGeneratedTexts) {
  std::mt19937_64 random(31337);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const std::string text = Generate(random, random() % 400, round % 3 == 0, round % 5 == 0);
    for (const std::string& bytes : Variants(text)) {
      const CompactText whole = DecodeCompact(bytes);
      ASSERT_EQ(whole.text, reference::Decode(bytes).text);
      ExpectSameCompact(DecodeInPieces(bytes, [] { return std::size_t{1}; }), whole);
      ExpectSameCompact(DecodeInPieces(bytes, [&] { return std::size_t{1} + random() % 7; }),
                        whole);
      ExpectSameCompact(DecodeInPieces(bytes, [&] { return std::size_t{1} + random() % 90; }),
                        whole);
    }
  }
}

TEST(DocumentDifferential, DecodingInTwoPiecesCutAnywhere) {
  std::mt19937_64 random(5);
  for (const bool valid_only : {true, false}) {
    const std::string text = Generate(random, 300, valid_only, false);
    for (const std::string& bytes : Variants(text)) {
      const CompactText whole = DecodeCompact(bytes);
      for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        PieceDecoder decoder;
        decoder.Add(std::string_view(bytes).substr(0, cut));
        decoder.Add(std::string_view(bytes).substr(cut));
        ExpectSameCompact(decoder.Finish(), whole);
      }
    }
  }
}

TEST(DocumentDifferential, DecodingOfEveryPrefixOfMixedText) {
  std::mt19937_64 random(7);
  const std::string text = Generate(random, 600, false, false);
  for (std::size_t length = 0; length <= text.size(); ++length) {
    ExpectSameDecoding(text.substr(0, length));
    ExpectSameDecoding("\xEF\xBB\xBF" + text.substr(0, length));
  }
}

// UTF-8 decoding copies a run of ASCII sixteen bytes a step, then eight, into a buffer of units
// that it hands on when full: every length of run around those steps, and around the buffer's
// size, ended by each kind of byte that stops a run, at every alignment of its start.
TEST(DocumentDifferential, DecodingAsciiRunsAroundTheirSteps) {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 40; ++length) lengths.push_back(length);
  for (std::size_t length = 2030; length <= 2070; ++length) lengths.push_back(length);
  lengths.push_back(4096 + 17);
  const std::string stops[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                               "\x80",     "\xFF",         "\xC3"};
  for (const std::size_t lead : {0, 1, 7}) {
    for (const std::size_t length : lengths) {
      for (const std::string& stop : stops) {
        SCOPED_TRACE(std::to_string(lead) + " " + std::to_string(length));
        std::string run;
        for (std::size_t k = 0; k < length; ++k) run += static_cast<char>(1 + (k * 37) % 127);
        ExpectSameDecoding(std::string(lead, 'x') + run + stop + run.substr(0, length / 3));
        ExpectSameDecoding("\xEF\xBB\xBF" + std::string(lead, 'x') + run + stop);
      }
    }
  }
}

TEST(DocumentDifferential, PositionsOfGeneratedTexts) {
  std::mt19937_64 random(99);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // Up to a few checkpoint spans long, so that walks start from later checkpoints too.
    const std::string text = Generate(random, random() % 1100, round % 3 == 0, round % 2 == 0);
    for (const std::string& bytes : Variants(text)) ExpectSamePositions(bytes);
  }
}

// Checkpoints are kept in 32-bit fields below 4 Gi; an input said to be bigger keeps them whole
// (only a 64-bit system can hold such a size).
// Both forms answer alike at every position (the input's size itself only shows at the end).
TEST(DocumentDifferential, PositionsOfCompactAndFullCheckpointsAgree) {
  if constexpr (sizeof(std::size_t) > 4) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE(round);
      const CompactText decoded = DecodeCompact(Generate(random, 1500, round % 2 == 0, false));
      const std::u16string& text = decoded.text;
      const PositionIndex compact(text, decoded.encoding, decoded.short_units, decoded.input_size);
      const PositionIndex full(text, decoded.encoding, decoded.short_units,
                               decoded.input_size + std::size_t{UINT32_MAX});
      for (std::size_t p = 0; p <= text.size(); ++p) {
        for (const ColumnUnit unit : {ColumnUnit::kChar, ColumnUnit::kUtf16, ColumnUnit::kByte}) {
          const LineColumn at = compact.LineColumnOf(text, p, unit);
          ASSERT_EQ(full.LineColumnOf(text, p, unit), at) << "at " << p;
          // OffsetOf walks a unit at a time: a sample of the places is enough.
          if (p % 7 == 0) {
            ASSERT_EQ(full.OffsetOf(text, at, unit), compact.OffsetOf(text, at, unit))
                << "at " << p;
          }
        }
        if (p < text.size()) {
          ASSERT_EQ(full.ByteOffset(text, p), compact.ByteOffset(text, p)) << "at " << p;
        }
        ASSERT_EQ(full.NulsBefore(text, p), compact.NulsBefore(text, p)) << "at " << p;
      }
    }
  }
}

TEST(DocumentDifferential, PositionsAroundCheckpointBoundaries) {
  // A line end, a CRLF pair or a surrogate pair split by every boundary between two spans of
  // positions, after plain ASCII that takes the shortcut.
  const std::string specials[] = {"\n",  "\r",       "\r\n",     "\xF0\x9F\x98\x80",
                                  "\0"s, "\xC3\xA9", "\xE2\x82x"};
  for (const std::string& special : specials) {
    for (std::size_t before = 250; before <= 262; ++before) {
      SCOPED_TRACE(before);
      std::string text(before, 'a');
      text[before / 2] = '\n';
      text += special + std::string(300, 'b') + special + "\n" + std::string(200, 'c');
      ExpectSamePositions(text);
      ExpectSamePositions("\xEF\xBB\xBF" + text);
    }
  }
}

// The plain-lines shortcut narrows sixteen units at a time to bytes and keeps a word of units (64
// on a 64-bit processor, 32 on a 32-bit one) to a mask of line ends: a CR LF pair, a lone CR, a
// line feed, and units that narrow to a line end's byte or to a DEL's, at each place around
// those boundaries, in UTF-8, Windows-1252 and UTF-16.
TEST(DocumentDifferential, PlainLineMasksAroundTheirBoundaries) {
  const std::string specials[] = {
      "\r\n",         "\r", "\n", "\r\r\n", "\x7F",
      "\xC4\x8A",      // U+010A narrows to 0x7F
      "\xEF\xBC\x8D",  // U+FF0D narrows to 0x80
      "\xEF\xBE\x8A",  // U+FF8A narrows to 0x8A
  };
  for (const std::string& special : specials) {
    for (const std::size_t at :
         {14, 15, 16, 17, 31, 32, 33, 62, 63, 64, 65, 95, 96, 127, 128, 191, 192, 255}) {
      SCOPED_TRACE(at);
      const std::string text = std::string(at, 'a') + special + std::string(70, 'b') + "\r" +
                               special + "\n" + std::string(40, 'c');
      ExpectSamePositions(text);
      ExpectSamePositions(text + "\xE9");
      ExpectSamePositions("\xFF\xFE" + *Encode(Utf8ToUtf16(text), Encoding::kUtf16Le));
    }
  }
}

TEST(DocumentDifferential, PositionsOfLongAsciiLinesAndLongLines) {
  std::string lines;
  while (lines.size() < 20000) lines += "\t\tvar x = 1;\n";
  ExpectSamePositions(lines);
  ExpectSamePositions(std::string(5000, 'x') + "\xC3\xA9" + std::string(5000, 'y'));
  ExpectSamePositions(std::string(3000, '\n'));
  ExpectSamePositions(std::string(3000, '\r'));
}

TEST(DocumentDifferential, HookContentTextOfGeneratedPages) {
  static const std::string kMarkup[] = {"<script>", "</script>", "<% x %>",        "<?php $a ?>",
                                        "<title>",  "</title>",  "<script src=x>", "<?= $b"};
  std::mt19937_64 random(4242);
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    std::string page;
    const std::size_t parts = random() % 12;
    for (std::size_t i = 0; i < parts; ++i) {
      page += random() % 2 == 0 ? kMarkup[random() % std::size(kMarkup)]
                                : Generate(random, random() % 40, false, false);
    }
    for (const SourceKind kind : {SourceKind::kPage, SourceKind::kJavaScript, SourceKind::kPhp}) {
      ExpectSameHookContent(Document::Read(page, kind));
    }
  }
}

TEST(DocumentDifferential, HookContentTextBorrowsOnlyWhatNeedsNoChange) {
  // A whole script file with nothing to change is handed over from the text itself ...
  const Document plain = Document::Read("var a = 1;\r\n", SourceKind::kJavaScript);
  EXPECT_EQ(HookContentText(plain, plain.elements()[0]).c_str(), plain.text().c_str());
  // ... one with a NUL is a copy with U+FFFD in its place.
  const Document with_nul = Document::Read("a\0b"s, SourceKind::kJavaScript);
  const HookText copy = HookContentText(with_nul, with_nul.elements()[0]);
  EXPECT_NE(copy.c_str(), with_nul.text().c_str());
  EXPECT_EQ(ReadByHook(copy), u"a\uFFFDb");
  // A script left open at the end of a page borrows too, unless server code stands in it.
  const Document open = Document::Read("<script>var a;");
  EXPECT_EQ(HookContentText(open, open.elements()[0]).c_str(), open.text().c_str() + 8);
  const Document server = Document::Read("<script>a <% b %> c");
  ASSERT_EQ(server.elements().size(), 2u);
  EXPECT_EQ(ReadByHook(HookContentText(server, server.elements()[0])),
            u"a " + std::u16string(7, u' ') + u" c");
}

}  // namespace
}  // namespace kpx::host
