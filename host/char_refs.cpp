#include "host/char_refs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "host/encoding.h"

namespace kpx::host {
namespace {

struct NamedReference {
  std::u16string_view name;  // without the "&"; with the ";" when HTML requires it
  std::u16string_view characters;
};

// HTML's named character references whose characters are ASCII.
constexpr std::array<NamedReference, 54> kNamedReferences = {{
    {u"Tab;", u"\t"},
    {u"NewLine;", u"\n"},
    {u"excl;", u"!"},
    {u"QUOT", u"\""},
    {u"QUOT;", u"\""},
    {u"quot", u"\""},
    {u"quot;", u"\""},
    {u"num;", u"#"},
    {u"dollar;", u"$"},
    {u"percnt;", u"%"},
    {u"AMP", u"&"},
    {u"AMP;", u"&"},
    {u"amp", u"&"},
    {u"amp;", u"&"},
    {u"apos;", u"'"},
    {u"lpar;", u"("},
    {u"rpar;", u")"},
    {u"ast;", u"*"},
    {u"midast;", u"*"},
    {u"plus;", u"+"},
    {u"comma;", u","},
    {u"period;", u"."},
    {u"sol;", u"/"},
    {u"colon;", u":"},
    {u"semi;", u";"},
    {u"LT", u"<"},
    {u"LT;", u"<"},
    {u"lt", u"<"},
    {u"lt;", u"<"},
    {u"equals;", u"="},
    {u"GT", u">"},
    {u"GT;", u">"},
    {u"gt", u">"},
    {u"gt;", u">"},
    {u"quest;", u"?"},
    {u"commat;", u"@"},
    {u"lbrack;", u"["},
    {u"lsqb;", u"["},
    {u"bsol;", u"\\"},
    {u"rbrack;", u"]"},
    {u"rsqb;", u"]"},
    {u"Hat;", u"^"},
    {u"UnderBar;", u"_"},
    {u"lowbar;", u"_"},
    {u"DiacriticalGrave;", u"`"},
    {u"grave;", u"`"},
    {u"fjlig;", u"fj"},
    {u"lbrace;", u"{"},
    {u"lcub;", u"{"},
    {u"VerticalLine;", u"|"},
    {u"verbar;", u"|"},
    {u"vert;", u"|"},
    {u"rbrace;", u"}"},
    {u"rcub;", u"}"},
}};

constexpr char32_t kReplacement = 0xFFFD;
constexpr uint32_t kBeyondUnicode = 0x110000;

constexpr bool IsAsciiAlphanumeric(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The value of a digit in base 10 or 16, or -1.
constexpr int DigitValue(char16_t c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendCodePoint(uint32_t code_point, std::u16string* out) {
  if (code_point == 0 || code_point >= kBeyondUnicode ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    out->push_back(static_cast<char16_t>(kReplacement));
  } else if (code_point >= 0x80 && code_point <= 0x9F) {
    *out += Windows1252ToUtf16(std::string(1, static_cast<char>(code_point)));
  } else if (code_point < 0x10000) {
    out->push_back(static_cast<char16_t>(code_point));
  } else {
    code_point -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (code_point >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
  }
}

// A numeric reference at value[at] ("&#"): appends it and answers the number of units read, or
// 0 when no digit follows.
std::size_t DecodeNumeric(std::u16string_view value, std::size_t at, std::u16string* out) {
  std::size_t p = at + 2;
  const bool hex = p < value.size() && (value[p] == 'x' || value[p] == 'X');
  if (hex) ++p;
  const std::size_t digits = p;
  uint32_t code_point = 0;
  for (int digit = 0; p < value.size() && (digit = DigitValue(value[p], hex)) >= 0; ++p) {
    // Saturates: any value past Unicode is as good as another.
    code_point = std::min<uint32_t>(code_point * (hex ? 16 : 10) + digit, kBeyondUnicode);
  }
  if (p == digits) return 0;
  if (p < value.size() && value[p] == ';') ++p;
  AppendCodePoint(code_point, out);
  return p - at;
}

// A named reference at value[at] ("&" and a letter or digit): appends it and answers the
// number of units read, or 0 when it stays as written.
std::size_t DecodeNamed(std::u16string_view value, std::size_t at, std::u16string* out) {
  const std::u16string_view rest = value.substr(at + 1);
  const NamedReference* longest = nullptr;
  for (const NamedReference& reference : kNamedReferences) {
    if (rest.starts_with(reference.name) &&
        (longest == nullptr || reference.name.size() > longest->name.size())) {
      longest = &reference;
    }
  }
  if (longest == nullptr) return 0;
  const std::size_t after = longest->name.size();
  // In an attribute value, a name without ";" before "=" or an alphanumeric is text.
  if (longest->name.back() != ';' && after < rest.size() &&
      (rest[after] == '=' || IsAsciiAlphanumeric(rest[after]))) {
    return 0;
  }
  *out += longest->characters;
  return 1 + after;
}

}  // namespace

std::u16string DecodeAttributeValue(std::u16string_view value) {
  std::u16string out;
  out.reserve(value.size());
  std::size_t i = 0;
  while (i < value.size()) {
    // The text up to the next "&" as it stands, in one piece.
    const std::size_t amp = std::min(value.find(u'&', i), value.size());
    out.append(value.substr(i, amp - i));
    i = amp;
    if (i == value.size()) break;
    const char16_t next = i + 1 < value.size() ? value[i + 1] : u'\0';
    std::size_t used = 0;
    if (next == '#') {
      used = DecodeNumeric(value, i, &out);
    } else if (IsAsciiAlphanumeric(next)) {
      used = DecodeNamed(value, i, &out);
    }
    if (used == 0) {
      out.push_back(u'&');
      used = 1;
    }
    i += used;
  }
  return out;
}

}  // namespace kpx::host
