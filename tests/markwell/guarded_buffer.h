// A host buffer of exactly KPX_HOST_BUFFER_CAPACITY bytes followed by guard bytes, for tests
// that check a hook never writes past the buffer and leaves it alone when a result won't fit.
#ifndef KPX_TESTS_MARKWELL_GUARDED_BUFFER_H_
#define KPX_TESTS_MARKWELL_GUARDED_BUFFER_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/host_contract.h"

namespace kpx::testing {

class GuardedBuffer {
 public:
  static constexpr std::size_t kCapacity = KPX_HOST_BUFFER_CAPACITY;
  static constexpr std::size_t kGuardSize = 64;
  static constexpr char kFill = '\x5A';
  static constexpr char kGuard = '\xA5';

  // The buffer holds `initial` and its NUL; the rest of the capacity holds a fill pattern.
  explicit GuardedBuffer(std::string_view initial = {}) : bytes_(kCapacity + kGuardSize, kGuard) {
    std::fill_n(bytes_.begin(), kCapacity, kFill);
    std::copy(initial.begin(), initial.end(), bytes_.begin());
    bytes_[initial.size()] = '\0';
    snapshot_ = bytes_;
  }

  char* data() { return bytes_.data(); }

  // The NUL-terminated text at the start of the buffer.
  std::string Text() const {
    const auto end = std::find(bytes_.begin(), bytes_.begin() + kCapacity, '\0');
    return std::string(bytes_.begin(), end);
  }
  // True when no byte of the buffer or its guard changed since construction.
  bool Untouched() const { return bytes_ == snapshot_; }
  // True when no guard byte after the capacity changed.
  bool GuardsIntact() const {
    return std::all_of(bytes_.begin() + kCapacity, bytes_.end(),
                       [](char c) { return c == kGuard; });
  }

 private:
  std::vector<char> bytes_;
  std::vector<char> snapshot_;
};

}  // namespace kpx::testing

#endif  // KPX_TESTS_MARKWELL_GUARDED_BUFFER_H_
