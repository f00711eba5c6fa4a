// SmallBuffer: a growable array of plain values whose first N live inside the object, so that
// a hook that needs only a little room (the label of an item, the 8-bit form of a short block)
// takes nothing from the heap. Past N the values move to a heap array once and stay there.
// Only for trivially copyable values; new values are left unset.
#ifndef KPX_COMMON_SMALL_BUFFER_H_
#define KPX_COMMON_SMALL_BUFFER_H_

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

namespace kpx {

template <typename T, std::size_t N>
class SmallBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  SmallBuffer() = default;
  SmallBuffer(const SmallBuffer&) = delete;
  SmallBuffer& operator=(const SmallBuffer&) = delete;

  T* data() { return on_heap_ ? heap_.data() : local_.data(); }
  const T* data() const { return on_heap_ ? heap_.data() : local_.data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& back() { return data()[size_ - 1]; }

  void resize(std::size_t size) {
    if (!on_heap_ && size > N) {
      heap_.resize(size);
      std::memcpy(heap_.data(), local_.data(), size_ * sizeof(T));
      on_heap_ = true;
    } else if (on_heap_) {
      heap_.resize(size);
    }
    size_ = size;
  }
  // Makes room for `capacity` values, so that growing up to that size never moves them again.
  void reserve(std::size_t capacity) {
    if (capacity <= N) return;
    if (!on_heap_) {
      heap_.reserve(capacity);
      heap_.resize(size_);
      std::memcpy(heap_.data(), local_.data(), size_ * sizeof(T));
      on_heap_ = true;
    } else {
      heap_.reserve(capacity);
    }
  }
  void push_back(const T& value) {
    resize(size_ + 1);
    back() = value;
  }
  // Removes the first `count` values; the others move to the front.
  void erase_front(std::size_t count) {
    std::memmove(data(), data() + count, (size_ - count) * sizeof(T));
    resize(size_ - count);
  }

 private:
  std::array<T, N> local_;
  std::vector<T> heap_;
  std::size_t size_ = 0;
  bool on_heap_ = false;
};

}  // namespace kpx

#endif  // KPX_COMMON_SMALL_BUFFER_H_
