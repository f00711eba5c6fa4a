// Vector tests of 16-bit code units for scans of NUL-terminated texts whose length nobody knows
// beforehand, in the compiler's vector type and two steps of the target's own (SSE2 on x86,
// plain code elsewhere).
//
// A scan reads its text in aligned vectors of eight units, and the terminating NUL is one of the
// units it stops at, so it finds the end as it goes instead of measuring the text first. An
// aligned vector never crosses a page, so a vector that holds one unit of the text can be read
// whole: its units before the text's first unit or after the NUL lie on a page of the text.
// Those units are never looked at: a scan masks the lanes before its start, and it stops at the
// NUL at the latest, so it never reads past the vector that holds the NUL. AddressSanitizer
// counts the lanes outside the text as an overflow, so the one load is exempt from its checks
// (valgrind's memcheck accepts such aligned loads as they are).
#ifndef KPX_COMMON_UNIT_VECTORS_H_
#define KPX_COMMON_UNIT_VECTORS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The vector types (vector_types.h), and the two steps that have no form in the compiler's
// generic vector operations: ByteMask (the high bit of each byte of a comparison's marks, byte k
// in bit k) and Narrow (two vectors of units as sixteen bytes, with signed saturation). The
// build picks their form for the target's processor: SSE2's instructions on x86, which both
// builds have (the 32-bit Windows build asks for it with -msse2), plain code elsewhere
// (vector_steps_sse2.h, vector_steps_plain.h; CMake's KPX_VECTOR_STEPS).
#include "common/vector_types.h"
#include "kpx_vector_steps.h"

