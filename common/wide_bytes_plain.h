// The VBScript scan's steps over 64 bytes where the processor has no wider instructions than the
// build's own: the wide form never runs (Runs() is false), and the steps are plain loops that
// answer exactly what wide_bytes_sse2.h answers, so that the scan compiles the same on every
// processor.
#ifndef KPX_COMMON_WIDE_BYTES_PLAIN_H_
#define KPX_COMMON_WIDE_BYTES_PLAIN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kpx::vec::plain::wide_bytes {

inline bool Runs() { return false; }

// Runs `scan()`, with no instructions beyond the build's own.
template <typename Scan>
void Run(const Scan& scan) {
  scan();
}

struct Bytes {
  unsigned char at[64];
};

// The 64 bytes from `at` on (any alignment).
inline Bytes BytesAt(const char* at) {
  Bytes bytes;
  std::memcpy(bytes.at, at, sizeof bytes.at);
  return bytes;
}

// The bytes equal to `c`, bit k for byte k.
inline uint64_t Equal(const Bytes& bytes, char c) {
  uint64_t mask = 0;
  for (std::size_t k = 0; k < sizeof bytes.at; ++k) {
    mask |= uint64_t{bytes.at[k] == static_cast<unsigned char>(c)} << k;
  }
  return mask;
}

// The bytes that are the small ASCII letter `letter` or its capital, bit k for byte k.
inline uint64_t EqualLetter(const Bytes& bytes, char letter) {
  uint64_t mask = 0;
  for (std::size_t k = 0; k < sizeof bytes.at; ++k) {
    mask |= uint64_t{(bytes.at[k] | 0x20) == static_cast<unsigned char>(letter)} << k;
  }
  return mask;
}

// The bytes above 127, bit k for byte k.
inline uint64_t Above127(const Bytes& bytes) {
  uint64_t mask = 0;
  for (std::size_t k = 0; k < sizeof bytes.at; ++k) mask |= uint64_t{bytes.at[k] > 127} << k;
  return mask;
}

// Bit k of the answer is the XOR of bits 0 to k of `bits`.
inline uint64_t PrefixXor(uint64_t bits) {
  for (int shift = 1; shift < 64; shift *= 2) bits ^= bits << shift;
  return bits;
}

}  // namespace kpx::vec::plain::wide_bytes

#endif  // KPX_COMMON_WIDE_BYTES_PLAIN_H_
