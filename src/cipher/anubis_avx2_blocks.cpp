// SPDX-License-Identifier: BSD-2-Clause
// Anubis many blocks per call with AVX2 ("avx2" of anubis_blocks): thirty-two
// blocks byte-sliced across sixteen 256-bit registers (register 4i + m holds
// byte m of state row i of every block). A round is
//   - the S-box: sixteen VPSHUFB lookups of 16-entry slices, eight for each
//     half of the index range (top bit clear, top bit set). The slices are
//     differences of neighbouring rows of the S-box (slice i is row i XOR
//     row i + 1 of its half, slice 7 row 7 alone), and slice i's index, a
//     saturating sum, has VPSHUFB's zeroing bit clear exactly when the byte
//     is in that half and its row is at most i, so that the lookups a byte
//     takes part in telescope to its own row (see sbox());
//   - the transposition: a renaming of registers;
//   - the diffusion by H = had(1, 2, 4, 6) on each row through products by 2
//     of byte vectors (xtime, modulus 0x11D):
//       e = 2(x2 ^ x3)   f = 2(x0 ^ x1)   a = 2(x1 ^ x3)   b = a ^ e ^ f
//       out0 = x0 ^ a ^ 2e   out1 = x1 ^ b ^ 2e   out2 = x2 ^ a ^ 2f
//       out3 = x3 ^ b ^ 2f;
//   - the key addition: one broadcast round-key byte per register.
// The last round has no diffusion. Any round count runs as the one-block code
// runs it (1 to 18, values outside clamped). Whole groups of 32 run in place
// of the data; a last part of 20 to 31 blocks runs as one more group on a
// stack copy padded with zero blocks (the copy and the slices wiped after),
// fewer blocks two at a time on the table rounds.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "cipher/anubis_sbox.h"
#include "common/bytes.h"
#include "common/compiler.h"

#define SORVEX_AVX2 __attribute__((target("avx2")))

