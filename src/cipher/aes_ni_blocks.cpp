// SPDX-License-Identifier: BSD-2-Clause
// AES many blocks per call on AES-NI ("aesni": eight blocks in flight, so
// each round's AESENC latency is covered by the other seven) and on VAES with
// AVX-512 ("vaes": four 512-bit registers of four blocks each, sixteen in
// flight). Round keys are loaded once per call with the byte swap of the
// one-block path (the context keeps its words first byte most significant)
// into a stack copy, wiped before return.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

// GCC 12's unmasked AVX-512 intrinsics pass an intentionally undefined
// vector as the merge source, which -Wmaybe-uninitialized reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("sse4.1,ssse3,aes")

namespace {

inline __m128i word_swap_mask() { return _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12); }

// The rounds + 1 round keys of one direction.
struct RoundKeys {
  __m128i k[15];
  int rounds;
};

inline void load_keys(const uint32_t* w, int rounds, RoundKeys& rk) {
  const __m128i swap = word_swap_mask();
  rk.rounds = rounds;
  for (int r = 0; r <= rounds; ++r)
    rk.k[r] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4 * r)), swap);
}

template <int N, bool Decrypt>
SORVEX_INLINE void crypt_group(const RoundKeys& rk, const uint8_t* in, uint8_t* out) {
  __m128i b[N];
  for (int j = 0; j < N; ++j)
    b[j] = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * j)), rk.k[0]);
  for (int r = 1; r < rk.rounds; ++r) {
    const __m128i k = rk.k[r];
    for (int j = 0; j < N; ++j) b[j] = Decrypt ? _mm_aesdec_si128(b[j], k) : _mm_aesenc_si128(b[j], k);
  }
  const __m128i last = rk.k[rk.rounds];
  for (int j = 0; j < N; ++j) {
    b[j] = Decrypt ? _mm_aesdeclast_si128(b[j], last) : _mm_aesenclast_si128(b[j], last);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * j), b[j]);
  }
}

template <bool Decrypt>
void crypt_ni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const AES_CTX* ctx = static_cast<const AES_CTX*>(key_ctx);
  RoundKeys rk;
  load_keys(Decrypt ? ctx->dec_round_keys : ctx->enc_round_keys, ctx->rounds, rk);
  size_t i = 0;
  for (; i + 8 <= blocks; i += 8) crypt_group<8, Decrypt>(rk, in + 16 * i, out + 16 * i);
  if (i + 4 <= blocks) {
    crypt_group<4, Decrypt>(rk, in + 16 * i, out + 16 * i);
    i += 4;
  }
  for (; i < blocks; ++i) crypt_group<1, Decrypt>(rk, in + 16 * i, out + 16 * i);
  sorvex::wipe(&rk, sizeof rk);
}

}  // namespace

namespace sorvex {

void aes_encrypt_blocks_ni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_ni<false>(key_ctx, in, out, blocks);
}

void aes_decrypt_blocks_ni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_ni<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#pragma GCC target("avx512f,avx512bw,vaes")

namespace {

struct WideKeys {
  __m512i k[15];
  int rounds;
};

template <int N, bool Decrypt>
SORVEX_INLINE void crypt_wide(const WideKeys& wk, const uint8_t* in, uint8_t* out, __mmask64 last_mask) {
  __m512i b[N];
  for (int j = 0; j < N; ++j) {
    const __m512i v = (j == N - 1) ? _mm512_maskz_loadu_epi8(last_mask, in + 64 * j) : _mm512_loadu_si512(in + 64 * j);
    b[j] = _mm512_xor_si512(v, wk.k[0]);
  }
  for (int r = 1; r < wk.rounds; ++r) {
    const __m512i k = wk.k[r];
    for (int j = 0; j < N; ++j) b[j] = Decrypt ? _mm512_aesdec_epi128(b[j], k) : _mm512_aesenc_epi128(b[j], k);
  }
  const __m512i last = wk.k[wk.rounds];
  for (int j = 0; j < N; ++j) {
    b[j] = Decrypt ? _mm512_aesdeclast_epi128(b[j], last) : _mm512_aesenclast_epi128(b[j], last);
    if (j == N - 1) {
      _mm512_mask_storeu_epi8(out + 64 * j, last_mask, b[j]);
    } else {
      _mm512_storeu_si512(out + 64 * j, b[j]);
    }
  }
}

// The last 1 to 15 blocks: whole registers, the last one masked.
template <bool Decrypt>
void crypt_wide_rest(const WideKeys& wk, const uint8_t* in, uint8_t* out, size_t rest) {
  constexpr __mmask64 kAll = ~__mmask64{0};
  const size_t regs = (rest + 3) / 4;
  const size_t tail = rest - 4 * (regs - 1);  // 1 to 4 blocks in the last register
  const __mmask64 mask = tail == 4 ? kAll : ((__mmask64{1} << (16 * tail)) - 1);
  switch (regs) {
    case 1: crypt_wide<1, Decrypt>(wk, in, out, mask); break;
    case 2: crypt_wide<2, Decrypt>(wk, in, out, mask); break;
    case 3: crypt_wide<3, Decrypt>(wk, in, out, mask); break;
    default: crypt_wide<4, Decrypt>(wk, in, out, mask); break;
  }
}

template <bool Decrypt>
void crypt_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const AES_CTX* ctx = static_cast<const AES_CTX*>(key_ctx);
  const uint32_t* w = Decrypt ? ctx->dec_round_keys : ctx->enc_round_keys;
  const __m128i swap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  WideKeys wk;
  wk.rounds = ctx->rounds;
  for (int r = 0; r <= wk.rounds; ++r) {
    const __m128i k = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 4 * r)), swap);
    wk.k[r] = _mm512_broadcast_i32x4(k);
  }
  constexpr __mmask64 kAll = ~__mmask64{0};
  size_t i = 0;
  for (; i + 16 <= blocks; i += 16) crypt_wide<4, Decrypt>(wk, in + 16 * i, out + 16 * i, kAll);
  if (i < blocks) crypt_wide_rest<Decrypt>(wk, in + 16 * i, out + 16 * i, blocks - i);
  sorvex::wipe(&wk, sizeof wk);
}

}  // namespace

namespace sorvex {

void aes_encrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_vaes<false>(key_ctx, in, out, blocks);
}

void aes_decrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_vaes<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
