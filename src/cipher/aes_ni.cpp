// SPDX-License-Identifier: BSD-2-Clause
// AES on the AES-NI instructions. The context keeps its round-key words with
// the first key byte most significant, so each 128-bit round key is loaded
// with a byte swap within its four words; the decryption round keys are those
// of the equivalent inverse cipher, which is what AESDEC expects.
#include "cipher/aes_impl.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

// Everything defined below is compiled for the extensions and runs only where
// the processor has them. The shared headers above come first, so their inline
// code keeps the baseline instruction set, whichever copy the linker keeps.
#pragma GCC target("sse4.1,ssse3,aes,pclmul")

namespace {

inline __m128i word_swap_mask() {
  return _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
}

inline __m128i load_round_key(const uint32_t* w, __m128i swap) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)), swap);
}

inline void store_round_key(uint32_t* w, __m128i k, __m128i swap) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_shuffle_epi8(k, swap));
}

// Word i becomes w0 ^ ... ^ wi: the running XOR of one expansion step, in two
// shift-XOR pairs. Byte shifts share the shuffle units with the byte swaps of
// the stores, and with two of them instead of three the whole expansion runs
// about a fifth faster; its four steps of latency still finish before the
// shuffle and AESENCLAST beside them.
inline __m128i prefix_xor(__m128i k) {
  k = _mm_xor_si128(k, _mm_slli_si128(k, 4));
  return _mm_xor_si128(k, _mm_slli_si128(k, 8));
}

// SubWord of a broadcast word through AESENCLAST: with four equal columns
// ShiftRows changes nothing, so the result is SubWord(w) ^ rcon in every
// column. (AESKEYGENASSIST does the same job at several times the latency.)
inline __m128i sub_word_broadcast(__m128i k, __m128i select, __m128i rcon) {
  return _mm_aesenclast_si128(_mm_shuffle_epi8(k, select), rcon);
}

// Byte selections of word 3: RotWord of it in every column, and it unrotated.
inline __m128i rot_word3() { return _mm_set1_epi32(0x0C0F0E0D); }
inline __m128i word3() { return _mm_set1_epi32(0x0F0E0D0C); }

// AES-128 step: running XOR of the previous round key, then
// SubWord(RotWord(w3)) ^ rcon into every word.
inline __m128i expand128(__m128i k, __m128i rcon) {
  return _mm_xor_si128(prefix_xor(k), sub_word_broadcast(k, rot_word3(), rcon));
}

// AES-256 steps: the even half takes SubWord(RotWord(w7)) ^ rcon from the odd
// half before it, the odd half SubWord(w3) of the even half before it.
inline __m128i expand256_even(__m128i k_even, __m128i k_odd, __m128i rcon) {
  return _mm_xor_si128(prefix_xor(k_even), sub_word_broadcast(k_odd, rot_word3(), rcon));
}

inline __m128i expand256_odd(__m128i k_odd, __m128i k_even) {
  return _mm_xor_si128(prefix_xor(k_odd), sub_word_broadcast(k_even, word3(), _mm_setzero_si128()));
}

}  // namespace

namespace sorvex {

namespace {

// Writes round key r of a schedule of `Rounds` rounds as it is produced: into
// the encryption keys, and (through InvMixColumns except at both ends) into
// decryption round Rounds - r.
template <int Rounds>
inline void emit_round_key(AES_CTX* ctx, int r, __m128i k, __m128i swap) {
  store_round_key(ctx->enc_round_keys + 4 * r, k, swap);
  const __m128i d = (r == 0 || r == Rounds) ? k : _mm_aesimc_si128(k);
  store_round_key(ctx->dec_round_keys + 4 * (Rounds - r), d, swap);
}

// Words beyond the schedule are cleared so no earlier key lingers there.
template <int Rounds>
inline void finish_schedule(AES_CTX* ctx) {
  constexpr int kUsed = 4 * (Rounds + 1);
  std::memset(ctx->enc_round_keys + kUsed, 0, sizeof(uint32_t) * (64 - kUsed));
  std::memset(ctx->dec_round_keys + kUsed, 0, sizeof(uint32_t) * (64 - kUsed));
  ctx->rounds = Rounds;
}

void key_setup_128(AES_CTX* ctx, const uint8_t* key) {
  const __m128i swap = word_swap_mask();
  __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  emit_round_key<10>(ctx, 0, k, swap);
  __m128i rcon = _mm_set1_epi32(0x01);
#pragma GCC unroll 8
  for (int r = 1; r <= 8; ++r) {
    k = expand128(k, rcon);
    emit_round_key<10>(ctx, r, k, swap);
    rcon = _mm_slli_epi32(rcon, 1);
  }
  k = expand128(k, _mm_set1_epi32(0x1B));
  emit_round_key<10>(ctx, 9, k, swap);
  k = expand128(k, _mm_set1_epi32(0x36));
  emit_round_key<10>(ctx, 10, k, swap);
  finish_schedule<10>(ctx);
}

void key_setup_256(AES_CTX* ctx, const uint8_t* key) {
  const __m128i swap = word_swap_mask();
  __m128i even = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key));
  __m128i odd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 16));
  emit_round_key<14>(ctx, 0, even, swap);
  emit_round_key<14>(ctx, 1, odd, swap);
  __m128i rcon = _mm_set1_epi32(0x01);
