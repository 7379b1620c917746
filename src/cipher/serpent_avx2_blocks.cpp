// SPDX-License-Identifier: BSD-2-Clause
// Serpent many blocks per call with AVX2 ("avx2" of serpent_blocks): eight
// blocks bitsliced across the lanes of four 256-bit registers. Word i of
// every block goes into register i by a 4 x 4 transpose inside each 128-bit
// lane (its own inverse); the S-boxes are the Boolean circuits of the
// one-block rounds on whole registers, and the rotations of the linear
// transformation are two shifts and an OR each (AVX2 has no rotation).
// Several such groups run their rounds interleaved.
//
// The circuits leave some S-box outputs complemented, and the one-block
// rounds fold those masks into the round keys after them; here each call
// writes those adjusted keys (and X0's and X2's keys rotated back, as they
// enter before their words' last rotation) to a table on the stack once,
// wiped when the call ends.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cipher/serpent_impl.h"
#include "common/bytes.h"
#include "common/compiler.h"
#include "common/words8_avx2.h"

#pragma GCC target("avx2")

#include "cipher/serpent_sbox_circuits.h"

namespace sorvex {
namespace {

using V = __m256i;

constexpr size_t kGroupBlocks = 8;
constexpr size_t kTableWords = 132;

// ---- Key tables ---------------------------------------------------------------

// The images of the S-boxes' complement masks under the linear
// transformation.
struct MaskImages {
  Quad m[8];
};

constexpr MaskImages make_mask_images() {
  MaskImages r{};
  for (int n = 0; n < 8; ++n) r.m[n] = linear_transform(kSboxComplement[n]);
  return r;
}

constexpr MaskImages kMaskImages = make_mask_images();

// Encryption: K0 for the whitening, then key R + 1 after round R with the
// mask image of S(R mod 8), X0's word rotated right by 5 and X2's by 22;
// K32 with the plain mask of S7 (round 31 has no linear transformation).
// Four words a step, since short calls pay for the table too.
void encryption_table(const uint32_t* k, uint32_t* t) {
  const __m128i right = _mm_setr_epi32(5, 0, 22, 0), left = _mm_setr_epi32(27, 32, 10, 32);
  _mm_store_si128(reinterpret_cast<__m128i*>(t), _mm_loadu_si128(reinterpret_cast<const __m128i*>(k)));
  for (int r = 0; r < 31; ++r) {
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMaskImages.m[r % 8].v));
    const __m128i kn = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 4 * (r + 1))), m);
    // A shift by 32 gives zero: words 1 and 3 come through unrotated.
    const __m128i rot = _mm_or_si128(_mm_srlv_epi32(kn, right), _mm_sllv_epi32(kn, left));
    _mm_store_si128(reinterpret_cast<__m128i*>(t + 4 * (r + 1)), rot);
  }
  for (int i = 0; i < 4; ++i) t[128 + i] = k[128 + i] ^ kSboxComplement[7][i];
}

// Decryption: key R after the inverse S-box of round R with that box's mask,
// and K32 as it is.
void decryption_table(const uint32_t* k, uint32_t* t) {
  for (int r = 0; r < 32; ++r)
    for (int i = 0; i < 4; ++i) t[4 * r + i] = k[4 * r + i] ^ kInvSboxComplement[r % 8][i];
  for (int i = 0; i < 4; ++i) t[128 + i] = k[128 + i];
}

// ---- Words of eight blocks -------------------------------------------------------

template <int N>
SORVEX_INLINE V shl(V a) { return _mm256_slli_epi32(a, N); }

template <int N>
SORVEX_INLINE V rotl(V a) { return _mm256_or_si256(shl<N>(a), _mm256_srli_epi32(a, 32 - N)); }

template <int N>
SORVEX_INLINE V rotr(V a) { return rotl<32 - N>(a); }

SORVEX_INLINE V vxor(V a, V b) { return _mm256_xor_si256(a, b); }

SORVEX_INLINE V key(const uint32_t* t, int i) { return _mm256_set1_epi32(static_cast<int>(t[i])); }

