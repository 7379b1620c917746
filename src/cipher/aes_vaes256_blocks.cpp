// SPDX-License-Identifier: BSD-2-Clause
// AES many blocks per call on VAES with 256-bit registers ("vaes256" of
// aes_blocks), for machines with VAES but without AVX-512: two blocks to a
// register, eight registers (sixteen blocks) in flight, so each round's
// VAESENC latency is covered by the other registers and every instruction
// does two blocks' round. Round keys are loaded once per call with the byte
// swap of the one-block path, in both lanes, into a stack copy wiped after.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("avx2,vaes")

namespace {

// Registers in flight: sixteen blocks, as many as the aesni path's eight
// 128-bit ones need here, with room for a longer VAESENC latency elsewhere
// (on Zen 3 four, six and eight registers all took 0.8 ns a block).
constexpr int kRegs = 8;

// The rounds + 1 round keys of one direction, each in both 128-bit lanes.
struct LaneKeys {
  __m256i k[15];
};

void load_lane_keys(const uint32_t* w, int rounds, LaneKeys& lk) {
  const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                        3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  for (int r = 0; r <= rounds; ++r) {
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4 * r));
    lk.k[r] = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(k), swap);
  }
}

// N registers of two blocks from `in` to `out`; with `half`, the last
// register holds one block only (its other lane runs on zeros and is not
// stored).
template <int N, bool Decrypt>
SORVEX_INLINE void crypt_regs(const LaneKeys& lk, int rounds, const uint8_t* in, uint8_t* out, bool half) {
  __m256i b[N];
  for (int j = 0; j < N; ++j) {
    const __m256i v = (j == N - 1 && half)
                          ? _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32 * j)))
                          : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * j));
    b[j] = _mm256_xor_si256(v, lk.k[0]);
  }
  for (int r = 1; r < rounds; ++r) {
    const __m256i k = lk.k[r];
    for (int j = 0; j < N; ++j) b[j] = Decrypt ? _mm256_aesdec_epi128(b[j], k) : _mm256_aesenc_epi128(b[j], k);
  }
  const __m256i last = lk.k[rounds];
  for (int j = 0; j < N; ++j) {
    b[j] = Decrypt ? _mm256_aesdeclast_epi128(b[j], last) : _mm256_aesenclast_epi128(b[j], last);
    if (j == N - 1 && half) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32 * j), _mm256_castsi256_si128(b[j]));
    } else {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * j), b[j]);
    }
  }
}

// Sixteen blocks at a time, then the last 1 to 15 as one run of as many
// registers as they need.
template <bool Decrypt>
void crypt_blocks(const LaneKeys& lk, int rounds, const uint8_t* in, uint8_t* out, size_t blocks) {
  size_t i = 0;
  for (; i + 2 * kRegs <= blocks; i += 2 * kRegs) {
    crypt_regs<kRegs, Decrypt>(lk, rounds, in + 16 * i, out + 16 * i, false);
  }
  const size_t rest = blocks - i;
  if (rest == 0) return;
  const bool half = (rest & 1) != 0;
  const uint8_t* src = in + 16 * i;
  uint8_t* dst = out + 16 * i;
  switch ((rest + 1) / 2) {
    case 1: crypt_regs<1, Decrypt>(lk, rounds, src, dst, half); break;
    case 2: crypt_regs<2, Decrypt>(lk, rounds, src, dst, half); break;
    case 3: crypt_regs<3, Decrypt>(lk, rounds, src, dst, half); break;
    case 4: crypt_regs<4, Decrypt>(lk, rounds, src, dst, half); break;
    case 5: crypt_regs<5, Decrypt>(lk, rounds, src, dst, half); break;
    case 6: crypt_regs<6, Decrypt>(lk, rounds, src, dst, half); break;
    case 7: crypt_regs<7, Decrypt>(lk, rounds, src, dst, half); break;
    default: crypt_regs<8, Decrypt>(lk, rounds, src, dst, half); break;
  }
}

template <bool Decrypt>
void crypt_vaes256(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const AES_CTX* ctx = static_cast<const AES_CTX*>(key_ctx);
  LaneKeys lk;
  load_lane_keys(Decrypt ? ctx->dec_round_keys : ctx->enc_round_keys, ctx->rounds, lk);
  crypt_blocks<Decrypt>(lk, ctx->rounds, in, out, blocks);
  sorvex::wipe(&lk, sizeof lk);
}

}  // namespace

namespace sorvex {

void aes_encrypt_blocks_vaes256(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_vaes256<false>(key_ctx, in, out, blocks);
}

void aes_decrypt_blocks_vaes256(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_vaes256<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
