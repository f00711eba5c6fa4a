// Steps over 64 bytes of 8-bit text in one 64-byte vector, for the VBScript scan's wide form on
// x86 processors that have AVX-512BW: byte compares into 64-bit masks, and the prefix XOR of a
// mask by one carry-less multiplication (PCLMULQDQ). The builds ask only for SSE2, so the wide
// form is compiled for these instructions on its own (Run, which takes in everything that the
// scan calls) and chosen at run time, once, by Runs(). The units of a text become bytes through
// the scans' wide block (wide_block_x86.h). Only x86 builds (KPX_VECTOR_STEPS sse2) include it.
#ifndef KPX_COMMON_WIDE_BYTES_SSE2_H_
#define KPX_COMMON_WIDE_BYTES_SSE2_H_

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace kpx::vec::sse2::wide_bytes {

// Runs `scan()` compiled for the instructions of the wide form: those of the wide block
// (AVX-512BW and the bit steps BMI, BMI2, POPCNT) and the carry-less multiplication.
// Everything that the scan calls is compiled into it, so for those instructions too.
// REQUIRES: Runs().
template <typename Scan>
__attribute__((target("avx512bw,bmi,bmi2,popcnt,pclmul"), flatten)) void Run(const Scan& scan) {
  scan();
}

// Whether this processor (and its system, which must save the wide registers) runs the wide
// form.
inline bool Runs() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
         __builtin_cpu_supports("pclmul");
}

// 64 bytes in one vector, for the compiler's generic vector operations; wrapped, so that
// functions compiled without AVX-512 can hand it on by reference (as a value it is passed in
// another way by functions compiled for AVX-512 than by others).
using Vector = unsigned char __attribute__((vector_size(64)));
struct Bytes {
  Vector at;
};

// The 64 bytes from `from` on (any alignment) into `bytes`. (Taken by pointer: a function
// compiled for AVX-512 would hand a Bytes back in a register, any other in memory.)
inline void Load(const char* from, Bytes* bytes) {
  std::memcpy(&bytes->at, from, sizeof bytes->at);
}

using SignedVector = char __attribute__((vector_size(64)));

// The bytes equal to `c`, bit k for byte k.
__attribute__((target("avx512bw"))) inline uint64_t Equal(const Bytes& bytes, char c) {
  return __builtin_ia32_cmpb512_mask(reinterpret_cast<const SignedVector&>(bytes.at),
                                     SignedVector{} + c, 0, ~uint64_t{0});
}

// The bytes above 127, bit k for byte k: read as signed bytes, they are those below zero.
__attribute__((target("avx512bw"))) inline uint64_t Above127(const Bytes& bytes) {
  return __builtin_ia32_cmpb512_mask(reinterpret_cast<const SignedVector&>(bytes.at),
                                     SignedVector{}, 1, ~uint64_t{0});
}

// Bit k of the answer is the XOR of bits 0 to k of `bits`: the product, without carries, of
// `bits` and a number of 64 ones, whose low half sums each bit into every bit above it.
__attribute__((target("pclmul"))) inline uint64_t PrefixXor(uint64_t bits) {
  using Halves = long long __attribute__((vector_size(16)));
  const Halves product =
      __builtin_ia32_pclmulqdq128(Halves{static_cast<long long>(bits), 0}, Halves{-1, -1}, 0);
  return static_cast<uint64_t>(product[0]);
}

// `byte` in place of byte k of `bytes` where bit k of `where` is set.
__attribute__((target("avx512bw"))) inline void Put(uint64_t where, char byte, Bytes* bytes) {
  __m512i vector;
  std::memcpy(&vector, &bytes->at, sizeof vector);
  vector = _mm512_mask_blend_epi8(where, vector, _mm512_set1_epi8(byte));
  std::memcpy(&bytes->at, &vector, sizeof vector);
}

}  // namespace kpx::vec::sse2::wide_bytes

#endif  // KPX_COMMON_WIDE_BYTES_SSE2_H_
