// SPDX-License-Identifier: BSD-2-Clause
// Twofish many blocks per call with AVX-512 VBMI and GFNI ("vbmi" of
// twofish_blocks): 64 blocks at a time, each word in byte planes (see
// byte_planes_avx512.h). The four key-dependent S-boxes s0..s3 of g (the
// three q layers with the S-box key bytes between them) are built once per
// call as 256-byte tables, with the same 64-byte lookups from q0 and q1, and
// g looks them up for 64 blocks with two VPERMI2B and a select each. The MDS
// matrix then works on the planes: a product by 5B or EF in GF(2^8) modulo
// x^8 + x^6 + x^5 + x^3 + 1 is linear over GF(2), so one GF2P8AFFINEQB makes
// it for 64 bytes. Rotating a word by 8 bits only renames its planes. Where
// a call has 128 blocks, two groups of 64 run with their rounds interleaved
// (a round of one group waits on its previous round; the other group's fills
// the gaps: 1.3 times as fast here, four groups no faster than two). The
// last 3 to 63 blocks of a call run as one more group on a stack copy, one or
// two left over block by block; the S-box tables are wiped before the call
// returns.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("avx512f,avx512bw,avx512vbmi,gfni")

#include "cipher/byte_planes_avx512.h"

namespace sorvex {
namespace {

constexpr size_t kGroupBlocks = 64;

// The 8 x 8 bit matrix of x -> c x in GF(2^8) modulo 0x169, as
// GF2P8AFFINEQB takes it: byte 7 - i of the word is row i, whose bit j says
// whether bit j of x reaches bit i of the product.
constexpr uint64_t mds_matrix(unsigned c) {
  unsigned column[8] = {};
  unsigned v = c;
  for (int j = 0; j < 8; ++j) {
    column[j] = v;  // c x^j
    v <<= 1;
    if (v & 0x100) v ^= 0x169;
  }
  uint64_t m = 0;
  for (int i = 0; i < 8; ++i) {
    uint64_t row = 0;
    for (int j = 0; j < 8; ++j) row |= uint64_t{(column[j] >> i) & 1} << j;
    m |= row << (8 * (7 - i));
  }
  return m;
}

constexpr uint64_t k5B = mds_matrix(0x5B);
constexpr uint64_t kEF = mds_matrix(0xEF);

SORVEX_INLINE __m512i times(__m512i x, uint64_t matrix) {
  return _mm512_gf2p8affine_epi64_epi8(x, _mm512_set1_epi64(static_cast<long long>(matrix)), 0);
}

SORVEX_INLINE __m512i xor3(__m512i a, __m512i b, __m512i c) { return _mm512_ternarylogic_epi32(a, b, c, 0x96); }

SORVEX_INLINE __m512i bc(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

// The key-dependent S-boxes s0..s3: s_j(x) is byte j of X through the three
// q layers of h with the S-box key bytes between them, before the MDS matrix.
struct SBoxes {
  alignas(64) uint8_t s[4][256];
};

alignas(64) constexpr uint8_t kBytes[256] = {
#define SORVEX_ROW(r)                                                                                      \
  r + 0, r + 1, r + 2, r + 3, r + 4, r + 5, r + 6, r + 7, r + 8, r + 9, r + 10, r + 11, r + 12, r + 13, r + 14, \
      r + 15
    SORVEX_ROW(0),   SORVEX_ROW(16),  SORVEX_ROW(32),  SORVEX_ROW(48),  SORVEX_ROW(64),  SORVEX_ROW(80),
    SORVEX_ROW(96),  SORVEX_ROW(112), SORVEX_ROW(128), SORVEX_ROW(144), SORVEX_ROW(160), SORVEX_ROW(176),
    SORVEX_ROW(192), SORVEX_ROW(208), SORVEX_ROW(224), SORVEX_ROW(240),
#undef SORVEX_ROW
};

void fill_s_boxes(const TWOFISH_CTX* ctx, SBoxes& t) {
  const uint8_t(&q)[2][256] = twofish_q_tables();
  // The q of each layer for s0..s3 (0: q0, 1: q1), first layer first.
  constexpr int kLayer[3][4] = {{0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 0}};
  const uint32_t first = ctx->sbox_keys[1], second = ctx->sbox_keys[0];
  for (int j = 0; j < 4; ++j) {
    const __m512i k1 = _mm512_set1_epi8(static_cast<char>(first >> (8 * j)));
    const __m512i k0 = _mm512_set1_epi8(static_cast<char>(second >> (8 * j)));
    for (int c = 0; c < 4; ++c) {
      __m512i x = _mm512_load_si512(kBytes + 64 * c);
      x = _mm512_xor_si512(lookup256(q[kLayer[0][j]], x), k1);
      x = _mm512_xor_si512(lookup256(q[kLayer[1][j]], x), k0);
      _mm512_store_si512(t.s[j] + 64 * c, lookup256(q[kLayer[2][j]], x));
    }
  }
}

// g of 64 words given as planes x[0..3], as words: byte i of g is the XOR
// over j of MDS entry (i, j) times s_j(x_j).
SORVEX_INLINE void g64(const SBoxes& t, __m512i x0, __m512i x1, __m512i x2, __m512i x3, __m512i* out) {
  const __m512i s0 = lookup256(t.s[0], x0), s1 = lookup256(t.s[1], x1);
  const __m512i s2 = lookup256(t.s[2], x2), s3 = lookup256(t.s[3], x3);
  const __m512i f0 = times(s0, k5B), e0 = times(s0, kEF);
  const __m512i f1 = times(s1, k5B), e1 = times(s1, kEF);
  const __m512i f2 = times(s2, k5B), e2 = times(s2, kEF);
  const __m512i f3 = times(s3, k5B), e3 = times(s3, kEF);
  __m512i y[4];
  // Rows of the MDS matrix: 01 EF 5B 5B, 5B EF EF 01, EF 5B 01 EF, EF 01 EF 5B.
  y[0] = _mm512_xor_si512(xor3(s0, e1, f2), f3);
  y[1] = _mm512_xor_si512(xor3(f0, e1, e2), s3);
  y[2] = _mm512_xor_si512(xor3(e0, f1, s2), e3);
  y[3] = _mm512_xor_si512(xor3(e0, s1, e2), f3);
  to_words(y, out);
}

// g(X) and g(X <<< 8) for the words a and b, each in word form.
SORVEX_INLINE void g_pair(const SBoxes& t, const __m512i* a, const __m512i* b, __m512i* ga, __m512i* gb) {
  __m512i p[4], q[4];
  to_planes(a, p);
  to_planes(b, q);
  g64(t, p[0], p[1], p[2], p[3], ga);
  // Byte k of X <<< 8 is byte k - 1 of X.
  g64(t, q[3], q[0], q[1], q[2], gb);
}

// The four words r0..r3 of 64 blocks, each in word form.
struct Group {
  __m512i r[4][4];
};

// One Feistel round: (r[a], r[b]) drive r[c] and r[d] with round keys k0, k1.
template <bool Decrypt>
SORVEX_INLINE void round(const SBoxes& t, Group& s, int a, int b, int c, int d, uint32_t k0, uint32_t k1) {
  __m512i t0[4], t1[4];
  g_pair(t, s.r[a], s.r[b], t0, t1);
  for (int i = 0; i < 4; ++i) {
    const __m512i f0 = _mm512_add_epi32(_mm512_add_epi32(t0[i], t1[i]), bc(k0));
    const __m512i f1 = _mm512_add_epi32(_mm512_add_epi32(t0[i], _mm512_add_epi32(t1[i], t1[i])), bc(k1));
    if (Decrypt) {
      s.r[c][i] = _mm512_xor_si512(_mm512_rol_epi32(s.r[c][i], 1), f0);
      s.r[d][i] = _mm512_ror_epi32(_mm512_xor_si512(s.r[d][i], f1), 1);
    } else {
      s.r[c][i] = _mm512_ror_epi32(_mm512_xor_si512(s.r[c][i], f0), 1);
      s.r[d][i] = _mm512_xor_si512(_mm512_rol_epi32(s.r[d][i], 1), f1);
    }
  }
}

// N groups of 64 blocks from `in` to `out` (each group four of sixteen,
// word-sliced), every round on each group before the next round: a round
// waits on the one before, so one group leaves the vector units idle.
template <bool Decrypt, int N>
void crypt_groups(const SBoxes& t, const uint32_t* K, const uint8_t* in, uint8_t* out) {
  Group s[N];
  for (int n = 0; n < N; ++n) {
    for (int g = 0; g < 4; ++g) {
      __m512i x[4];
      for (int i = 0; i < 4; ++i) x[i] = _mm512_loadu_si512(in + 16 * kGroupBlocks * n + 256 * g + 64 * i);
      transpose16(x);
      // Encryption: r0..r3 are words 0..3 whitened with K0..K3; decryption:
      // words 2, 3, 0, 1 whitened with K4..K7 (the last swap undone).
      for (int i = 0; i < 4; ++i) {
        const int w = Decrypt ? (i + 2) & 3 : i;
        s[n].r[i][g] = _mm512_xor_si512(x[w], bc(K[(Decrypt ? 4 : 0) + w]));
      }
    }
  }
  for (int r = 0; r < 8; ++r) {
    if (Decrypt) {
      const uint32_t* k = K + 36 - 4 * r;
      for (int n = 0; n < N; ++n) round<true>(t, s[n], 2, 3, 0, 1, k[2], k[3]);
      for (int n = 0; n < N; ++n) round<true>(t, s[n], 0, 1, 2, 3, k[0], k[1]);
    } else {
      const uint32_t* k = K + 8 + 4 * r;
      for (int n = 0; n < N; ++n) round<false>(t, s[n], 0, 1, 2, 3, k[0], k[1]);
      for (int n = 0; n < N; ++n) round<false>(t, s[n], 2, 3, 0, 1, k[2], k[3]);
    }
  }
  for (int n = 0; n < N; ++n) {
    for (int g = 0; g < 4; ++g) {
      __m512i x[4];
      for (int i = 0; i < 4; ++i) {
        const int from = Decrypt ? i : (i + 2) & 3;
        x[i] = _mm512_xor_si512(s[n].r[from][g], bc(K[(Decrypt ? 0 : 4) + i]));
      }
      transpose16(x);
      for (int i = 0; i < 4; ++i) _mm512_storeu_si512(out + 16 * kGroupBlocks * n + 256 * g + 64 * i, x[i]);
    }
  }
}

// From this many blocks a padded group of 64 (with the S-boxes built for it)
// costs less than the one-block code here (about 400 against 130 ns a block).
constexpr size_t kMinGroupBlocks = 3;

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const TWOFISH_CTX* ctx = static_cast<const TWOFISH_CTX*>(key_ctx);
  const size_t whole = blocks - blocks % kGroupBlocks;
  const size_t rest = blocks - whole;
  if (rest < kMinGroupBlocks) twofish_crypt_blocks_one_by_one(ctx, in + 16 * whole, out + 16 * whole, rest, Decrypt);
  if (whole == 0 && rest < kMinGroupBlocks) return;
  SBoxes t;
  fill_s_boxes(ctx, t);
  size_t i = 0;
  for (; i + 2 * kGroupBlocks <= whole; i += 2 * kGroupBlocks)
    crypt_groups<Decrypt, 2>(t, ctx->subkeys, in + 16 * i, out + 16 * i);
  if (i < whole) crypt_groups<Decrypt, 1>(t, ctx->subkeys, in + 16 * i, out + 16 * i);
  if (rest >= kMinGroupBlocks) {
    alignas(64) uint8_t tail[16 * kGroupBlocks] = {};
    std::memcpy(tail, in + 16 * whole, 16 * rest);
    crypt_groups<Decrypt, 1>(t, ctx->subkeys, tail, tail);
    std::memcpy(out + 16 * whole, tail, 16 * rest);
    wipe(tail, sizeof tail);
  }
  wipe(&t, sizeof t);
}

}  // namespace

void twofish_encrypt_blocks_vbmi(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void twofish_decrypt_blocks_vbmi(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
