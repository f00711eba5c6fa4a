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

// 64 bytes in one vector, for the compiler's generic vector operations (which it makes of the
// build's own instructions); wrapped as in wide_bytes_sse2.h.
using Vector = unsigned char __attribute__((vector_size(64)));
struct Bytes {
  Vector at;
};

// The 64 bytes from `from` on (any alignment) into `bytes`. (Taken by pointer: a function
// compiled for AVX-512 would hand a Bytes back in a register, any other in memory.)
inline void Load(const char* from, Bytes* bytes) {
  std::memcpy(&bytes->at, from, sizeof bytes->at);
}

// The bytes equal to `c`, bit k for byte k.
inline uint64_t Equal(const Bytes& bytes, char c) {
  uint64_t mask = 0;
  for (std::size_t k = 0; k < sizeof bytes.at; ++k) {
    mask |= uint64_t{bytes.at[k] == static_cast<unsigned char>(c)} << k;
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

// `byte` in place of byte k of `bytes` where bit k of `where` is set.
inline void Put(uint64_t where, char byte, Bytes* bytes) {
  for (std::size_t k = 0; k < sizeof bytes->at; ++k) {
    if ((where >> k & 1) != 0) bytes->at[k] = static_cast<unsigned char>(byte);
  }
}

}  // namespace kpx::vec::plain::wide_bytes

#endif  // KPX_COMMON_WIDE_BYTES_PLAIN_H_
