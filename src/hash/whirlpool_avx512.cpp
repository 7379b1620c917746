// SPDX-License-Identifier: BSD-2-Clause
// Whirlpool's "avx512" path: the compression with AVX-512 (F, BW, VBMI) and
// GFNI, run only where the processor has them; results equal the portable code.
//
// The 8x8-byte state fits one 512-bit register: row i (word i) sits in 64-bit
// lane i as its native value, so byte t of a row (t = 0 most significant) is
// register byte 8i + 7 - t. One rho is then
//   - the column shift (column t moves down t rows): one byte permutation;
//   - the S-box: two 128-entry VPERMI2B lookups, chosen by the top index bit;
//   - the row mixing circ(1, 1, 4, 1, 8, 5, 2, 9): out = XOR over d of
//     c_d * (row rotated right by d bytes); the products by 4, 8, 5, 2 and 9
//     are GF(2)-linear maps, one GF2P8AFFINEQB each, and pairs of terms share
//     a rotation: out = E ^ R2(F) ^ R4(G) ^ R6(H) with E = Z ^ R1(Z),
//     F = 4Z ^ R1(Z), G = 8Z ^ R1(5Z), H = 2Z ^ R1(9Z).
#include "hash/whirlpool_impl.h"

#if defined(__x86_64__)

// GCC 12's unmasked AVX-512 intrinsics pass an intentionally undefined
// vector as the merge source, which -Wmaybe-uninitialized reports in every
// caller.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include "common/compiler.h"

// Everything defined below is compiled for AVX-512 F, BW, VBMI and GFNI and
// runs only where the processor has them; the headers above keep the baseline set.
#pragma GCC target("avx512f,avx512bw,avx512vbmi,gfni")

namespace sorvex {

namespace {

// Bit matrix of multiplication by c for GF2P8AFFINEQB: output bit i is the
// parity of matrix byte 7 - i AND the input byte, so byte 7 - i has bit j set
// when bit i of c * x^j is set.
constexpr uint64_t mul_matrix(uint8_t c) {
  uint64_t m = 0;
  for (int i = 0; i < 8; ++i) {
    uint64_t row = 0;
    for (int j = 0; j < 8; ++j)
      if ((whirlpool_gf_mul(c, uint8_t(1u << j)) >> i) & 1) row |= uint64_t{1} << j;
    m |= row << (8 * (7 - i));
  }
  return m;
}

struct alignas(64) Consts {
  uint8_t sbox[256];
  uint8_t shift_columns[64];  // VPERMB index of the column shift
  uint8_t byte_swap[64];      // VPSHUFB index reversing each 64-bit lane
  uint64_t mul[5][8];         // matrices of the products by 4, 8, 5, 2, 9
  uint64_t rc[10][8];         // round constant r + 1 in lane 0, zeros elsewhere
};

constexpr Consts make_consts() {
  Consts c{};
  for (int x = 0; x < 256; ++x) c.sbox[x] = kWhirlpoolSbox.s[x];
  for (int i = 0; i < 8; ++i)
    for (int t = 0; t < 8; ++t) c.shift_columns[8 * i + 7 - t] = uint8_t(8 * ((i - t) & 7) + 7 - t);
  for (int b = 0; b < 64; ++b) c.byte_swap[b] = uint8_t((b & 8) + 7 - (b & 7));
  constexpr uint8_t kFactors[5] = {4, 8, 5, 2, 9};
  for (int f = 0; f < 5; ++f)
    for (int lane = 0; lane < 8; ++lane) c.mul[f][lane] = mul_matrix(kFactors[f]);
  for (int r = 0; r < 10; ++r) {
    uint64_t v = 0;
    for (int j = 0; j < 8; ++j) v = (v << 8) | kWhirlpoolSbox.s[8 * r + j];
    c.rc[r][0] = v;
  }
  return c;
}

constexpr Consts kC = make_consts();
static_assert(kC.rc[0][0] == 0x1823C6E887B8014Full, "rc[1]");
static_assert(mul_matrix(1) == 0x0102040810204080ull, "identity matrix");

struct Regs {
  __m512i s0, s1, s2, s3, shift, m4, m8, m5, m2, m9;
};

SORVEX_INLINE __m512i load(const void* p) { return _mm512_loadu_si512(p); }

// rho(y) ^ add.
SORVEX_INLINE __m512i rho(const Regs& c, __m512i y, __m512i add) {
  const __m512i b = _mm512_permutexvar_epi8(c.shift, y);
  const __m512i lo = _mm512_permutex2var_epi8(c.s0, b, c.s1);
  const __m512i hi = _mm512_permutex2var_epi8(c.s2, b, c.s3);
  const __m512i z = _mm512_mask_blend_epi8(_mm512_movepi8_mask(b), lo, hi);
  const __m512i z_r1 = _mm512_ror_epi64(z, 8);
  const __m512i e = _mm512_xor_si512(z, z_r1);
  const __m512i f = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(z, c.m4, 0), z_r1);
  const __m512i g = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(z, c.m8, 0),
                                     _mm512_ror_epi64(_mm512_gf2p8affine_epi64_epi8(z, c.m5, 0), 8));
  const __m512i h = _mm512_xor_si512(_mm512_gf2p8affine_epi64_epi8(z, c.m2, 0),
                                     _mm512_ror_epi64(_mm512_gf2p8affine_epi64_epi8(z, c.m9, 0), 8));
  const __m512i t = _mm512_ternarylogic_epi64(e, _mm512_ror_epi64(f, 16), _mm512_ror_epi64(g, 32), 0x96);
  return _mm512_ternarylogic_epi64(t, _mm512_ror_epi64(h, 48), add, 0x96);
}

}  // namespace

void whirlpool_blocks_avx512(uint64_t state[8], const uint8_t* data, size_t blocks) {
  const Regs c = {load(kC.sbox),       load(kC.sbox + 64), load(kC.sbox + 128),
                  load(kC.sbox + 192), load(kC.shift_columns), load(kC.mul[0]),
                  load(kC.mul[1]),     load(kC.mul[2]),     load(kC.mul[3]),
                  load(kC.mul[4])};
  const __m512i swap = load(kC.byte_swap);
  __m512i h = load(state);
  for (; blocks > 0; --blocks, data += 64) {
    // Miyaguchi-Preneel: h ^= W_h(m) ^ m; each round K = rho(K) ^ rc, X = rho(X) ^ K.
    const __m512i m = _mm512_shuffle_epi8(load(data), swap);
    __m512i k = h;
    __m512i x = _mm512_xor_si512(m, k);
    for (int r = 0; r < 10; ++r) {
      k = rho(c, k, load(kC.rc[r]));
      x = rho(c, x, k);
    }
    h = _mm512_ternarylogic_epi64(h, x, m, 0x96);
  }
  _mm512_storeu_si512(state, h);
}

}  // namespace sorvex

#endif
