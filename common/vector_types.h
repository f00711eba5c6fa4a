// The vector types of the scans (unit_vectors.h) and of their two processor-specific steps
// (vector_steps_*.h): GCC's vector extension, which clang reads as well.
#ifndef KPX_COMMON_VECTOR_TYPES_H_
#define KPX_COMMON_VECTOR_TYPES_H_

#include <cstddef>
#include <cstdint>

namespace kpx::vec {

// Eight code units; a comparison answers all ones in every lane where it holds and 0 elsewhere.
using Units = uint16_t __attribute__((vector_size(16), may_alias));
using Marks = int16_t __attribute__((vector_size(16)));
inline constexpr std::size_t kLanes = sizeof(Units) / sizeof(uint16_t);
inline constexpr std::size_t kBlockUnits = 64;

// Sixteen bytes, and the marks of a comparison of them; the units as signed 16-bit lanes.
using Bytes = char __attribute__((vector_size(16)));
using ByteMarks = signed char __attribute__((vector_size(16)));
using Shorts = short __attribute__((vector_size(16)));

}  // namespace kpx::vec

#endif  // KPX_COMMON_VECTOR_TYPES_H_
