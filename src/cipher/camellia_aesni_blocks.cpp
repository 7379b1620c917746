// SPDX-License-Identifier: BSD-2-Clause
// Camellia many blocks per call, 128-bit key tables, with AVX2 and the AES
// round instructions ("aesni" and "vaes" of camellia_blocks): thirty-two
// blocks byte-sliced across sixteen 256-bit registers (register j holds block
// byte j of every block: L in 0 to 7, R in 8 to 15, most significant byte
// first as the slot reads the words).
//
// SBOX1 is affine-equivalent to inversion in AES's field:
//   SBOX1(x) = B(inv(A x ^ 0x08)) ^ 0x6E
// with the bit matrices A and B of the gfni path. The last AES round without
// its key XOR computes inv with an affine map on one side, so an S-box is an
// affine map, that round and another affine map, and every affine map of a
// byte is two 16-entry VPSHUFB lookups (one per nibble):
//   - AESENCLAST gives Aff(inv(v)) (Aff: AES's affine map), so its input is
//     A x ^ 0x08 and its output goes through B Aff^-1;
//   - AESDECLAST gives inv(Aff^-1(v)), so its input is Aff(A x ^ 0x08) and
//     its output goes through B alone.
// SBOX2 and SBOX3 rotate the output (folded into the output map), SBOX4
// rotates the input (folded into the input map).
//
// Both instructions also permute the bytes of each 128-bit lane: AESENCLAST
// by ShiftRows, AESDECLAST by its inverse. The rounds from L (r ^= F(l ^ k))
// use AESENCLAST and those from R use AESDECLAST, and R is kept with its
// blocks in ShiftRows order relative to L: each round's output then lands in
// the order of the half it is XORed into, and no round pays for a shuffle.
// R is put in that order once after the slicing and back once before.
//
// The P function and FL are XORs, ANDs, ORs and shifts of the byte registers;
// the subkeys are broadcast bytes. The AES step is a template: "vaes" runs one
// VAESENCLAST on 32 bytes, "aesni" two 128-bit AESENCLAST per register.
// Whole groups of 32 blocks run in registers; a last part of 1 to 31 blocks
// runs as one more group on a wiped stack copy if it has at least
// kGroupFrom blocks, else on the portable code.
//
// The file is compiled for AVX2, AES-NI and VAES (so that the vaes kernel can
// be inlined); only VaesStep issues VAES instructions, and the aesni entry
// points run none of them.
#include "cipher/camellia_affine.h"
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("avx2,aes,vaes")

namespace sorvex {
namespace {

constexpr size_t kGroup = 32;
// From this many blocks a last part runs as a padded group: a group costs
// about as much as this many blocks on the portable code.
constexpr size_t kGroupFrom = 9;

// ---- the S-boxes as byte maps (compile time)

// AES's affine map of SubBytes and the inverse map of InvSubBytes.
constexpr uint8_t aes_affine(uint8_t v) {
  return static_cast<uint8_t>(v ^ rotl8(v, 1) ^ rotl8(v, 2) ^ rotl8(v, 3) ^ rotl8(v, 4) ^ 0x63);
}
constexpr uint8_t aes_affine_inverse(uint8_t v) {
  return static_cast<uint8_t>(rotl8(v, 1) ^ rotl8(v, 3) ^ rotl8(v, 6) ^ 0x05);
}

// An affine byte map f as f(x) = lo[x & 15] ^ hi[x >> 4].
struct Nibbles {
  uint8_t lo[16];
  uint8_t hi[16];
};

template <typename F>
constexpr Nibbles nibbles(F f) {
  Nibbles n{};
  for (int i = 0; i < 16; ++i) {
    n.lo[i] = static_cast<uint8_t>(f(static_cast<uint8_t>(i)) ^ f(0));
    n.hi[i] = f(static_cast<uint8_t>(i << 4));
  }
  return n;
}

// The maps around one AES instruction: into it for an input rotated by 0
// (SBOX1 to SBOX3) or 1 (SBOX4), out of it for an output rotated by 0
// (SBOX1, SBOX4), 1 (SBOX2) or 7 (SBOX3).
struct StepMaps {
  Nibbles in[2];
  Nibbles out[3];
};

constexpr StepMaps step_maps(bool aesdeclast) {
  StepMaps m{};
  const int in_rot[2] = {0, 1};
  const int out_rot[3] = {0, 1, 7};
  for (int i = 0; i < 2; ++i) {
    m.in[i] = nibbles([&](uint8_t x) {
      const uint8_t y = static_cast<uint8_t>(camellia_matrix_apply(kCamelliaA, rotl8(x, in_rot[i])) ^
                                             kCamelliaPreConst);
      return aesdeclast ? aes_affine(y) : y;
    });
  }
  for (int i = 0; i < 3; ++i) {
    m.out[i] = nibbles([&](uint8_t z) {
      const uint8_t v = aesdeclast ? z : aes_affine_inverse(z);
      return rotl8(static_cast<uint8_t>(camellia_matrix_apply(kCamelliaB, v) ^ kCamelliaPostConst),
                   out_rot[i]);
    });
  }
  return m;
}

alignas(16) constexpr StepMaps kMaps[2] = {step_maps(false), step_maps(true)};

// Input and output map of SBOX1 to SBOX4 (index 0 to 3).
constexpr int kInMap[4] = {0, 0, 0, 1};
constexpr int kOutMap[4] = {0, 1, 2, 0};

// ---- byte registers

SORVEX_INLINE __m256i table16(const uint8_t* t) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
}

SORVEX_INLINE __m256i affine(const Nibbles& n, __m256i x) {
  const __m256i mask = _mm256_set1_epi8(0x0f);
  const __m256i lo = _mm256_and_si256(x, mask);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), mask);
  return _mm256_xor_si256(_mm256_shuffle_epi8(table16(n.lo), lo), _mm256_shuffle_epi8(table16(n.hi), hi));
}

