// The two steps of the scans that the compiler's generic vector operations cannot say, in plain
// code for processors without SSE2; exactly what vector_steps_sse2.h answers. The wide form never
// runs there (wide_block_plain.h).
#ifndef KPX_COMMON_VECTOR_STEPS_PLAIN_H_
#define KPX_COMMON_VECTOR_STEPS_PLAIN_H_

#include <cstddef>
#include <cstdint>

#include "common/vector_types.h"
#include "common/wide_block_plain.h"
#include "common/wide_table_plain.h"

namespace kpx::vec::plain {

// The high bit of each byte of the marks, byte k in bit k.
inline uint32_t ByteMask(ByteMarks marks) {
  uint32_t mask = 0;
  for (std::size_t k = 0; k < sizeof(ByteMarks); ++k) {
    mask |= static_cast<uint32_t>(static_cast<uint8_t>(marks[k]) >> 7) << k;
  }
  return mask;
}

// The units of two vectors as sixteen bytes, in order, each read as a signed 16-bit number and
// saturated to a signed byte (see vector_steps_sse2.h).
inline Bytes Narrow(Units first, Units second) {
  Bytes bytes;
  for (std::size_t k = 0; k < 2 * kLanes; ++k) {
    const auto unit = static_cast<int16_t>(k < kLanes ? first[k] : second[k - kLanes]);
    const int16_t saturated = unit < -128 ? -128 : unit > 127 ? 127 : unit;
    bytes[k] = static_cast<char>(static_cast<int8_t>(saturated));
  }
  return bytes;
}

}  // namespace kpx::vec::plain

#endif  // KPX_COMMON_VECTOR_STEPS_PLAIN_H_