// The linear transformation and the next round key (from the encryption
// table), in the order of the one-block rounds.
SORVEX_INLINE void transform_and_key(V* x, V k0, V k1, V k2, V k3) {
  const V a = rotl<13>(x[0]);
  const V c = rotl<3>(x[2]);
  const V b = rotl<1>(vxor(x[1], vxor(a, c)));
  const V d = rotl<7>(vxor(vxor(x[3], c), shl<3>(a)));
  x[0] = rotl<5>(vxor(vxor(a, k0), vxor(b, d)));
  x[2] = rotl<22>(vxor(vxor(vxor(c, k2), d), shl<7>(b)));
  x[1] = vxor(b, k1);
  x[3] = vxor(d, k3);
}

SORVEX_INLINE void inverse_transform(V* x) {
  V x0 = rotr<5>(x[0]), x2 = rotr<22>(x[2]);
  const V x1 = x[1], x3 = x[3];
  x2 = vxor(x2, vxor(x3, shl<7>(x1)));
  x0 = vxor(x0, vxor(x1, x3));
  V y3 = rotr<7>(x3), y1 = rotr<1>(x1);
  y3 = vxor(y3, vxor(x2, shl<3>(x0)));
  y1 = vxor(y1, vxor(x0, x2));
  x[0] = rotr<13>(x0);
  x[1] = y1;
  x[2] = rotr<3>(x2);
  x[3] = y3;
}

// ---- Rounds of G groups ----------------------------------------------------------

// f(g) for every group g, written out one after the other, so that the
// groups' dependency chains interleave.
template <int G, typename F, size_t... I>
SORVEX_INLINE void each_impl(F& f, std::index_sequence<I...>) {
  (f(static_cast<int>(I)), ...);
}

template <int G, typename F>
SORVEX_INLINE void each(F f) {
  each_impl<G>(f, std::make_index_sequence<G>{});
}

template <int G>
SORVEX_INLINE void add_key(V (&x)[G][4], const uint32_t* t) {
  const V k[4] = {key(t, 0), key(t, 1), key(t, 2), key(t, 3)};
  each<G>([&](int g) {
    for (int i = 0; i < 4; ++i) x[g][i] = vxor(x[g][i], k[i]);
  });
}

// Round with S-box S, then the linear transformation and the key at t (of
// round R + 1).
template <int S, int G>
SORVEX_INLINE void encrypt_round(V (&x)[G][4], const uint32_t* t) {
  each<G>([&](int g) { sbox<S>(x[g][0], x[g][1], x[g][2], x[g][3]); });
  const V k0 = key(t, 0), k1 = key(t, 1), k2 = key(t, 2), k3 = key(t, 3);
  each<G>([&](int g) { transform_and_key(x[g], k0, k1, k2, k3); });
}

// The inverse linear transformation (unless first), inverse S-box S and the
// key at t.
template <int S, int G>
SORVEX_INLINE void decrypt_round(V (&x)[G][4], const uint32_t* t, bool first) {
  if (!first) each<G>([&](int g) { inverse_transform(x[g]); });
  each<G>([&](int g) { inv_sbox<S>(x[g][0], x[g][1], x[g][2], x[g][3]); });
  add_key<G>(x, t);
}

// Eight rounds (one of every S-box) a loop step: the whole cipher unrolled
// does not stay in the decoded-instruction cache (two groups unrolled took
// 27 ns a block here, against 20 as a loop).
template <int G>
SORVEX_INLINE void encrypt_words(V (&x)[G][4], const uint32_t* t) {
  add_key<G>(x, t);
  for (int j = 0; j < 4; ++j) {
    const uint32_t* tj = t + 32 * j;
    encrypt_round<0, G>(x, tj + 4);
    encrypt_round<1, G>(x, tj + 8);
    encrypt_round<2, G>(x, tj + 12);
    encrypt_round<3, G>(x, tj + 16);
    encrypt_round<4, G>(x, tj + 20);
    encrypt_round<5, G>(x, tj + 24);
    encrypt_round<6, G>(x, tj + 28);
    if (j < 3) {
      encrypt_round<7, G>(x, tj + 32);
    } else {
      each<G>([&](int g) { sbox<7>(x[g][0], x[g][1], x[g][2], x[g][3]); });
      add_key<G>(x, tj + 32);
    }
  }
}

