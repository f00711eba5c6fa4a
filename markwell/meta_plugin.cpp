#include "markwell/meta_plugin.h"

#include <cassert>
#include <string>

#include "common/compact_tag.h"
#include "common/name_key.h"
#include "common/tag.h"
#include "common/text.h"
#include "markwell/host_text.h"

namespace kpx {
namespace {

// The reply handed back on every call: empty, owned by the module, valid while it is loaded.
constexpr char kEmptyReply[] = "";

constexpr bool IsDecimalDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit, or -1 for any other byte.
constexpr int HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decimal digits with an optional sign, the whole of `text`, within the signed 32-bit range.
bool ReadDecimal(std::string_view text, int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // The magnitude may reach 2^31 for a negative number; one more digit beyond the limit is
  // enough to tell that the number is out of range, so the loop stops there.
  const int64_t limit = negative ? int64_t{2147483648} : int64_t{2147483647};
  int64_t magnitude = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsDecimalDigit(c)) return false;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return false;
  }
  value = static_cast<int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// Hexadecimal digits, the whole of `text`, at most eight of them significant; the 32 bits read
// as a signed number.
bool ReadHexadecimal(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  uint32_t bits = 0;
  int significant = 0;
  for (const char ch : text) {
    const int digit = HexDigitValue(static_cast<unsigned char>(ch));
    if (digit < 0) return false;
    if (significant > 0 || digit != 0) {
      if (++significant > 8) return false;
    }
    bits = (bits << 4) | static_cast<uint32_t>(digit);
  }
  value = static_cast<int32_t>(bits);
  return true;
}

}  // namespace

int32_t IntFromText(std::string_view text, int32_t default_value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int32_t value = 0;
  bool read = false;
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    read = ReadHexadecimal(text.substr(1), value);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    read = ReadHexadecimal(text.substr(2), value);
  } else {
    read = ReadDecimal(text, value);
  }
  return read ? value : default_value;
}

namespace {

// The edit of one attribute and the refresh rule, on a TTag or on a CompactTag read from the
// same text, which answer alike.
template <typename Tag>
void EditTag(Tag& tag, std::string_view attribute_name, std::string_view new_value) {
  tag.SetAttribute(attribute_name, new_value);

  // Copies: the refresh rule changes the list these values live in.
  const std::string http_equiv(tag.GetAttribute("http-equiv"));
  const std::string url(tag.GetAttribute("url"));
  const std::string content(tag.GetAttribute("content"));

  // A refresh instruction carries its target inside the content ("5;url=next.html"); a separate
  // url attribute is folded in there. A content of 0, the instant redirect, counts as well;
  // contents that are not a number of seconds (negative ones included) are left alone.
  if (LocaleSameText(http_equiv, "refresh") && !url.empty() && IntFromText(content, -1) >= 0) {
    tag.SetAttribute("url", "");
    tag.SetAttribute("content", content + ";url=" + url);
  }
}

}  // namespace

bool EditMetaTagPlain(std::string_view tag_text, std::string_view attribute_name,
                      std::string_view new_value, std::size_t limit, std::string* edited) {
  TTag tag;
  tag.SetText(tag_text);
  EditTag(tag, attribute_name, new_value);
  *edited = tag.GetText();
  return edited->size() < limit;
}

bool EditMetaTag(std::string_view tag_text, std::string_view attribute_name,
                 std::string_view new_value, std::size_t limit, std::string* edited) {
  // Names that only the locale compares are left to the attribute list.
  if (!IsRegularName(attribute_name)) {
    return EditMetaTagPlain(tag_text, attribute_name, new_value, limit, edited);
  }
  CompactTag tag;
  if (!tag.SetText(tag_text)) {
    return EditMetaTagPlain(tag_text, attribute_name, new_value, limit, edited);
  }
  EditTag(tag, attribute_name, new_value);
  return tag.GetText(limit, edited);
}

KpxBool KPX_CALL MetaAttributeHook(const char* attribute_name, const char* new_value,
                                   char* tag_text_buffer, const char** reply) {
  assert(tag_text_buffer != nullptr && reply != nullptr);
  *reply = kEmptyReply;
  // The buffer is read to the end before it is written, in one final copy.
  std::string edited;
  if (EditMetaTag(tag_text_buffer, InputText(attribute_name), InputText(new_value),
                  KPX_HOST_BUFFER_CAPACITY, &edited)) {
    WriteHostBuffer(edited, tag_text_buffer);
  }
  return 1;
}

}  // namespace kpx
