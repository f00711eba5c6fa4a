#include "common/name_key.h"

#include "common/text.h"

namespace kpx {
namespace {

// How the locale comparison treats the control bytes 1 and 2, which tag names may hold: as
// characters of their own, as nothing at all, or in some other way. Asked once per process.
enum class ControlBytes { kOwnCharacters, kIgnored, kOther };

ControlBytes ProbeControlBytes() {
  const auto same = [](std::string_view a, std::string_view b) { return LocaleSameText(a, b); };
  if (!same("a\x01", "a") && !same("a\x02", "a") && !same("a\x01", "a\x02") &&
      same("\x01"
           "A",
           "\x01"
           "a")) {
    return ControlBytes::kOwnCharacters;
  }
  if (same("a\x01", "a") && same("a\x02", "a") &&
      same("\x01"
           "a\x02",
           "A") &&
      same("\x01", "\x02")) {
    return ControlBytes::kIgnored;
  }
  return ControlBytes::kOther;
}

ControlBytes LocaleControlBytes() {
  static const ControlBytes control_bytes = ProbeControlBytes();
  return control_bytes;
}

// What a byte of a name gives its key: itself folded onto a small letter, nothing (a control
// byte the locale ignores), or the verdict that the name is irregular.
constexpr int kNoKeyByte = -1;
constexpr int kIrregular = -2;
int KeyByte(unsigned char b, ControlBytes control_bytes) {
  if (b == 1 || b == 2) {
    if (control_bytes == ControlBytes::kOther) return kIrregular;
    if (control_bytes == ControlBytes::kIgnored) return kNoKeyByte;
    return b;
  }
  if (b < 32 || b > 126) return kIrregular;
  return (b >= 'A' && b <= 'Z') ? b - 'A' + 'a' : b;
}

}  // namespace

bool NameKey(std::string_view name, std::string* key) {
  const ControlBytes control_bytes = LocaleControlBytes();
  key->resize(name.size());
  std::size_t length = 0;
  bool control = false;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    const int key_byte = KeyByte(b, control_bytes);
    if (key_byte == kIrregular) return false;
    control = control || b == 1 || b == 2;
    if (key_byte != kNoKeyByte) (*key)[length++] = static_cast<char>(key_byte);
  }
  key->resize(length);
  if (control && key->empty()) key->push_back('\x01');
  return true;
}

bool IsRegularName(std::string_view name) {
  const ControlBytes control_bytes = LocaleControlBytes();
  for (const char c : name) {
    if (KeyByte(static_cast<unsigned char>(c), control_bytes) == kIrregular) return false;
  }
  return true;
}

bool NameHasKey(std::string_view name, std::string_view key) {
  const ControlBytes control_bytes = LocaleControlBytes();
  std::size_t length = 0;
  bool control = false;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    const int key_byte = KeyByte(b, control_bytes);
    control = control || b == 1 || b == 2;
    if (key_byte == kNoKeyByte) continue;
    if (length == key.size() || key[length] != static_cast<char>(key_byte)) return false;
    ++length;
  }
  if (control && length == 0) return key == "\x01";
  return length == key.size();
}

}  // namespace kpx