#pragma GCC unroll 6
  for (int r = 2; r < 14; r += 2) {
    even = expand256_even(even, odd, rcon);
    emit_round_key<14>(ctx, r, even, swap);
    odd = expand256_odd(odd, even);
    emit_round_key<14>(ctx, r + 1, odd, swap);
    rcon = _mm_slli_epi32(rcon, 1);
  }
  even = expand256_even(even, odd, rcon);
  emit_round_key<14>(ctx, 14, even, swap);
  finish_schedule<14>(ctx);
}

}  // namespace

void aes_key_setup_ni(AES_CTX* ctx, const uint8_t* key, int32_t key_bits) {
  if (key_bits == 128) {
    key_setup_128(ctx, key);
  } else if (key_bits == 256) {
    key_setup_256(ctx, key);
  } else {
    // 192-bit keys: the six-word steps do not fall on round-key boundaries;
    // the word-wise expansion of the portable code serves them.
    aes_key_setup_portable(ctx, key, key_bits);
  }
}

void aes_encrypt_ni(const AES_CTX* ctx, uint8_t* block) {
  const __m128i swap = word_swap_mask();
  const uint32_t* w = ctx->enc_round_keys;
  const int rounds = ctx->rounds;
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  b = _mm_xor_si128(b, load_round_key(w, swap));
  b = _mm_aesenc_si128(b, load_round_key(w + 4, swap));
  b = _mm_aesenc_si128(b, load_round_key(w + 8, swap));
  b = _mm_aesenc_si128(b, load_round_key(w + 12, swap));
  b = _mm_aesenc_si128(b, load_round_key(w + 16, swap));
  b = _mm_aesenc_si128(b, load_round_key(w + 20, swap));
  b = _mm_aesenc_si128(b, load_round_key(w + 24, swap));
  b = _mm_aesenc_si128(b, load_round_key(w + 28, swap));
  b = _mm_aesenc_si128(b, load_round_key(w + 32, swap));
  b = _mm_aesenc_si128(b, load_round_key(w + 36, swap));
  if (rounds > 10) {
    b = _mm_aesenc_si128(b, load_round_key(w + 40, swap));
    b = _mm_aesenc_si128(b, load_round_key(w + 44, swap));
    if (rounds > 12) {
      b = _mm_aesenc_si128(b, load_round_key(w + 48, swap));
      b = _mm_aesenc_si128(b, load_round_key(w + 52, swap));
    }
  }
  b = _mm_aesenclast_si128(b, load_round_key(w + 4 * rounds, swap));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), b);
}

void aes_decrypt_ni(const AES_CTX* ctx, uint8_t* block) {
  const __m128i swap = word_swap_mask();
  const uint32_t* w = ctx->dec_round_keys;
  const int rounds = ctx->rounds;
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  b = _mm_xor_si128(b, load_round_key(w, swap));
  b = _mm_aesdec_si128(b, load_round_key(w + 4, swap));
  b = _mm_aesdec_si128(b, load_round_key(w + 8, swap));
  b = _mm_aesdec_si128(b, load_round_key(w + 12, swap));
  b = _mm_aesdec_si128(b, load_round_key(w + 16, swap));
  b = _mm_aesdec_si128(b, load_round_key(w + 20, swap));
  b = _mm_aesdec_si128(b, load_round_key(w + 24, swap));
  b = _mm_aesdec_si128(b, load_round_key(w + 28, swap));
  b = _mm_aesdec_si128(b, load_round_key(w + 32, swap));
  b = _mm_aesdec_si128(b, load_round_key(w + 36, swap));
  if (rounds > 10) {
    b = _mm_aesdec_si128(b, load_round_key(w + 40, swap));
    b = _mm_aesdec_si128(b, load_round_key(w + 44, swap));
    if (rounds > 12) {
      b = _mm_aesdec_si128(b, load_round_key(w + 48, swap));
      b = _mm_aesdec_si128(b, load_round_key(w + 52, swap));
    }
  }
  b = _mm_aesdeclast_si128(b, load_round_key(w + 4 * rounds, swap));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), b);
}

}  // namespace sorvex

#endif