// The AES step without a key: ShiftRows then SubBytes, or InvShiftRows then
// InvSubBytes, on each 128-bit lane.
struct VaesStep {
  SORVEX_INLINE static __m256i enc(__m256i v) { return _mm256_aesenclast_epi128(v, _mm256_setzero_si256()); }
  SORVEX_INLINE static __m256i dec(__m256i v) { return _mm256_aesdeclast_epi128(v, _mm256_setzero_si256()); }
};

struct AesNiStep {
  template <bool Dec>
  SORVEX_INLINE static __m256i lanes(__m256i v) {
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
    const __m128i a = Dec ? _mm_aesdeclast_si128(lo, z) : _mm_aesenclast_si128(lo, z);
    const __m128i b = Dec ? _mm_aesdeclast_si128(hi, z) : _mm_aesenclast_si128(hi, z);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
  }
  SORVEX_INLINE static __m256i enc(__m256i v) { return lanes<false>(v); }
  SORVEX_INLINE static __m256i dec(__m256i v) { return lanes<true>(v); }
};

// SBOX<Box + 1> of every byte; through AESDECLAST if Dec, else AESENCLAST.
template <class Aes, bool Dec, int Box>
SORVEX_INLINE __m256i sbox(__m256i x) {
  const StepMaps& m = kMaps[Dec];
  const __m256i v = affine(m.in[kInMap[Box]], x);
  return affine(m.out[kOutMap[Box]], Dec ? Aes::dec(v) : Aes::enc(v));
}

// Byte j (0 the most significant) of the words at w, broadcast.
SORVEX_INLINE __m256i key_byte(const uint32_t* w, int j) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(w + (j >> 2));
  return _mm256_set1_epi8(static_cast<char>(b[3 - (j & 3)]));
}

SORVEX_INLINE __m256i xor3(__m256i a, __m256i b, __m256i c) {
  return _mm256_xor_si256(_mm256_xor_si256(a, b), c);
}

// r ^= F(l ^ k) on the byte slices l[0..7], r[0..7]; FromRight: l is R (the
// AESDECLAST rounds).
template <class Aes, bool FromRight>
SORVEX_INLINE void feistel(const uint32_t* k, const __m256i* l, __m256i* r) {
  __m256i t[8];
  for (int j = 0; j < 8; ++j) t[j] = _mm256_xor_si256(l[j], key_byte(k, j));
  t[0] = sbox<Aes, FromRight, 0>(t[0]);
  t[1] = sbox<Aes, FromRight, 1>(t[1]);
  t[2] = sbox<Aes, FromRight, 2>(t[2]);
  t[3] = sbox<Aes, FromRight, 3>(t[3]);
  t[4] = sbox<Aes, FromRight, 1>(t[4]);
  t[5] = sbox<Aes, FromRight, 2>(t[5]);
  t[6] = sbox<Aes, FromRight, 3>(t[6]);
  t[7] = sbox<Aes, FromRight, 0>(t[7]);
  // D and U (most significant byte first): each byte is the XOR of three of
  // the four S-box outputs of its word, the XOR of all four and one more.
  const __m256i a = _mm256_xor_si256(_mm256_xor_si256(t[0], t[1]), _mm256_xor_si256(t[2], t[3]));
  const __m256i b = _mm256_xor_si256(_mm256_xor_si256(t[4], t[5]), _mm256_xor_si256(t[6], t[7]));
  const __m256i d[4] = {_mm256_xor_si256(a, t[1]), _mm256_xor_si256(a, t[2]), _mm256_xor_si256(a, t[3]),
                        _mm256_xor_si256(a, t[0])};
  const __m256i u[4] = {_mm256_xor_si256(b, t[4]), _mm256_xor_si256(b, t[5]), _mm256_xor_si256(b, t[6]),
                        _mm256_xor_si256(b, t[7])};
  for (int j = 0; j < 4; ++j) {
    const __m256i y = _mm256_xor_si256(d[j], u[j]);
    r[j] = _mm256_xor_si256(r[j], y);
    r[4 + j] = xor3(r[4 + j], y, d[(j + 3) & 3]);
  }
}

