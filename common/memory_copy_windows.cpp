// memmove and memcpy for every Windows binary of the project (the plug-in modules, kpxhost and
// the tests), in place of the C runtime's.
//
// The C runtime's copies are reached through msvcrt.dll's import table and choose their way of
// copying on every call; an outline makes millions of short copies (file names, labels, language
// names, each a few dozen bytes), and under Wine those calls took about a tenth of the time of a
// large classic ASP page's outline, several times what the same copies take in the native build.
// The linker takes a definition from the program's own objects before it looks in the import
// library, so these serve every call, the static C++ runtime's included.
//
// A copy of up to 32 bytes is two loads and two stores that may overlap each other (of 1, 2, 4,
// 8 or 16 bytes), both loads before either store, so overlapping ranges copy correctly. A longer
// one copies 16 bytes a step, forward when the destination lies below the source or outside it
// and backward otherwise; the step that the loop leaves is the source's last (or first) 16
// bytes, loaded before the loop writes anything. The plain form is a byte-by-byte copy through a
// buffer (MemoryCopyDifferential).
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

template <typename T>
inline T Load(const unsigned char* at) {
  T value;
  __builtin_memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
inline void Store(unsigned char* at, T value) {
  __builtin_memcpy(at, &value, sizeof value);
}

inline __m128i Load16(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

inline void Store16(unsigned char* at, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), value);
}

// Both ends of [source, source + size), each `sizeof(T)` bytes, for 2 * sizeof(T) >= size.
template <typename T>
inline void CopyEnds(unsigned char* destination, const unsigned char* source, std::size_t size) {
  const T first = Load<T>(source);
  const T last = Load<T>(source + size - sizeof(T));
  Store(destination, first);
  Store(destination + size - sizeof(T), last);
}

// The compiler would turn the loops below back into calls of memmove, which is this function:
// that pattern is off here.
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void Move(unsigned char* destination,
                                                                        const unsigned char* source,
                                                                        std::size_t size) {
  if (size <= 32) {
    if (size > 16) return CopyEnds<__m128i>(destination, source, size);
    if (size >= 8) return CopyEnds<uint64_t>(destination, source, size);
    if (size >= 4) return CopyEnds<uint32_t>(destination, source, size);
    if (size >= 2) return CopyEnds<uint16_t>(destination, source, size);
    if (size == 1) *destination = *source;
    return;
  }
  const auto to = reinterpret_cast<std::uintptr_t>(destination);
  const auto from = reinterpret_cast<std::uintptr_t>(source);
  if (to - from >= size) {
    // Forward: each store lands below every byte that is still to be loaded.
    const __m128i last = Load16(source + size - 16);
    for (std::size_t k = 0; k + 16 < size; k += 16) Store16(destination + k, Load16(source + k));
    Store16(destination + size - 16, last);
  } else {
    // Backward: the destination lies inside the source, above its start.
    const __m128i first = Load16(source);
    for (std::size_t k = size; k > 16; k -= 16) {
      Store16(destination + k - 16, Load16(source + k - 16));
    }
    Store16(destination, first);
  }
}

}  // namespace

extern "C" void* __cdecl memmove(void* destination, const void* source, std::size_t size) {
  Move(static_cast<unsigned char*>(destination), static_cast<const unsigned char*>(source), size);
  return destination;
}

extern "C" void* __cdecl memcpy(void* __restrict__ destination, const void* __restrict__ source,
                                std::size_t size) {
  Move(static_cast<unsigned char*>(destination), static_cast<const unsigned char*>(source), size);
  return destination;
}
