// SPDX-License-Identifier: BSD-2-Clause
// Small helpers shared by the crypto code: byte-order loads and stores that
// assume no alignment, rotations, and a wipe that the optimiser keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sorvex {

inline uint32_t load_le32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline uint64_t load_le64(const uint8_t* p) { uint64_t v; std::memcpy(&v, p, 8); return v; }
inline void store_le32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void store_le64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline uint32_t load_be32(const uint8_t* p) { return __builtin_bswap32(load_le32(p)); }
inline uint64_t load_be64(const uint8_t* p) { return __builtin_bswap64(load_le64(p)); }
inline void store_be32(uint8_t* p, uint32_t v) { store_le32(p, __builtin_bswap32(v)); }
inline void store_be64(uint8_t* p, uint64_t v) { store_le64(p, __builtin_bswap64(v)); }

// A block's four words stored one by one, as a one-block cipher ends. Left
// alone, the compiler packs them into one vector register for a single 16-byte
// store; that puts several cycles of register moves on the block's chain, and
// the next cipher of the cascade reads the block again at once. The empty asm
// statements keep the four stores apart.
inline void store4_le32(uint8_t* p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  store_le32(p, a);
  __asm__ __volatile__("" : : : "memory");
  store_le32(p + 4, b);
  __asm__ __volatile__("" : : : "memory");
  store_le32(p + 8, c);
  __asm__ __volatile__("" : : : "memory");
  store_le32(p + 12, d);
}
inline void store4_be32(uint8_t* p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  store4_le32(p, __builtin_bswap32(a), __builtin_bswap32(b), __builtin_bswap32(c), __builtin_bswap32(d));
}

// Copies a 16-byte block that was just stored word by word (src and dst may be
// the same). A single 16-byte load cannot take its bytes from four separate
// stores still in flight and waits for them to reach the cache; four word
// loads can.
inline void copy_block_words(uint8_t* dst, const uint8_t* src) {
  store4_le32(dst, load_le32(src), load_le32(src + 4), load_le32(src + 8), load_le32(src + 12));
}

// dst = a ^ b for 16-byte blocks, by words for the same reason (dst may be a
// or b).
inline void xor_block_words(uint8_t* dst, const uint8_t* a, const uint8_t* b) {
  store4_le32(dst, load_le32(a) ^ load_le32(b), load_le32(a + 4) ^ load_le32(b + 4),
              load_le32(a + 8) ^ load_le32(b + 8), load_le32(a + 12) ^ load_le32(b + 12));
}

constexpr uint32_t rotl32(uint32_t x, unsigned n) { return (x << (n & 31)) | (x >> ((32 - n) & 31)); }
constexpr uint32_t rotr32(uint32_t x, unsigned n) { return (x >> (n & 31)) | (x << ((32 - n) & 31)); }
constexpr uint64_t rotl64(uint64_t x, unsigned n) { return (x << (n & 63)) | (x >> ((64 - n) & 63)); }
constexpr uint64_t rotr64(uint64_t x, unsigned n) { return (x >> (n & 63)) | (x << ((64 - n) & 63)); }

// Fills n bytes with `pattern` (0xAA for key material). The empty asm statement
// tells the compiler the memory is read afterwards, so the fill is never dropped
// as a dead store. Nothing to fill (n = 0, where p may be null, as the data of
// an empty vector) is no call of memset.
inline void wipe(void* p, size_t n, uint8_t pattern = 0xAA) {
  if (n == 0) return;
  std::memset(p, pattern, n);
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

}  // namespace sorvex
