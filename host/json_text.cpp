/*
 * Converts text between the UTF-8 inside JSON strings and two other forms, single bytes and UTF-16
 * units. Both readers first run the input through DecodeUtf8 and then narrow the code points, so
 * malformed input fails before narrowing starts. Both writers build their output through
 * AppendUtf8. The functions share no state, and a failed read gives nullopt and no partial text.
 */
#include "host/json_text.h"

#include <cstdint>
#include <vector>

namespace kpx::host {
namespace {

// Does no checking of its own: a surrogate or a value above U+10FFFF would be encoded as it
// stands, so callers must pass real code points.
void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes well-formed UTF-8 into code points; false on any malformed sequence, overlong form,
// encoded surrogate or code point above U+10FFFF.
bool DecodeUtf8(std::string_view utf8, std::vector<char32_t>* out) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
      length = 1;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      cp = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      // For E2 82 AC the lead leaves 2, the next byte makes it 0x82 and the last one 0x20AC, which
      // passes the 0x800 minimum.
      cp = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      cp = lead & 0x07;
      minimum = 0x10000;
    } else {
      return false;
    }
    // Must come before the loop below, which reads up to length - 1 bytes past the lead without a
    // bounds check.
    if (utf8.size() - i < static_cast<std::size_t>(length)) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out->push_back(cp);
    i += length;
  }
  return true;
}

}  // namespace

std::string BytesToJsonText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The cast to unsigned char matters where char is signed: byte 0xE9 would otherwise widen to
  // 0xFFFFFFE9 rather than U+00E9, which is written as C3 A9.
  for (const char b : bytes) AppendUtf8(static_cast<unsigned char>(b), &out);
  return out;
}

std::optional<std::string> BytesFromJsonText(std::string_view utf8) {
  std::vector<char32_t> code_points;
  if (!DecodeUtf8(utf8, &code_points)) return std::nullopt;
  std::string out;
  out.reserve(code_points.size());
  for (const char32_t cp : code_points) {
    if (cp == 0 || cp > 0xFF) return std::nullopt;
    out.push_back(static_cast<char>(cp));
  }
  return out;
}

std::optional<std::u16string> UnitsFromJsonText(std::string_view utf8) {
  std::vector<char32_t> code_points;
  if (!DecodeUtf8(utf8, &code_points)) return std::nullopt;
  std::u16string out;
  out.reserve(code_points.size());
  for (const char32_t cp : code_points) {
    if (cp == 0) return std::nullopt;
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200
      // give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::string UnitsToJsonText(std::u16string_view units, bool* lossless) {
  if (lossless != nullptr) *lossless = true;
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    // The length test comes first so that a high surrogate at the very end is not paired with a
    // unit past the text.
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00),
                 &out);
      // The low half is used up here; left in place, it would be taken for a lone surrogate on the
      // next turn.
      ++i;
    } else if (high || low) {
      AppendUtf8(0xFFFD, &out);
      if (lossless != nullptr) *lossless = false;
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}

}  // namespace kpx::host