// x1 ^= (x0 & k0) <<< 1 on the four byte slices of each word: each byte
// doubled, with the top bit of the next less significant byte carried in.
SORVEX_INLINE void xor_rotated_and(uint32_t k0, const __m256i* x0, __m256i* x1) {
  const __m256i one = _mm256_set1_epi8(1);
  __m256i a[4];
  for (int i = 0; i < 4; ++i) a[i] = _mm256_and_si256(x0[i], _mm256_set1_epi8(static_cast<char>(k0 >> (24 - 8 * i))));
  for (int i = 0; i < 4; ++i) {
    const __m256i carry = _mm256_and_si256(_mm256_srli_epi16(a[(i + 1) & 3], 7), one);
    x1[i] = xor3(x1[i], _mm256_add_epi8(a[i], a[i]), carry);
  }
}

// x0 ^= x1 | k1.
SORVEX_INLINE void xor_or(uint32_t k1, __m256i* x0, const __m256i* x1) {
  for (int i = 0; i < 4; ++i) {
    const __m256i k = _mm256_set1_epi8(static_cast<char>(k1 >> (24 - 8 * i)));
    x0[i] = _mm256_xor_si256(x0[i], _mm256_or_si256(x1[i], k));
  }
}

// FL on L (x[0..7]) with ke_fl, FL^-1 on R (x[8..15]) with ke_flinv.
SORVEX_INLINE void fl_layer(const uint32_t* ke_fl, const uint32_t* ke_flinv, __m256i* x) {
  xor_rotated_and(ke_fl[0], x, x + 4);
  xor_or(ke_fl[1], x, x + 4);
  xor_or(ke_flinv[1], x + 8, x + 12);
  xor_rotated_and(ke_flinv[0], x + 8, x + 12);
}

// Six rounds on the subkey pairs P, P + Step, ..., P + 5 Step.
template <class Aes, int P, int Step>
SORVEX_INLINE void six_rounds(const uint32_t* t, __m256i* x) {
  for (int i = 0; i < 6; i += 2) {
    feistel<Aes, false>(t + 2 * (P + i * Step), x, x + 8);
    feistel<Aes, true>(t + 2 * (P + (i + 1) * Step), x + 8, x);
  }
}

// Every 128-bit lane's bytes in the order AESENCLAST's ShiftRows gives them
// (byte i takes byte kShiftRows[i]), and back.
SORVEX_INLINE __m256i shift_rows(__m256i v) {
  const __m256i order =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11));
  return _mm256_shuffle_epi8(v, order);
}
SORVEX_INLINE __m256i inv_shift_rows(__m256i v) {
  const __m256i order =
      _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3));
  return _mm256_shuffle_epi8(v, order);
}

SORVEX_INLINE void whiten(const uint32_t* w, __m256i* x) {
  for (int j = 0; j < 16; ++j) x[j] = _mm256_xor_si256(x[j], key_byte(w + 2 * (j >> 3), j & 7));
}

// Pair indices as in the one-block code: kw1 0, kw2 1, k1 2.., ke1 8, ke2 9,
// k7 10.., ke3 16, ke4 17, k13 18.., kw3 24, kw4 25.
template <class Aes, bool Decrypt>
SORVEX_INLINE void rounds(const uint32_t* t, __m256i* x) {
  whiten(Decrypt ? t + 48 : t, x);
  for (int j = 8; j < 16; ++j) x[j] = shift_rows(x[j]);
  if (Decrypt) {
    six_rounds<Aes, 23, -1>(t, x);
    fl_layer(t + 34, t + 32, x);
    six_rounds<Aes, 15, -1>(t, x);
    fl_layer(t + 18, t + 16, x);
    six_rounds<Aes, 7, -1>(t, x);
  } else {
    six_rounds<Aes, 2, 1>(t, x);
    fl_layer(t + 16, t + 18, x);
    six_rounds<Aes, 10, 1>(t, x);
    fl_layer(t + 32, t + 34, x);
    six_rounds<Aes, 18, 1>(t, x);
  }
  // The halves change places: R (back in block order) then L, each with the
  // output whitening.
  __m256i y[16];
  const uint32_t* w = Decrypt ? t : t + 48;
  for (int j = 0; j < 8; ++j) {
    y[j] = inv_shift_rows(_mm256_xor_si256(x[8 + j], key_byte(w, j)));
    y[8 + j] = _mm256_xor_si256(x[j], key_byte(w + 2, j));
  }
  for (int j = 0; j < 16; ++j) x[j] = y[j];
}

