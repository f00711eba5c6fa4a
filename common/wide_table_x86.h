// Byte steps over a wide block (wide_block_x86.h) for the brace scan's table form: table
// look-ups and byte shifts by permutes (AVX-512 VBMI), the compress of the chosen bytes to the
// front (AVX-512 VBMI2), byte puts and tests under a mask (AVX-512BW). The form is compiled for
// these instructions on its own (RunTable, which takes in everything that the form calls) and
// chosen at run time, once, by TableRuns(). Only x86 builds include it.
#ifndef KPX_COMMON_WIDE_TABLE_X86_H_
#define KPX_COMMON_WIDE_TABLE_X86_H_

#include <immintrin.h>

#include <cstdint>

#include "common/wide_block_x86.h"

namespace kpx::vec::sse2::wide {

#define KPX_WIDE_TABLE_TARGET "avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"

// Marks the functions of the table form that hold its bytes, so that they are compiled for its
// instructions (and the steps below inline into them).
#define KPX_TABLE_FORM_sse2 __attribute__((target(KPX_WIDE_TABLE_TARGET)))

// Runs `form()` compiled for the instructions of the table form. REQUIRES: TableRuns().
template <typename Form>
__attribute__((target(KPX_WIDE_TABLE_TARGET), flatten)) void RunTable(const Form& form) {
  form();
}

// Whether this processor runs the table form: the wide block's instructions and the byte
// permutes and compress; a 64-bit build, whose masks fit its registers.
inline bool TableRuns() {
  __builtin_cpu_init();
  return sizeof(void*) == 8 && Runs() && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2");
}

// A value for each ASCII byte, looked up by a byte's low seven bits.
struct ByteTable {
  alignas(64) uint8_t at[128];
};
// A value for each of 64 indexes, looked up by a byte's low six bits.
struct IndexTable {
  alignas(64) uint8_t at[64];
};

namespace table_steps {
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline __m512i Of(const Bytes& bytes) {
  return reinterpret_cast<__m512i>(bytes);
}
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline Bytes From(__m512i v) {
  return reinterpret_cast<Bytes>(v);
}
}  // namespace table_steps

// The bytes of the block: units below 256 as themselves, others as 255.
inline const Bytes& BytesOf(const Block& block) { return block.bytes; }

// Byte k of the answer: table[bytes[k] & 127] where bit k of `where` is set, else 0.
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline Bytes Lookup(const ByteTable& table,
                                                                   const Bytes& bytes,
                                                                   uint64_t where) {
  using namespace table_steps;
  const __m512i low = _mm512_load_si512(table.at);
  const __m512i high = _mm512_load_si512(table.at + 64);
  return From(_mm512_maskz_permutex2var_epi8(where, low, Of(bytes), high));
}

// Byte k of the answer: table[indexes[k] & 63].
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline Bytes Lookup(const IndexTable& table,
                                                                   const Bytes& indexes) {
  using namespace table_steps;
  return From(
      _mm512_maskz_permutexvar_epi8(~uint64_t{0}, Of(indexes), _mm512_load_si512(table.at)));
}

// Byte k of the answer is byte k + kShift of the block's bytes and then the next block's.
template <int kShift>
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline Bytes Ahead(const Bytes& bytes,
                                                                  const Bytes& next) {
  static_assert(kShift > 0 && kShift < 16);
  using namespace table_steps;
  // The bytes from 16 on, then the next block's; each 16-byte lane then takes its bytes from
  // kShift on and the first of the lane above.
  const __m512i above = _mm512_maskz_alignr_epi32(0xFFFF, Of(next), Of(bytes), 4);
  return From(_mm512_alignr_epi8(above, Of(bytes), kShift));
}

// Each byte, or 127 where it is above.
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline Bytes Below128(const Bytes& bytes) {
  using namespace table_steps;
  return From(_mm512_min_epu8(Of(bytes), _mm512_set1_epi8(127)));
}

// The bytes of a, b and c or-ed together.
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline Bytes Or(const Bytes& a, const Bytes& b,
                                                               const Bytes& c) {
  using namespace table_steps;
  return From(_mm512_ternarylogic_epi32(Of(a), Of(b), Of(c), 0xFE));
}

// The bytes equal to `c`, bit k for byte k.
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline uint64_t Equal(const Bytes& bytes, char c) {
  using namespace table_steps;
  return _mm512_cmpeq_epi8_mask(Of(bytes), _mm512_set1_epi8(c));
}

// The bytes that are not 0 among those in `where`.
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline uint64_t NonZero(const Bytes& bytes,
                                                                       uint64_t where) {
  using namespace table_steps;
  return _mm512_mask_test_epi8_mask(where, Of(bytes), Of(bytes));
}

// `value` in place of byte k where bit k of `where` is set.
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline Bytes Put(const Bytes& bytes, uint64_t where,
                                                                char value) {
  using namespace table_steps;
  return From(_mm512_mask_mov_epi8(Of(bytes), where, _mm512_set1_epi8(value)));
}

// Byte k plus one where bit k of `where` is set.
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline Bytes AddOne(const Bytes& bytes,
                                                                   uint64_t where) {
  using namespace table_steps;
  return From(_mm512_mask_add_epi8(Of(bytes), where, Of(bytes), _mm512_set1_epi8(1)));
}

// Writes the bytes chosen by `which` in order to `out`; writes 64 bytes there.
__attribute__((target(KPX_WIDE_TABLE_TARGET))) inline void CompressTo(const Bytes& bytes,
                                                                      uint64_t which,
                                                                      uint8_t* out) {
  using namespace table_steps;
  _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(which, Of(bytes)));
}

}  // namespace kpx::vec::sse2::wide

#endif  // KPX_COMMON_WIDE_TABLE_X86_H_
