// A block of 64 units in one 64-byte vector, for the scans' wide form on x86 processors that
// have AVX-512BW (see unit_vectors.h for blocks). The builds ask only for SSE2, so a wide scan
// is compiled for the wider instructions on its own (Run, which takes in everything that the
// scan calls) and chosen at run time, once, by Runs().
#ifndef KPX_COMMON_WIDE_BLOCK_X86_H_
#define KPX_COMMON_WIDE_BLOCK_X86_H_

#include <cstddef>
#include <cstdint>

namespace kpx::vec::sse2::wide {

// Runs `scan()` compiled for the instructions of the wide form: byte compares into 64-bit masks
// and the narrowing (AVX-512BW), and the bit steps that the masks want (BMI, BMI2, POPCNT).
// Everything that the scan calls is compiled into it, so for those instructions too.
// REQUIRES: Runs().
template <typename Scan>
__attribute__((target("avx512bw,bmi,bmi2,popcnt"), flatten)) void Run(const Scan& scan) {
  scan();
}

// Whether this processor (and its system, which must save the wide registers) runs the wide
// form.
inline bool Runs() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}

using Bytes = char __attribute__((vector_size(64)));
using HalfBytes = char __attribute__((vector_size(32)));
using Units = short __attribute__((vector_size(64), may_alias));

// One block of a text: its 64 units as bytes, each unit below 128 as itself and every other
// unit as a byte of 128 or more (unsigned saturation), so that only an ASCII unit gives an
// ASCII byte and only the NUL unit the NUL byte.
struct Block {
  const char16_t* start;  // the block's unit 0
  Bytes bytes;
};

// The block that holds `at`. The block is read whole: 128 aligned bytes never cross a page, so
// its units before the text and after the NUL can be read; the scan never looks at them
// (AddressSanitizer would count them as an overflow, so the loads are exempt from its checks).
__attribute__((target("avx512bw"), no_sanitize("address"))) inline Block BlockAt(
    const char16_t* at) {
  const auto address = reinterpret_cast<uintptr_t>(at);
  const auto* start = reinterpret_cast<const char16_t*>(address & ~uintptr_t{127});
  const Units low = *reinterpret_cast<const Units*>(start);
  const Units high = *reinterpret_cast<const Units*>(start + 32);
  const HalfBytes first = __builtin_ia32_pmovuswb512_mask(low, HalfBytes{}, ~0u);
  const HalfBytes second = __builtin_ia32_pmovuswb512_mask(high, HalfBytes{}, ~0u);
  return Block{start, __builtin_shufflevector(first, second, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                              12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                              25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                                              38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50,
                                              51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63)};
}

// The units of the block equal to the ASCII character `c`, bit k for unit k.
__attribute__((target("avx512bw"))) inline uint64_t Equal(const Block& block, char c) {
  return __builtin_ia32_cmpb512_mask(block.bytes, Bytes{} + c, 0, ~uint64_t{0});
}

}  // namespace kpx::vec::sse2::wide

#endif  // KPX_COMMON_WIDE_BLOCK_X86_H_
