// The brace scan's table form where the processor has no wider instructions than the build's
// own: it never runs (TableRuns() is false), and each byte step goes byte by byte, so that the
// form compiles the same on every processor (see wide_table_x86.h).
#ifndef KPX_COMMON_WIDE_TABLE_PLAIN_H_
#define KPX_COMMON_WIDE_TABLE_PLAIN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/wide_block_plain.h"

namespace kpx::vec::plain::wide {

// Marks the functions of the table form that hold its bytes (see wide_table_x86.h).
#define KPX_TABLE_FORM_plain

inline bool TableRuns() { return false; }

// Runs `form()`, with no instructions beyond the build's own.
template <typename Form>
void RunTable(const Form& form) {
  form();
}

struct ByteTable {
  uint8_t at[128];
};
struct IndexTable {
  uint8_t at[64];
};

// 64 bytes.
struct Bytes {
  uint8_t at[64];
};

inline Bytes BytesOf(const Block& block) {
  Bytes bytes;
  std::memcpy(bytes.at, block.bytes, sizeof bytes.at);
  return bytes;
}

inline Bytes Lookup(const ByteTable& table, const Bytes& bytes, uint64_t where) {
  Bytes out{};
  for (std::size_t k = 0; k < 64; ++k) {
    if ((where >> k) & 1) out.at[k] = table.at[bytes.at[k] & 127];
  }
  return out;
}

inline Bytes Lookup(const IndexTable& table, const Bytes& indexes) {
  Bytes out;
  for (std::size_t k = 0; k < 64; ++k) out.at[k] = table.at[indexes.at[k] & 63];
  return out;
}

template <int kShift>
Bytes Ahead(const Bytes& bytes, const Bytes& next) {
  Bytes out;
  for (std::size_t k = 0; k < 64; ++k) {
    out.at[k] = k + kShift < 64 ? bytes.at[k + kShift] : next.at[k + kShift - 64];
  }
  return out;
}

inline Bytes Below128(const Bytes& bytes) {
  Bytes out;
  for (std::size_t k = 0; k < 64; ++k) out.at[k] = bytes.at[k] > 127 ? 127 : bytes.at[k];
  return out;
}

inline Bytes Or(const Bytes& a, const Bytes& b, const Bytes& c) {
  Bytes out;
  for (std::size_t k = 0; k < 64; ++k)
    out.at[k] = static_cast<uint8_t>(a.at[k] | b.at[k] | c.at[k]);
  return out;
}

inline uint64_t Equal(const Bytes& bytes, char c) { return EqualBytes(bytes.at, c); }

inline uint64_t NonZero(const Bytes& bytes, uint64_t where) {
  uint64_t mask = 0;
  for (std::size_t k = 0; k < 64; ++k) mask |= uint64_t{bytes.at[k] != 0} << k;
  return mask & where;
}

inline Bytes Put(const Bytes& bytes, uint64_t where, char value) {
  Bytes out = bytes;
  for (std::size_t k = 0; k < 64; ++k) {
    if ((where >> k) & 1) out.at[k] = static_cast<uint8_t>(value);
  }
  return out;
}

inline Bytes AddOne(const Bytes& bytes, uint64_t where) {
  Bytes out = bytes;
  for (std::size_t k = 0; k < 64; ++k) {
    if ((where >> k) & 1) ++out.at[k];
  }
  return out;
}

inline void CompressTo(const Bytes& bytes, uint64_t which, uint8_t* out) {
  std::size_t n = 0;
  for (std::size_t k = 0; k < 64; ++k) {
    if ((which >> k) & 1) out[n++] = bytes.at[k];
  }
  std::memset(out + n, 0, 64 - n);
}

}  // namespace kpx::vec::plain::wide

#endif  // KPX_COMMON_WIDE_TABLE_PLAIN_H_