namespace sorvex {
namespace {

constexpr size_t kGroupBlocks = 32;
// A last part of fewer blocks than this runs on the two-block table code
// (path "interleaved"): a padded group takes a whole group's time, in which
// that code runs about 20 blocks (measured on a Zen 3).
constexpr size_t kPaddedBlocks = 20;
constexpr int kMaxRounds = 18;

struct alignas(32) Consts {
  uint8_t low[8][32];    // slices of the low half (top index bit clear), in both lanes
  uint8_t high[8][32];   // slices of the high half, each in reverse order
  uint8_t bias[8][32];   // 0x70 - 16i
  uint8_t limit[8][32];  // 16i - 113 (two's complement)
};

constexpr Consts make_consts() {
  Consts c{};
  for (int i = 0; i < 8; ++i)
    for (int lo = 0; lo < 16; ++lo)
      for (int lane = 0; lane < 32; lane += 16) {
        const int row = 16 * i + lo;
        c.low[i][lane + lo] = i < 7 ? uint8_t(kAnubisSbox[row] ^ kAnubisSbox[row + 16]) : kAnubisSbox[row];
        c.high[i][lane + 15 - lo] =
            i < 7 ? uint8_t(kAnubisSbox[128 + row] ^ kAnubisSbox[144 + row]) : kAnubisSbox[128 + row];
      }
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 32; ++j) {
      c.bias[i][j] = uint8_t(0x70 - 16 * i);
      c.limit[i][j] = uint8_t(16 * i - 113);
    }
  return c;
}

alignas(32) constexpr Consts kC = make_consts();

SORVEX_AVX2 SORVEX_INLINE __m256i ld(const uint8_t* p) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// The tables are reached through sorvex::opaque(&kC) once per four S-box
// registers: with their address known, the compiler hoists all 32 table
// loads out of the round loop into stack copies and then reloads each one
// for every lookup.

// Keeps v in a register as computed: the compiler's reassociation would
// otherwise gather all sixteen lookups of an S-box before xoring them,
// spilling most of them.
SORVEX_AVX2 SORVEX_INLINE void keep(__m256i& v) { __asm__("" : "+x"(v)); }

// S(x) for the 32 bytes of each of N registers, slice by slice so that each
// slice is loaded once for all N.
//   Low half, slice i: index x + 0x70 - 16i, unsigned saturation: below
//   0x80 (a lookup) exactly when x < 16(i + 1), with the low nibble of x
//   (slice 7 takes x itself).
//   High half, slice i: index 16i - 113 - x as signed bytes, saturated: not
//   negative exactly when 0x80 <= x < 0x80 + 16(i + 1), with 15 minus the low
//   nibble of x (hence the reversed slices).
template <int N>
SORVEX_AVX2 SORVEX_INLINE void sbox(const Consts& kc, __m256i* x) {
  __m256i r[N];
  {
    const __m256i lo = ld(kc.low[7]), hi = ld(kc.high[7]), lim = ld(kc.limit[7]);
    for (int j = 0; j < N; ++j)
      r[j] = _mm256_xor_si256(_mm256_shuffle_epi8(lo, x[j]), _mm256_shuffle_epi8(hi, _mm256_subs_epi8(lim, x[j])));
  }
  for (int i = 0; i < 7; ++i) {
    const __m256i b = ld(kc.bias[i]), lim = ld(kc.limit[i]), lo = ld(kc.low[i]), hi = ld(kc.high[i]);
    for (int j = 0; j < N; ++j) {
      r[j] = _mm256_xor_si256(r[j], _mm256_shuffle_epi8(lo, _mm256_adds_epu8(x[j], b)));
      r[j] = _mm256_xor_si256(r[j], _mm256_shuffle_epi8(hi, _mm256_subs_epi8(lim, x[j])));
      keep(r[j]);
    }
  }
  for (int j = 0; j < N; ++j) x[j] = r[j];
}

// 2v in GF(2^8) modulo 0x11D: v + v, reduced where the top bit of v is set.
SORVEX_AVX2 SORVEX_INLINE __m256i xtime(__m256i v) {
  const __m256i d = _mm256_add_epi8(v, v);
  return _mm256_blendv_epi8(d, _mm256_xor_si256(d, _mm256_set1_epi8(0x1D)), v);
}

SORVEX_AVX2 SORVEX_INLINE __m256i key_byte(const uint32_t* k, int i, int m) {
  return _mm256_set1_epi8(static_cast<char>(k[i] >> (24 - 8 * m)));
}

SORVEX_AVX2 SORVEX_INLINE void full_round(__m256i* x, const uint32_t* k) {
  __m256i y[16];
  for (int i = 0; i < 4; ++i) {
    // Column i of the old state is row i of the transposed one.
    __m256i v[4] = {x[i], x[4 + i], x[8 + i], x[12 + i]};
    sbox<4>(*opaque(&kC), v);
    const __m256i x0 = v[0], x1 = v[1], x2 = v[2], x3 = v[3];
    const __m256i e = xtime(_mm256_xor_si256(x2, x3)), f = xtime(_mm256_xor_si256(x0, x1));
    const __m256i a = xtime(_mm256_xor_si256(x1, x3));
    const __m256i b = _mm256_xor_si256(a, _mm256_xor_si256(e, f));
    const __m256i c = xtime(e), d = xtime(f);
    y[4 * i + 0] = _mm256_xor_si256(_mm256_xor_si256(x0, key_byte(k, i, 0)), _mm256_xor_si256(a, c));
    y[4 * i + 1] = _mm256_xor_si256(_mm256_xor_si256(x1, key_byte(k, i, 1)), _mm256_xor_si256(b, c));
    y[4 * i + 2] = _mm256_xor_si256(_mm256_xor_si256(x2, key_byte(k, i, 2)), _mm256_xor_si256(a, d));
    y[4 * i + 3] = _mm256_xor_si256(_mm256_xor_si256(x3, key_byte(k, i, 3)), _mm256_xor_si256(b, d));
  }
  for (int p = 0; p < 16; ++p) x[p] = y[p];
}

SORVEX_AVX2 void run_rounds(__m256i* x, const uint32_t (*keys)[4], int rounds) {
  const int R = rounds < 1 ? 1 : (rounds > kMaxRounds ? kMaxRounds : rounds);
  for (int p = 0; p < 16; ++p) x[p] = _mm256_xor_si256(x[p], key_byte(keys[0], p >> 2, p & 3));
  for (int round = 1; round < R; ++round) full_round(x, keys[round]);
  const uint32_t* k = keys[R];
  __m256i y[16];
  for (int p = 0; p < 16; p += 4) sbox<4>(*opaque(&kC), x + p);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) y[4 * i + j] = _mm256_xor_si256(x[4 * j + i], key_byte(k, i, j));
  for (int p = 0; p < 16; ++p) x[p] = y[p];
}

