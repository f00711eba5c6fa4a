// The scans' wide form where the processor has no wider instructions than the build's own: it
// never runs (Runs() is false), and its block is read unit by unit, up to the NUL, so that the
// scans compile the same on every processor (see wide_block_x86.h).
#ifndef KPX_COMMON_WIDE_BLOCK_PLAIN_H_
#define KPX_COMMON_WIDE_BLOCK_PLAIN_H_

#include <cstddef>
#include <cstdint>

namespace kpx::vec::plain::wide {

inline bool Runs() { return false; }

// Runs `scan()`, with no instructions beyond the build's own.
template <typename Scan>
void Run(const Scan& scan) {
  scan();
}

// One block of a text: its 64 units as bytes, ASCII units as themselves, others as 128, units
// past the NUL as NUL.
struct Block {
  const char16_t* start;  // the block's unit 0
  uint8_t bytes[64];
};

// The block that holds `at`, read from `at` on up to the NUL; the units before `at` read as 128
// (a scan never looks at them).
inline Block BlockAt(const char16_t* at) {
  const auto address = reinterpret_cast<uintptr_t>(at);
  Block block{reinterpret_cast<const char16_t*>(address & ~uintptr_t{127}), {}};
  std::size_t k = static_cast<std::size_t>(at - block.start);
  for (std::size_t b = 0; b < k; ++b) block.bytes[b] = 128;
  for (; k < 64 && block.start[k] != 0; ++k) {
    block.bytes[k] = block.start[k] < 128 ? static_cast<uint8_t>(block.start[k]) : 128;
  }
  return block;
}

// The bytes of 64 equal to `c`, bit k for byte k.
inline uint64_t EqualBytes(const uint8_t* bytes, char c) {
  uint64_t mask = 0;
  for (std::size_t k = 0; k < 64; ++k) {
    mask |= uint64_t{bytes[k] == static_cast<uint8_t>(c)} << k;
  }
  return mask;
}

// The units of the block equal to the ASCII character `c`, bit k for unit k.
inline uint64_t Equal(const Block& block, char c) { return EqualBytes(block.bytes, c); }

}  // namespace kpx::vec::plain::wide

#endif  // KPX_COMMON_WIDE_BLOCK_PLAIN_H_
