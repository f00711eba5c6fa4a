// The two steps of the scans that the compiler's generic vector operations cannot say, in SSE2's
// instructions (x86, both the 64-bit build and the 32-bit Windows build with -msse2), and the
// wide block of the scans' wide form, chosen at run time (wide_block_x86.h).
#ifndef KPX_COMMON_VECTOR_STEPS_SSE2_H_
#define KPX_COMMON_VECTOR_STEPS_SSE2_H_

#include <bit>
#include <cstdint>

#include "common/vector_types.h"
#include "common/wide_block_x86.h"
#include "common/wide_table_x86.h"

namespace kpx::vec::sse2 {

// The high bit of each byte of the marks, byte k in bit k.
inline uint32_t ByteMask(ByteMarks marks) {
  return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(std::bit_cast<Bytes>(marks)));
}

// The units of two vectors as sixteen bytes, in order, each read as a signed 16-bit number and
// saturated to a signed byte: a unit below 128 as itself, 128 to 0x7FFF as 0x7F, 0xFF80 and up
// as their low byte, the rest of 0x8000 and up as 0x80. So only an ASCII unit gives an ASCII
// byte below 0x7F, and only the NUL unit the NUL byte.
inline Bytes Narrow(Units first, Units second) {
  return __builtin_ia32_packsswb128(std::bit_cast<Shorts>(first), std::bit_cast<Shorts>(second));
}

}  // namespace kpx::vec::sse2

#endif  // KPX_COMMON_VECTOR_STEPS_SSE2_H_