constexpr int bitrev4(int v) { return ((v & 1) << 3) | ((v & 2) << 1) | ((v & 4) >> 1) | ((v & 8) >> 3); }

// Four rounds of byte interleaving: register R, byte P goes to register
// bitrev(P), byte bitrev(R) (bitrev reverses four bits), in each lane.
SORVEX_AVX2 SORVEX_INLINE void transpose16x16(__m256i* r) {
  for (int s = 0; s < 4; ++s) {
    __m256i n[16];
    for (int k = 0; k < 8; ++k) {
      n[k] = _mm256_unpacklo_epi8(r[2 * k], r[2 * k + 1]);
      n[k + 8] = _mm256_unpackhi_epi8(r[2 * k], r[2 * k + 1]);
    }
    for (int k = 0; k < 16; ++k) r[k] = n[k];
  }
}

// Block b of the group (lane b / 16, byte b % 16 of a register) to the byte
// slices x[p] and back.
SORVEX_AVX2 SORVEX_INLINE void slice32(const uint8_t* in, __m256i* x) {
  __m256i r[16];
  for (int R = 0; R < 16; ++R) {
    const uint8_t* p = in + 16 * bitrev4(R);
    r[R] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 256), reinterpret_cast<const __m128i*>(p));
  }
  transpose16x16(r);
  for (int c = 0; c < 16; ++c) x[c] = r[bitrev4(c)];
}

SORVEX_AVX2 SORVEX_INLINE void unslice32(const __m256i* x, uint8_t* out) {
  __m256i r[16];
  for (int c = 0; c < 16; ++c) r[bitrev4(c)] = x[c];
  transpose16x16(r);
  for (int R = 0; R < 16; ++R) {
    uint8_t* p = out + 16 * bitrev4(R);
    _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(p + 256), reinterpret_cast<__m128i*>(p), r[R]);
  }
}

template <bool Decrypt>
SORVEX_AVX2 void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(key_ctx);
  const uint32_t(*keys)[4] = Decrypt ? ctx->dec_round_keys : ctx->enc_round_keys;
  __m256i x[16];
  size_t i = 0;
  for (; i + kGroupBlocks <= blocks; i += kGroupBlocks) {
    slice32(in + 16 * i, x);
    run_rounds(x, keys, ctx->rounds);
    unslice32(x, out + 16 * i);
  }
  const size_t rest = blocks - i;
  if (rest < kPaddedBlocks) {
    (Decrypt ? anubis_decrypt_blocks_interleaved : anubis_encrypt_blocks_interleaved)(ctx, in + 16 * i, out + 16 * i,
                                                                                      rest);
    return;
  }
  alignas(32) uint8_t tail[16 * kGroupBlocks] = {};
  std::memcpy(tail, in + 16 * i, 16 * rest);
  slice32(tail, x);
  run_rounds(x, keys, ctx->rounds);
  unslice32(x, tail);
  std::memcpy(out + 16 * i, tail, 16 * rest);
  // The slices now hold the padding's encryption too.
  wipe(tail, sizeof tail);
  wipe(x, sizeof x);
}

}  // namespace

void anubis_encrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void anubis_decrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