namespace kpx::vec {

// The start of the aligned vector that holds the unit at `at`. REQUIRES: `at` is aligned as a
// char16_t is.
inline const char16_t* VectorStart(const char16_t* at) {
  const auto address = reinterpret_cast<uintptr_t>(at);
  return reinterpret_cast<const char16_t*>(address & ~uintptr_t{sizeof(Units) - 1});
}

// The aligned vector at `vector`. REQUIRES: `vector` is aligned (VectorStart) and holds at least
// one unit of a text that the caller may read.
__attribute__((no_sanitize("address"))) inline Units VectorAt(const char16_t* vector) {
  return *reinterpret_cast<const Units*>(vector);
}

// The marks as eight bits, lane k in bit k.
inline uint32_t MaskOf(Marks marks) {
  return ByteMask(std::bit_cast<ByteMarks>(Narrow(std::bit_cast<Units>(marks), Units{})));
}

// The index of the first marked lane, or kLanes when none is.
inline std::size_t FirstLane(Marks marks) {
  const uint32_t bits = ByteMask(std::bit_cast<ByteMarks>(marks));  // two bits per lane
  return bits == 0 ? kLanes : static_cast<std::size_t>(std::countr_zero(bits)) / 2;
}

// kFromLane[k] marks the lanes from k on.
inline constexpr Marks kFromLane[kLanes] = {
    {-1, -1, -1, -1, -1, -1, -1, -1}, {0, -1, -1, -1, -1, -1, -1, -1},
    {0, 0, -1, -1, -1, -1, -1, -1},   {0, 0, 0, -1, -1, -1, -1, -1},
    {0, 0, 0, 0, -1, -1, -1, -1},     {0, 0, 0, 0, 0, -1, -1, -1},
    {0, 0, 0, 0, 0, 0, -1, -1},       {0, 0, 0, 0, 0, 0, 0, -1}};

// The first unit from `at` on that `test` marks or that is the terminating NUL. `test` takes
// Units and answers Marks.
template <typename Test>
inline const char16_t* FirstStop(const char16_t* at, Test test) {
  const char16_t* vector = VectorStart(at);
  Units units = VectorAt(vector);
  std::size_t lane = FirstLane((test(units) | (units == 0)) & kFromLane[at - vector]);
  while (lane == kLanes) {
    vector += kLanes;
    units = VectorAt(vector);
    lane = FirstLane(test(units) | (units == 0));
  }
  return vector + lane;
}

// The number of units from `at` before the terminating NUL, or `limit` when no NUL comes
// before it. Reads no vector past the one that holds the NUL or the unit before `limit`.
inline std::size_t UnitsBeforeNulWithin(const char16_t* at, std::size_t limit) {
  if (limit == 0) return 0;
  const char16_t* const end = at + limit;
  const char16_t* vector = VectorStart(at);
  std::size_t lane = FirstLane((VectorAt(vector) == 0) & kFromLane[at - vector]);
  while (lane == kLanes) {
    vector += kLanes;
    if (vector >= end) return limit;
    lane = FirstLane(VectorAt(vector) == 0);
  }
  const char16_t* const nul = vector + lane;
  return nul < end ? static_cast<std::size_t>(nul - at) : limit;
}

// The index of the first of the `count` units from `at` that `test` marks, or `count` when none
// is: for texts whose length is known. Reads only those units, eight at a time while eight are
// left, the rest through a copy.
template <typename Test>
inline std::size_t FirstMarkedWithin(const char16_t* at, std::size_t count, Test test) {
  std::size_t done = 0;
  for (; count - done >= kLanes; done += kLanes) {
    Units units;
    std::memcpy(&units, at + done, sizeof units);
    const std::size_t lane = FirstLane(test(units));
    if (lane != kLanes) return done + lane;
  }
  if (done == count) return count;
  Units rest{};
  std::memcpy(&rest, at + done, (count - done) * sizeof(char16_t));
  const std::size_t lane = FirstLane(test(rest) & ~kFromLane[count - done]);
  return lane == kLanes ? count : done + lane;
}

// Blocks of 64 units as bit masks, for scans that stop often: a block is read once, narrowed to
// bytes, and each set of stops it holds becomes one 64-bit mask (bit k for the block's unit k)
// whose stops are taken lowest first, instead of a vector read and a loop exit per stop. A block
// is 128 aligned bytes, so it never crosses a page; its vectors are read from the one that holds
// the text's first unit on and up to the one that holds the NUL, never further.

// One block of a NUL-terminated text, narrowed (see Narrow). Vectors that were not read, before
// the text's first unit or after the NUL, read as NUL bytes.
struct UnitBlock {
  const char16_t* start;  // the block's unit 0
  Bytes bytes[4];
};

// The block that holds `at`, a unit of the text that begins at `text` (both up to its NUL).
inline UnitBlock BlockAt(const char16_t* text, const char16_t* at) {
  const auto address = reinterpret_cast<uintptr_t>(at);
  UnitBlock block{reinterpret_cast<const char16_t*>(address & ~uintptr_t{2 * kBlockUnits - 1}), {}};
  const char16_t* const first = VectorStart(text);
  const std::size_t first_vector =
      first > block.start ? static_cast<std::size_t>(first - block.start) / kLanes : 0;
  // Each vector is read only once the ones before it are known to hold no NUL; in the text's
  // first vector, units before the text are no NUL of it.
  const Marks in_text = first >= block.start ? kFromLane[text - first] : kFromLane[0];
  bool more = true;
  const auto take = [&](std::size_t k) {
    if (!more || k < first_vector) return Units{};
    const Units units = VectorAt(block.start + k * kLanes);
    const Marks nuls = k == first_vector ? (units == 0) & in_text : units == 0;
    more = ByteMask(std::bit_cast<ByteMarks>(nuls)) == 0;
    return units;
  };
  for (std::size_t j = 0; j < 4; ++j) {
    const Units low = take(2 * j);
    block.bytes[j] = Narrow(low, take(2 * j + 1));
  }
  return block;
}

// The units of the block that `test` marks, and the NULs, as a mask. `test` takes Bytes and
// answers the marks of a comparison of Bytes.
template <typename Test>
inline uint64_t BlockStops(const UnitBlock& block, Test test) {
  uint64_t mask = 0;
  for (std::size_t j = 0; j < 4; ++j) {
    const Bytes bytes = block.bytes[j];
    mask |= uint64_t{ByteMask(test(bytes) | (bytes == 0))} << (16 * j);
  }
  return mask;
}

// The bits of the block's units from `at` on; none when `at` lies past the block.
inline uint64_t FromUnit(const UnitBlock& block, const char16_t* at) {
  const auto k = static_cast<std::size_t>(at - block.start);
  return k >= kBlockUnits ? 0 : ~uint64_t{0} << k;
}

}  // namespace kpx::vec

#endif  // KPX_COMMON_UNIT_VECTORS_H_