// The 16 x 16 byte transpose of every 128-bit lane of r[0..15]: four times
// register k interleaved bytewise with register k + 8. Each pass rotates the
// eight-bit index (register, byte) by one bit, so four of them exchange
// register and byte, and the transpose is its own inverse.
SORVEX_INLINE void transpose16(__m256i* r) {
  for (int pass = 0; pass < 4; ++pass) {
    __m256i t[16];
    for (int k = 0; k < 8; ++k) {
      t[2 * k] = _mm256_unpacklo_epi8(r[k], r[k + 8]);
      t[2 * k + 1] = _mm256_unpackhi_epi8(r[k], r[k + 8]);
    }
    for (int i = 0; i < 16; ++i) r[i] = t[i];
  }
}

// One group of 32 blocks: register i holds blocks 2i and 2i + 1, one per
// lane; after the transpose byte position i of each lane of x[j] holds byte j
// of that block.
template <class Aes, bool Decrypt>
void crypt_group(const uint32_t* t, const uint8_t* in, uint8_t* out) {
  __m256i x[16];
  for (int i = 0; i < 16; ++i) x[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * i));
  transpose16(x);
  rounds<Aes, Decrypt>(t, x);
  transpose16(x);
  for (int i = 0; i < 16; ++i) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * i), x[i]);
}

template <class Aes, bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const uint32_t* t = static_cast<const uint32_t*>(key_ctx);
  size_t i = 0;
  for (; i + kGroup <= blocks; i += kGroup) crypt_group<Aes, Decrypt>(t, in + 16 * i, out + 16 * i);
  const size_t rest = blocks - i;
  if (rest == 0) return;
  if (rest < kGroupFrom) {
    camellia_crypt_blocks_interleaved(t, in + 16 * i, out + 16 * i, rest, Decrypt);
    return;
  }
  alignas(32) uint8_t tail[16 * kGroup] = {};
  std::memcpy(tail, in + 16 * i, 16 * rest);
  crypt_group<Aes, Decrypt>(t, tail, tail);
  std::memcpy(out + 16 * i, tail, 16 * rest);
  wipe(tail, sizeof tail);
}

// The S-boxes of one AES instruction for every byte: eight registers of
// inputs, each output byte put back at the input it came from (lane byte i
// of AESENCLAST's output comes from lane byte kFrom[0][i] of its input).
template <class Aes, bool Dec>
void sbox_bytes(uint8_t s[4][256]) {
  static constexpr uint8_t kFrom[2][16] = {{0, 5, 10, 15, 4, 9, 14, 3, 8, 13, 2, 7, 12, 1, 6, 11},
                                           {0, 13, 10, 7, 4, 1, 14, 11, 8, 5, 2, 15, 12, 9, 6, 3}};
  for (int q = 0; q < 8; ++q) {
    alignas(32) uint8_t x[32], y[4][32];
    for (int i = 0; i < 32; ++i) x[i] = static_cast<uint8_t>(32 * q + i);
    const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(x));
    _mm256_store_si256(reinterpret_cast<__m256i*>(y[0]), sbox<Aes, Dec, 0>(v));
    _mm256_store_si256(reinterpret_cast<__m256i*>(y[1]), sbox<Aes, Dec, 1>(v));
    _mm256_store_si256(reinterpret_cast<__m256i*>(y[2]), sbox<Aes, Dec, 2>(v));
    _mm256_store_si256(reinterpret_cast<__m256i*>(y[3]), sbox<Aes, Dec, 3>(v));
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < 32; ++i) s[k][x[(i & 16) + kFrom[Dec][i & 15]]] = y[k][i];
    }
  }
}

template <class Aes>
void sboxes(uint8_t s[4][256], bool aesdeclast) {
  if (aesdeclast) {
    sbox_bytes<Aes, true>(s);
  } else {
    sbox_bytes<Aes, false>(s);
  }
}

}  // namespace

void camellia_encrypt_blocks_aesni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<AesNiStep, false>(key_ctx, in, out, blocks);
}
void camellia_decrypt_blocks_aesni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<AesNiStep, true>(key_ctx, in, out, blocks);
}
void camellia_encrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<VaesStep, false>(key_ctx, in, out, blocks);
}
void camellia_decrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<VaesStep, true>(key_ctx, in, out, blocks);
}

void camellia_sboxes_aesni(uint8_t s[4][256], bool aesdeclast) { sboxes<AesNiStep>(s, aesdeclast); }
void camellia_sboxes_vaes(uint8_t s[4][256], bool aesdeclast) { sboxes<VaesStep>(s, aesdeclast); }

}  // namespace sorvex

#endif  // __x86_64__
