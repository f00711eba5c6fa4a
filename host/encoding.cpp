#include "host/encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kpx::host {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The characters of the Windows-1252 bytes 80..9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char16_t FromWindows1252(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t{byte};
}

std::optional<unsigned char> ToWindows1252(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == unit) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The range that the second byte of a UTF-8 sequence must lie in, given its lead byte; the
// narrower ranges after E0, ED, F0 and F4 exclude overlong forms, surrogates and values above
// U+10FFFF. Later continuation bytes are always 80..BF.
struct LeadByte {
  int length;  // 0: not a lead byte
  unsigned char second_low, second_high;
};

constexpr LeadByte ClassifyLead(unsigned char byte) {
  if (byte < 0x80) return {1, 0, 0};
  if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
  if (byte == 0xE0) return {3, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
  if (byte == 0xF0) return {4, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
  if (byte == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// True when none of the `count` bytes at `bytes` (a multiple of eight) has its high bit set.
template <std::size_t count>
bool IsAsciiBlock(const char* bytes) {
  static_assert(count % 8 == 0);
  uint64_t any = 0;
  for (std::size_t k = 0; k < count; k += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + k, sizeof word);
    any |= word;
  }
  return (any & 0x8080808080808080u) == 0;
}

// The `count` bytes at `bytes` as units, one each: a loop of fixed length that the compiler
// turns into a few vector steps.
template <std::size_t count>
void Widen(const char* bytes, char16_t* units) {
  for (std::size_t k = 0; k < count; ++k) units[k] = static_cast<unsigned char>(bytes[k]);
}

// Appends units to a text through a small buffer, so that the text is written once, in large
// pieces, and never filled in advance.
class UnitWriter {
 public:
  explicit UnitWriter(std::u16string* text) : text_(*text) {}
  UnitWriter(const UnitWriter&) = delete;
  UnitWriter& operator=(const UnitWriter&) = delete;
  ~UnitWriter() { Flush(); }

  // The number of units written so far.
  std::size_t size() const { return text_.size() + buffered_; }
  void Put(char16_t unit) {
    if (buffered_ == kBufferSize) Flush();
    buffer_[buffered_++] = unit;
  }
  void PutCodePoint(uint32_t code_point) {
    if (code_point < 0x10000) return Put(static_cast<char16_t>(code_point));
    code_point -= 0x10000;
    Put(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    Put(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  }
  // Copies the run of ASCII bytes that `bytes` begins with, one unit each, and answers its
  // length: sixteen bytes a step while none of them has its high bit set, then eight. What
  // follows the run in `bytes` (fewer than eight bytes, or eight that hold one beyond ASCII)
  // is left to the caller. The units go straight into the buffer as they are checked, in one
  // pass over the bytes.
  std::size_t PutAsciiRun(std::string_view bytes) {
    const char* const begin = bytes.data();
    const char* at = begin;
    const char* const end = begin + bytes.size();
    for (;;) {
      if (buffered_ > kBufferSize - 16) Flush();
      char16_t* const units = buffer_.data() + buffered_;
      if (end - at >= 16 && IsAsciiBlock<16>(at)) {
        Widen<16>(at, units);
        buffered_ += 16;
        at += 16;
        continue;
      }
      if (end - at >= 8 && IsAsciiBlock<8>(at)) {
        Widen<8>(at, units);
        buffered_ += 8;
        at += 8;
      }
      return static_cast<std::size_t>(at - begin);
    }
  }

 private:
  static constexpr std::size_t kBufferSize = 2048;

  void Flush() {
    text_.append(buffer_.data(), buffered_);
    buffered_ = 0;
  }

  std::u16string& text_;
  std::array<char16_t, kBufferSize> buffer_;
  std::size_t buffered_ = 0;
};

enum class IllFormed { kReplace, kStop };

// Decodes UTF-8 into `out`; answers whether every sequence was well-formed. With kStop decoding
// ends at the first ill-formed sequence, the text then being incomplete.
bool DecodeUtf8(std::string_view bytes, IllFormed ill_formed, CompactText* out) {
  UnitWriter writer(&out->text);
  const auto replace = [&](std::size_t length) {
    if (length < 3) out->short_units.push_back({writer.size(), length});
    writer.Put(kReplacement);
  };
  bool valid = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Most text is ASCII: a run of it is copied many bytes a step.
    i += writer.PutAsciiRun(bytes.substr(i));
    if (i == bytes.size()) break;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const LeadByte kind = ClassifyLead(lead);
    if (kind.length == 1) {
      writer.Put(lead);
      ++i;
      continue;
    }
    if (kind.length == 0) {
      valid = false;
      if (ill_formed == IllFormed::kStop) return false;
      replace(1);
      ++i;
      continue;
    }
    uint32_t code_point = lead & (0xFF >> (kind.length + 1));
    std::size_t j = i + 1;
    int taken = 1;
    for (; taken < kind.length && j < bytes.size(); ++taken, ++j) {
      const auto next = static_cast<unsigned char>(bytes[j]);
      const unsigned char low = taken == 1 ? kind.second_low : 0x80;
      const unsigned char high = taken == 1 ? kind.second_high : 0xBF;
      if (next < low || next > high) break;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    if (taken == kind.length) {
      writer.PutCodePoint(code_point);
    } else {
      // A truncated or broken sequence: its well-formed prefix is one replacement character,
      // and decoding resumes at the byte that broke it.
      valid = false;
      if (ill_formed == IllFormed::kStop) return false;
      replace(j - i);
    }
    i = j;
  }
  return valid;
}

// Where UTF-8 that goes on in a next piece may be cut so that decoding the two sides apart gives
// what decoding them together gives: at the end, unless one of the last three bytes leads a
// sequence longer than what follows it, which the next piece may complete; then before that byte.
// A byte that is no continuation byte (80..BF) always begins a new sequence, so no sequence of
// the bytes before it runs on.
std::size_t Utf8CutPoint(std::string_view bytes) {
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (byte >= 0x80 && byte <= 0xBF) continue;
    const bool open = static_cast<std::size_t>(ClassifyLead(byte).length) > back;
    return open ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

// Decodes pairs of bytes; an odd last byte is left to the caller.
void DecodeUtf16(std::string_view bytes, bool big_endian, CompactText* out) {
  UnitWriter writer(&out->text);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    writer.Put(static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
  }
}

void DecodeWindows1252(std::string_view bytes, CompactText* out) {
  UnitWriter writer(&out->text);
  for (const char byte : bytes) writer.Put(FromWindows1252(static_cast<unsigned char>(byte)));
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string_view EncodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8Bom:
      return "UTF-8 (byte-order mark)";
    case Encoding::kUtf16Le:
      return "UTF-16LE (byte-order mark)";
    case Encoding::kUtf16Be:
      return "UTF-16BE (byte-order mark)";
    case Encoding::kUtf8:
      return "UTF-8";
    case Encoding::kWindows1252:
      return "Windows-1252";
  }
  return "unknown";
}

std::size_t ByteOrderMarkSize(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8Bom:
      return 3;
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
      return 2;
    case Encoding::kUtf8:
    case Encoding::kWindows1252:
      return 0;
  }
  return 0;
}

PieceDecoder::PieceDecoder(std::size_t expected_size) {
  // Never more units than bytes: a four-byte sequence gives two, two bytes of UTF-16 one.
  out_.text.reserve(expected_size);
}

void PieceDecoder::Add(std::string_view piece) {
  out_.input_size += piece.size();
  if (held_.empty()) return Decode(piece, false);
  std::string bytes = std::move(held_);
  held_.clear();
  bytes += piece;
  Decode(bytes, false);
}

PieceDecoder::Room PieceDecoder::RoomAhead(std::size_t bytes) {
  std::u16string& text = out_.text;
  // No encoding gives more units than bytes.
  const std::size_t units = std::min(bytes + held_.size(), text.capacity() - text.size());
  return {text.data() + text.size(), units * sizeof(char16_t)};
}

CompactText PieceDecoder::Finish() {
  const std::string bytes = std::move(held_);
  held_.clear();
  Decode(bytes, true);
  return std::move(out_);
}

void PieceDecoder::Decode(std::string_view bytes, bool last) {
  if (!encoding_known_) {
    // The byte-order mark is looked for once three bytes, or all there are, have come.
    if (bytes.size() < 3 && !last) {
      held_.assign(bytes);
      return;
    }
    encoding_known_ = true;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
      out_.encoding = Encoding::kUtf8Bom;
    } else if (StartsWith(bytes, "\xFF\xFE")) {
      out_.encoding = Encoding::kUtf16Le;
    } else if (StartsWith(bytes, "\xFE\xFF")) {
      out_.encoding = Encoding::kUtf16Be;
    } else {
      out_.encoding = Encoding::kUtf8;  // until a sequence proves otherwise
    }
    bytes.remove_prefix(ByteOrderMarkSize(out_.encoding));
  }
  switch (out_.encoding) {
    case Encoding::kUtf8Bom:
    case Encoding::kUtf8: {
      const std::size_t cut = last ? bytes.size() : Utf8CutPoint(bytes);
      const std::size_t units_before = out_.text.size();
      const IllFormed ill_formed =
          out_.encoding == Encoding::kUtf8Bom ? IllFormed::kReplace : IllFormed::kStop;
      if (DecodeUtf8(bytes.substr(0, cut), ill_formed, &out_) ||
          out_.encoding == Encoding::kUtf8Bom) {
        held_.assign(bytes.substr(cut));
        return;
      }
      // Not UTF-8 after all, so all of the input is Windows-1252. The pieces before were
      // well-formed UTF-8, so encoding their text again gives back their bytes.
      out_.text.resize(units_before);
      const std::string earlier = Utf16ToUtf8(out_.text);
      out_.text.clear();
      out_.encoding = Encoding::kWindows1252;
      DecodeWindows1252(earlier, &out_);
      DecodeWindows1252(bytes, &out_);
      return;
    }
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be: {
      const std::size_t pairs_end = bytes.size() - bytes.size() % 2;
      DecodeUtf16(bytes.substr(0, pairs_end), out_.encoding == Encoding::kUtf16Be, &out_);
      if (pairs_end == bytes.size()) return;
      if (last) {
        out_.text.push_back(kReplacement);  // a last byte without its partner
      } else {
        held_.assign(1, bytes.back());
      }
      return;
    }
    case Encoding::kWindows1252:
      DecodeWindows1252(bytes, &out_);
      return;
  }
}

CompactText DecodeCompact(std::string_view bytes) {
  PieceDecoder decoder(bytes.size());
  decoder.Add(bytes);
  return decoder.Finish();
}

DecodedText Decode(std::string_view bytes) {
  CompactText compact = DecodeCompact(bytes);
  DecodedText out;
  out.encoding = compact.encoding;
  out.text = std::move(compact.text);
  out.byte_offsets.reserve(out.text.size() + 1);
  std::size_t offset = ByteOrderMarkSize(out.encoding);
  auto short_unit = compact.short_units.begin();
  for (std::size_t position = 0; position < out.text.size(); ++position) {
    out.byte_offsets.push_back(offset);
    if (short_unit != compact.short_units.end() && short_unit->position == position) {
      offset += short_unit->bytes;
      ++short_unit;
    } else {
      offset += UnitInputSize(out.encoding, out.text[position]);
    }
  }
  out.byte_offsets.push_back(bytes.size());
  return out;
}

bool IsValidUtf8(std::string_view bytes) {
  CompactText scratch;
  return DecodeUtf8(bytes, IllFormed::kStop, &scratch);
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  CompactText out;
  DecodeUtf8(bytes, IllFormed::kReplace, &out);
  return std::move(out.text);
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t code_point = text[i];
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      code_point = kReplacement;
    }
    if (code_point < 0x80) {
      out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
      out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
  }
  return out;
}

std::u16string ArgumentToUtf16(std::string_view bytes) {
  CompactText out;
  if (DecodeUtf8(bytes, IllFormed::kStop, &out)) return std::move(out.text);
  return Windows1252ToUtf16(bytes);
}

std::u16string Windows1252ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (const char byte : bytes) out.push_back(FromWindows1252(static_cast<unsigned char>(byte)));
  return out;
}

std::optional<std::string> Utf16ToWindows1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t unit : text) {
    const std::optional<unsigned char> byte = ToWindows1252(unit);
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::optional<std::string> Encode(std::u16string_view text, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8Bom:
    case Encoding::kUtf8:
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
          ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
          return std::nullopt;
        }
      }
      return Utf16ToUtf8(text);
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be: {
      std::string out;
      out.reserve(text.size() * 2);
      for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out.push_back(encoding == Encoding::kUtf16Be ? high : low);
        out.push_back(encoding == Encoding::kUtf16Be ? low : high);
      }
      return out;
    }
    case Encoding::kWindows1252:
      return Utf16ToWindows1252(text);
  }
  return std::nullopt;
}

}  // namespace kpx::host