template <int G>
SORVEX_INLINE void decrypt_words(V (&x)[G][4], const uint32_t* t) {
  add_key<G>(x, t + 128);
  for (int j = 3; j >= 0; --j) {
    const uint32_t* tj = t + 32 * j;
    decrypt_round<7, G>(x, tj + 28, j == 3);
    decrypt_round<6, G>(x, tj + 24, false);
    decrypt_round<5, G>(x, tj + 20, false);
    decrypt_round<4, G>(x, tj + 16, false);
    decrypt_round<3, G>(x, tj + 12, false);
    decrypt_round<2, G>(x, tj + 8, false);
    decrypt_round<1, G>(x, tj + 4, false);
    decrypt_round<0, G>(x, tj, false);
  }
}

// G groups of eight blocks from in to out (in place allowed), the words in
// registers throughout.
template <int G, bool Decrypt>
__attribute__((noinline)) void crypt_groups(const uint32_t* t, const uint8_t* in, uint8_t* out) {
  V x[G][4];
  for (int g = 0; g < G; ++g) {
    for (int i = 0; i < 4; ++i) x[g][i] = _mm256_loadu_si256(reinterpret_cast<const V*>(in + 128 * g + 32 * i));
    transpose8(x[g]);
  }
  if (Decrypt) decrypt_words<G>(x, t);
  else encrypt_words<G>(x, t);
  for (int g = 0; g < G; ++g) {
    transpose8(x[g]);
    for (int i = 0; i < 4; ++i) _mm256_storeu_si256(reinterpret_cast<V*>(out + 128 * g + 32 * i), x[g][i]);
  }
}

// Three groups at a time: on 1024-block calls here (Zen 3) one group alone
// took 29 (encryption) and 23 ns (decryption) a block, waiting on its
// chain; two 20 and 19; three 18 and 18; four 23 and 18, spilling registers.
constexpr int kGroups = 3;

// The whole groups of the first `blocks` blocks, G at a time and then fewer;
// returns how many blocks they were.
template <int G, bool Decrypt>
size_t whole_groups(const uint32_t* t, const uint8_t* in, uint8_t* out, size_t blocks) {
  size_t i = 0;
  for (; i + G * kGroupBlocks <= blocks; i += G * kGroupBlocks)
    crypt_groups<G, Decrypt>(t, in + 16 * i, out + 16 * i);
  if constexpr (G > 1) i += whole_groups<G - 1, Decrypt>(t, in + 16 * i, out + 16 * i, blocks - i);
  return i;
}

// Blocks through the one-block rounds, each copied to out first.
template <bool Decrypt>
void one_by_one(const SERPENT_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  for (size_t b = 0; b < blocks; ++b) {
    if (in != out) std::memcpy(out + 16 * b, in + 16 * b, 16);
    if (Decrypt) serpent_decrypt_portable(ctx, out + 16 * b);
    else serpent_encrypt_portable(ctx, out + 16 * b);
  }
}

// Calls of up to this many blocks go through the one-block rounds: on this
// machine (Zen 3) one block took 130 ns there and a whole group with its key
// table 275 ns. Of a longer call's last blocks (fewer than a group), one goes
// through the one-block rounds and more as one group on a zero-padded stack
// copy (about 200 ns once the table is made).
constexpr size_t kOneByOne = 2;

template <bool Decrypt>
void crypt_tail(const SERPENT_CTX* ctx, const uint32_t* t, const uint8_t* in, uint8_t* out, size_t rest) {
  if (rest == 1) return one_by_one<Decrypt>(ctx, in, out, rest);
  alignas(32) uint8_t tail[16 * kGroupBlocks] = {};
  std::memcpy(tail, in, 16 * rest);
  crypt_groups<1, Decrypt>(t, tail, tail);
  std::memcpy(out, tail, 16 * rest);
  wipe(tail, sizeof tail);
}

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const SERPENT_CTX* ctx = static_cast<const SERPENT_CTX*>(key_ctx);
  // A call this short costs less in the one-block rounds than the table.
  if (blocks <= kOneByOne) return one_by_one<Decrypt>(ctx, in, out, blocks);
  alignas(32) uint32_t t[kTableWords];
  if (Decrypt) decryption_table(ctx->round_keys, t);
  else encryption_table(ctx->round_keys, t);
  const size_t i = whole_groups<kGroups, Decrypt>(t, in, out, blocks);
  if (i < blocks) crypt_tail<Decrypt>(ctx, t, in + 16 * i, out + 16 * i, blocks - i);
  wipe(t, sizeof t);
}

}  // namespace

void serpent_encrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void serpent_decrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
