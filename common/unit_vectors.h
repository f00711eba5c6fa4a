// Vector tests of 16-bit code units for scans of NUL-terminated texts whose length nobody knows
// beforehand, in the compiler's vector type (SSE2 instructions on x86, plain code where there
// are none).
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

namespace kpx::vec {

// Eight code units; a comparison answers all ones in every lane where it holds and 0 elsewhere.
using Units = uint16_t __attribute__((vector_size(16), may_alias));
using Marks = int16_t __attribute__((vector_size(16)));
inline constexpr std::size_t kLanes = sizeof(Units) / sizeof(uint16_t);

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
  uint64_t halves[2];
  std::memcpy(halves, &marks, sizeof halves);
  if constexpr (std::endian::native == std::endian::little) {
    // Bit 15 of lane j (bit 16j + 15 of its half) moves to bit 48 + j; the partial products of
    // the multiplication land on distinct bits, so no carry disturbs those four.
    constexpr uint64_t kSpread =
        (uint64_t{1} << 48) | (uint64_t{1} << 33) | (uint64_t{1} << 18) | (uint64_t{1} << 3);
    const auto pack = [](uint64_t half) {
      return static_cast<uint32_t>((((half >> 15) & 0x0001000100010001) * kSpread) >> 48) & 0xF;
    };
    return pack(halves[0]) | (pack(halves[1]) << 4);
  } else {
    uint32_t mask = 0;
    int16_t lanes[kLanes];
    std::memcpy(lanes, &marks, sizeof lanes);
    for (std::size_t k = 0; k < kLanes; ++k) mask |= (lanes[k] != 0 ? 1u : 0u) << k;
    return mask;
  }
}

// The index of the first marked lane, or kLanes when none is.
inline std::size_t FirstLane(Marks marks) {
  uint64_t halves[2];
  std::memcpy(halves, &marks, sizeof halves);
  if constexpr (std::endian::native == std::endian::little) {
    if (halves[0] != 0) return static_cast<std::size_t>(std::countr_zero(halves[0])) / 16;
    if (halves[1] != 0) return 4 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 16;
    return kLanes;
  } else {
    const uint32_t mask = MaskOf(marks);
    return mask == 0 ? kLanes : static_cast<std::size_t>(std::countr_zero(mask));
  }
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

}  // namespace kpx::vec

#endif  // KPX_COMMON_UNIT_VECTORS_H_
