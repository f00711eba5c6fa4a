// Helpers shared by the fuzz targets.
//
// Every target defines the two libFuzzer entry points declared here. With the fuzz preset the
// libFuzzer driver calls them; in every other build replay_main.cpp does, running the seed and
// regression inputs once, so they also run as plain tests (under the sanitizers in the sanitize
// build). A target checks invariants of the unit it drives and reports a broken one through
// FUZZ_CHECK, which prints what failed and aborts, so that libFuzzer keeps the input.
//
// The inputs a target hands to the code under test are allocated at exactly their size, the NUL
// included, so that AddressSanitizer reports any read past the end of a text; host buffers are
// exactly KPX_HOST_BUFFER_CAPACITY bytes followed by guard bytes that must stay untouched.
#ifndef KPX_FUZZ_FUZZ_SUPPORT_H_
#define KPX_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/host_contract.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kpx::fuzz {

// Prints the broken invariant and aborts.
[[noreturn]] void Fail(const char* file, int line, const char* condition, std::string_view detail);

#define FUZZ_CHECK(condition, detail)                                              \
  do {                                                                             \
    if (!(condition)) ::kpx::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (false)

// A readable rendering of a text for failure messages: printable ASCII as is, the rest as \xNN
// (8-bit) or \uNNNN (16-bit).
std::string Printable(std::string_view text);
std::string Printable(std::u16string_view text);

// Cuts one fuzz input into the pieces a call needs. Texts are separated by NUL bytes, which no
// text that crosses the host boundary can hold; control bytes are taken from the front.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, or 0 once the input is used up.
  uint8_t Byte();
  // The text up to the next NUL (which is consumed), or all that is left.
  std::string_view Text();
  // Everything not yet taken.
  std::string_view Rest();
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// 16-bit content from fuzz bytes: every byte becomes the character of that code (so dictionary
// words stay words), except that 0xFF followed by two bytes gives the 16-bit unit they spell,
// little-endian (so surrogates, characters above 255 and NULs inside the text occur too).
std::u16string WidenFuzzBytes(std::string_view bytes);

// A NUL-terminated text in an allocation of exactly its length plus the NUL. The text is cut at
// its first NUL, as a host hands it over.
class ExactText {
 public:
  explicit ExactText(std::string_view text);
  const char* get() const { return data_.get(); }
  size_t size() const { return size_; }
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_;
};

class ExactText16 {
 public:
  explicit ExactText16(std::u16string_view text);
  const char16_t* get() const { return data_.get(); }
  size_t size() const { return size_; }
  std::u16string_view view() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<char16_t[]> data_;
  size_t size_;
};

// A host buffer: KPX_HOST_BUFFER_CAPACITY writable bytes followed by guard bytes. Its bytes are
// pre-filled with a pattern, so that a hook that leaves a result unwritten can be told apart.
class GuardedBuffer {
 public:
  static constexpr size_t kCapacity = KPX_HOST_BUFFER_CAPACITY;
  static constexpr size_t kGuardSize = 64;

  GuardedBuffer();
  // Stores `text` and its NUL from the first byte; REQUIRES text.size() < kCapacity.
  void Store(std::string_view text);
  char* data() { return reinterpret_cast<char*>(bytes_.data()); }
  // Checks that the guard bytes are untouched and that a NUL stands within the capacity;
  // returns the text before it.
  std::string_view CheckedText() const;
  // True when no byte of the buffer differs from what Store (or the pre-fill) left there.
  bool Unchanged() const;

 private:
  std::vector<unsigned char> bytes_;
  std::vector<unsigned char> before_;
};

// A copy of one TTreeItem, made while the callback runs.
struct TreeItemCopy {
  std::u16string label;
  int32_t start;
  int32_t end;
  std::string language;
  friend bool operator==(const TreeItemCopy&, const TreeItemCopy&) = default;
};

// The user data of CollectTreeItem: what it saw and how it answers. It answers false to the
// call numbered `stop_at` (from 0) and throws TreeCallbackError from the call numbered
// `throw_at`; a negative number never does. Any call after a false answer breaks the rules.
struct TreeSink {
  std::vector<TreeItemCopy> items;
  int stop_at = -1;
  int throw_at = -1;
  bool stopped = false;
};
struct TreeCallbackError {};

KpxBool KPX_CALL CollectTreeItem(const TTreeItem* item, void* user_data);

// Scans again with the callback answering false to, or throwing from, the item that `control`
// picks among those of `full` (the items of a scan answered true throughout), and checks that
// exactly the items up to that one arrive, that a false answer ends the scan at once and that
// the exception reaches the caller of `scan`, or, for a `contained` scan (a module's hook behind
// its exception barrier), that the scan returns as if the content ended there.
void CheckStopAndThrow(const std::function<void(TreeSink&)>& scan,
                       const std::vector<TreeItemCopy>& full, uint8_t control,
                       bool contained = false);

// Checks what every scanner promises about its items: text order (each item starts at or after
// the end of the one before), 0 <= Start <= End <= content_length, the language label as given.
void CheckTreeItemOrder(const std::vector<TreeItemCopy>& items, size_t content_length,
                        std::string_view language);

}  // namespace kpx::fuzz

#endif  // KPX_FUZZ_FUZZ_SUPPORT_H_
