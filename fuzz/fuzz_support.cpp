/*
 * Turns raw fuzz bytes into call arguments, records what the called code does with them and aborts
 * the process on the first broken rule. FuzzInput cuts the bytes from the front, so the order of
 * its calls decides which bytes each argument gets. A GuardedBuffer is filled by Store, handed to
 * a hook, then judged by CheckedText and Unchanged. CollectTreeItem copies items into a TreeSink,
 * and CheckStopAndThrow reruns a scan to compare its shorter list with the full one.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kpx::fuzz {
namespace {

// The pre-fill of a host buffer and its guard: a byte no hook writes by itself.
constexpr unsigned char kFill = 0xA5;

}  // namespace

void Fail(const char* file, int line, const char* condition, std::string_view detail) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n  %.*s\n", file, line, condition,
               static_cast<int>(detail.size()), detail.data());
  // abort need not flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // The backslash is escaped too, so a text that literally holds \x41 cannot be confused with an
    // escaped byte.
    if (b >= 32 && b < 127 && b != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

std::string Printable(std::u16string_view text) {
  std::string out;
  for (const char16_t u : text) {
    if (u >= 32 && u < 127 && u != u'\\') {
      out += static_cast<char>(u);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(u));
      out += hex;
    }
  }
  return out;
}

uint8_t FuzzInput::Byte() {
  if (rest_.empty()) return 0;
  const auto b = static_cast<uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return b;
}

std::string_view FuzzInput::Text() {
  const size_t nul = rest_.find('\0');
  const std::string_view text = rest_.substr(0, nul);
  // Without the npos case, nul + 1 would wrap to 0 and the last text would be handed out again on
  // the next call.
  rest_.remove_prefix(nul == std::string_view::npos ? rest_.size() : nul + 1);
  return text;
}

std::string_view FuzzInput::Rest() {
  const std::string_view rest = rest_;
  rest_ = {};
  return rest;
}

std::u16string WidenFuzzBytes(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // An 0xFF with fewer than two bytes after it falls to the else branch and becomes U+00FF. The
    // bytes FF 3D D8 give the single unit 0xD83D.
    if (b == 0xFF && i + 2 < bytes.size()) {
      const auto lo = static_cast<unsigned char>(bytes[i + 1]);
      const auto hi = static_cast<unsigned char>(bytes[i + 2]);
      out += static_cast<char16_t>(lo | (hi << 8));
      i += 2;
    } else {
      out += static_cast<char16_t>(b);
    }
  }
  return out;
}

// find gives npos, the largest size_t, when there is no NUL, so min then picks the whole length.
// The allocation waits for the body because data_ is declared before size_ and would be
// initialised first.
ExactText::ExactText(std::string_view text) : size_(std::min(text.size(), text.find('\0'))) {
  data_ = std::make_unique<char[]>(size_ + 1);
  std::memcpy(data_.get(), text.data(), size_);
  data_[size_] = '\0';
}

ExactText16::ExactText16(std::u16string_view text)
    : size_(std::min(text.size(), text.find(u'\0'))) {
  data_ = std::make_unique<char16_t[]>(size_ + 1);
  std::copy_n(text.data(), size_, data_.get());
  data_[size_] = u'\0';
}

// before_ copies bytes_, which relies on bytes_ being declared first.
GuardedBuffer::GuardedBuffer() : bytes_(kCapacity + kGuardSize, kFill), before_(bytes_) {}

void GuardedBuffer::Store(std::string_view text) {
  FUZZ_CHECK(text.size() < kCapacity, "a stored text must fit the buffer");
  std::memcpy(bytes_.data(), text.data(), text.size());
  bytes_[text.size()] = 0;
  // The snapshot includes the stored text and the guard, so Unchanged compares against the state
  // just before the hook runs.
  before_ = bytes_;
}

std::string_view GuardedBuffer::CheckedText() const {
  for (size_t i = kCapacity; i < bytes_.size(); ++i) {
    FUZZ_CHECK(bytes_[i] == kFill, "a hook wrote past the end of the host buffer");
  }
  const auto* begin = reinterpret_cast<const char*>(bytes_.data());
  const void* nul = std::memchr(begin, 0, kCapacity);
  FUZZ_CHECK(nul != nullptr, "the host buffer holds no NUL within its capacity");
  return {begin, static_cast<size_t>(static_cast<const char*>(nul) - begin)};
}

bool GuardedBuffer::Unchanged() const { return bytes_ == before_; }

KpxBool KPX_CALL CollectTreeItem(const TTreeItem* item, void* user_data) {
  auto* sink = static_cast<TreeSink*>(user_data);
  FUZZ_CHECK(!sink->stopped, "the item callback was called again after it answered false");
  FUZZ_CHECK(item != nullptr, "null item");
  FUZZ_CHECK(item->Label != nullptr, "null Label");
  FUZZ_CHECK(item->Language != nullptr, "null Language");
  // The index is taken before the push, so calls count from 0. The item is recorded before the
  // throw or the false answer, which is why a cut scan still includes the item it was cut at.
  const int call = static_cast<int>(sink->items.size());
  sink->items.push_back({item->Label, item->Start, item->End, item->Language});
  if (call == sink->throw_at) throw TreeCallbackError{};
  if (call == sink->stop_at) {
    sink->stopped = true;
    return 0;
  }
  return 1;
}

void CheckStopAndThrow(const std::function<void(TreeSink&)>& scan,
                       const std::vector<TreeItemCopy>& full, uint8_t control, bool contained) {
  // Besides having nothing to cut, an empty list would make the modulo below divide by zero.
  if (full.empty()) return;
  // Bit 0 of control chooses throw or stop and the other bits choose the item. With control 7 and
  // five items, 7 >> 1 is 3, so the callback throws at item 3 and four items are expected.
  const int at = static_cast<int>((control >> 1) % full.size());
  TreeSink sink;
  bool thrown = false;
  if (control & 1) {
    sink.throw_at = at;
    try {
      scan(sink);
    } catch (const TreeCallbackError&) {
      thrown = true;
    }
    // Exactly one outcome passes: an exception that arrives when contained is false, or none when
    // it is true.
    FUZZ_CHECK(thrown != contained, contained
                                        ? "the callback's exception left the hook"
                                        : "the callback's exception did not reach the caller");
  } else {
    sink.stop_at = at;
    scan(sink);
  }
  const std::vector<TreeItemCopy> prefix(full.begin(), full.begin() + at + 1);
  FUZZ_CHECK(sink.items == prefix, "items of a scan cut short at item " + std::to_string(at) +
                                       " differ from the first ones of the whole scan");
}

void CheckTreeItemOrder(const std::vector<TreeItemCopy>& items, size_t content_length,
                        std::string_view language) {
  // Starting at 0 makes the first check reject a negative Start as well. With Start <= End checked
  // next, End cannot be negative when it is cast to size_t.
  int32_t previous_end = 0;
  for (const TreeItemCopy& item : items) {
    const std::string where = "item " + Printable(item.label) + " at " +
                              std::to_string(item.start) + ".." + std::to_string(item.end);
    FUZZ_CHECK(item.start >= previous_end, "items out of text order: " + where);
    FUZZ_CHECK(item.start <= item.end, "Start after End: " + where);
    FUZZ_CHECK(static_cast<size_t>(item.end) <= content_length, "End past the content: " + where);
    FUZZ_CHECK(item.language == language,
               "language label " + Printable(item.language) + ", passed " + Printable(language));
    previous_end = item.end;
  }
}

}  // namespace kpx::fuzz
