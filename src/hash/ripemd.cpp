// RIPEMD-128/160/256/320 as published by Dobbertin, Bosselaers and Preneel.
//
// The compression functions are generated at compile time from the published
// word-order and rotation tables: every step is a template instance whose
// message index, rotation, boolean function and constant are constants, so the
// rounds unroll into straight-line code over registers with no table reads.
// Each compression is built twice, portable and for CPUs with BMI1 (and-not),
// and the build is chosen at run time (SORVEX_NO_HW=1 keeps the portable one).
#include "hash/ripemd.h"

#include <cpuid.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/cpu.h"
#include "core/util.h"

namespace {

using sorvex::load_le32;
using sorvex::rotl32;

#define SORVEX_INLINE inline __attribute__((always_inline))

// Message word selected by step j of the left and right lines.
constexpr uint8_t kOrderL[80] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8,
    3, 10, 14, 4, 9, 15, 8, 1, 2, 7, 0, 6, 13, 11, 5, 12,
    1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15, 14, 5, 6, 2,
    4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13};
constexpr uint8_t kOrderR[80] = {
    5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12,
    6, 11, 3, 7, 0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2,
    15, 5, 1, 3, 7, 14, 6, 9, 11, 8, 12, 2, 10, 0, 4, 13,
    8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13, 9, 7, 10, 14,
    12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11};
// Left rotation of step j.
constexpr uint8_t kRotL[80] = {
    11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8,
    7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12,
    11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5,
    11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12,
    9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6};
constexpr uint8_t kRotR[80] = {
    8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6,
    9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11,
    9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5,
    15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8,
    8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11};

constexpr uint32_t kConstL[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr uint32_t kConstR160[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};
constexpr uint32_t kConstR128[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};

// The five boolean functions f1..f5 (index 0..4).
template <int F>
SORVEX_INLINE uint32_t bool_fn(uint32_t x, uint32_t y, uint32_t z) {
  if constexpr (F == 0) return x ^ y ^ z;
  else if constexpr (F == 1) return z ^ (x & (y ^ z));  // (x & y) | (~x & z)
  else if constexpr (F == 2) return (x | ~y) ^ z;
  else if constexpr (F == 3) return y ^ (z & (x ^ y));  // (x & z) | (y & ~z)
  else return x ^ (y | ~z);
}

// Hides a value from the optimiser's algebra so that a chosen instruction
// sequence survives; emits nothing.
SORVEX_INLINE uint32_t opaque(uint32_t v) {
  asm("" : "+r"(v));
  return v;
}

// s + f(x, y, z) shaped for the and-not instruction (BMI1) and for a short
// dependency chain through x, the word the previous step has just produced:
//   f3 = (x | ~y) ^ z = ~((~x & y) ^ z) and f5 = x ^ (y | ~z) = ~(x ^ (~y & z))
//     are subtracted as and-not forms; the -1 of the complement rides in the
//     step constant (kAndnBias);
//   f4 = (x & z) | (y & ~z) is added as two disjoint halves, y & ~z ahead of
//     time, so only x & z waits for x.
// The barriers keep the compiler from folding these back into its own forms.
template <int F>
SORVEX_INLINE uint32_t add_fn_andn(uint32_t s, uint32_t x, uint32_t y, uint32_t z) {
  if constexpr (F == 0) return s + (x ^ y ^ z);
  else if constexpr (F == 1) return s + (z ^ (x & (y ^ z)));
  else if constexpr (F == 2) return s - opaque((~x & y) ^ z);
  else if constexpr (F == 3) return s + opaque(y & ~z) + (x & z);
  else return s - opaque(x ^ (~y & z));
}
template <int F>
constexpr uint32_t kAndnBias = (F == 2 || F == 4) ? 0xFFFFFFFFu : 0;

// One step's new A word: rotl(A + f(B, C, D) + X[r] + K, s), plus E on the
// five-word lines. The and-not build sums A, X[r] and K first (they are ready
// early) so that only f lies between the previous step's result and this one.
template <int F, uint32_t K, int S, bool Andn>
SORVEX_INLINE uint32_t step_sum(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x) {
  if constexpr (Andn)
    return rotl32(add_fn_andn<F>(opaque(a + x + (K + kAndnBias<F>)), b, c, d), S);
  else
    return rotl32(a + bool_fn<F>(b, c, d) + x + K, S);
}

// Step j of a five-word line (RIPEMD-160/320). The register names rotate by one
// position per step: step j updates v[-j mod 5] as A, and rotates C by 10.
template <int J, bool Left, bool Andn>
SORVEX_INLINE void step5(uint32_t (&v)[5], const uint32_t* X) {
  constexpr int round = J / 16;
  constexpr int a = (5 - J % 5) % 5, b = (a + 1) % 5, c = (a + 2) % 5, d = (a + 3) % 5,
                e = (a + 4) % 5;
  constexpr int fn = Left ? round : 4 - round;
  constexpr uint32_t k = Left ? kConstL[round] : kConstR160[round];
  constexpr int r = Left ? kOrderL[J] : kOrderR[J];
  constexpr int s = Left ? kRotL[J] : kRotR[J];
  v[a] = step_sum<fn, k, s, Andn>(v[a], v[b], v[c], v[d], X[r]) + v[e];
  v[c] = rotl32(v[c], 10);
}

// Step j of a four-word line (RIPEMD-128/256): step j updates v[-j mod 4].
template <int J, bool Left, bool Andn>
SORVEX_INLINE void step4(uint32_t (&v)[4], const uint32_t* X) {
  constexpr int round = J / 16;
  constexpr int a = (4 - J % 4) % 4, b = (a + 1) % 4, c = (a + 2) % 4, d = (a + 3) % 4;
  constexpr int fn = Left ? round : 3 - round;
  constexpr uint32_t k = Left ? kConstL[round] : kConstR128[round];
  constexpr int r = Left ? kOrderL[J] : kOrderR[J];
  constexpr int s = Left ? kRotL[J] : kRotR[J];
  v[a] = step_sum<fn, k, s, Andn>(v[a], v[b], v[c], v[d], X[r]);
}

// Round R (16 steps) of both lines, the two lines interleaved step by step.
template <int R, bool Andn, std::size_t... I>
SORVEX_INLINE void round5(uint32_t (&l)[5], uint32_t (&r)[5], const uint32_t* X,
                          std::index_sequence<I...>) {
  ((step5<R * 16 + int(I), true, Andn>(l, X), step5<R * 16 + int(I), false, Andn>(r, X)), ...);
}
template <int R, bool Andn, std::size_t... I>
SORVEX_INLINE void round4(uint32_t (&l)[4], uint32_t (&r)[4], const uint32_t* X,
                          std::index_sequence<I...>) {
  ((step4<R * 16 + int(I), true, Andn>(l, X), step4<R * 16 + int(I), false, Andn>(r, X)), ...);
}

using Steps16 = std::make_index_sequence<16>;

SORVEX_INLINE void exchange(uint32_t& x, uint32_t& y) {
  uint32_t t = x;
  x = y;
  y = t;
}

template <bool Andn>
SORVEX_INLINE void compress128(uint32_t* h, const uint32_t* X) {
  uint32_t l[4] = {h[0], h[1], h[2], h[3]};
  uint32_t r[4] = {h[0], h[1], h[2], h[3]};
  round4<0, Andn>(l, r, X, Steps16{});
  round4<1, Andn>(l, r, X, Steps16{});
  round4<2, Andn>(l, r, X, Steps16{});
  round4<3, Andn>(l, r, X, Steps16{});
  // Crosswise combination of the two lines.
  const uint32_t t = h[1] + l[2] + r[3];
  h[1] = h[2] + l[3] + r[0];
  h[2] = h[3] + l[0] + r[1];
  h[3] = h[0] + l[1] + r[2];
  h[0] = t;
}

template <bool Andn>
SORVEX_INLINE void compress160(uint32_t* h, const uint32_t* X) {
  uint32_t l[5] = {h[0], h[1], h[2], h[3], h[4]};
  uint32_t r[5] = {h[0], h[1], h[2], h[3], h[4]};
  round5<0, Andn>(l, r, X, Steps16{});
  round5<1, Andn>(l, r, X, Steps16{});
  round5<2, Andn>(l, r, X, Steps16{});
  round5<3, Andn>(l, r, X, Steps16{});
  round5<4, Andn>(l, r, X, Steps16{});
  const uint32_t t = h[1] + l[2] + r[3];
  h[1] = h[2] + l[3] + r[4];
  h[2] = h[3] + l[4] + r[0];
  h[3] = h[4] + l[0] + r[1];
  h[4] = h[0] + l[1] + r[2];
  h[0] = t;
}

// Double width: each line keeps its own chaining words; after each round one
// register is exchanged between the lines. With four words the names come back
// to their roles after every 16 steps, so v[0..3] are A..D at round ends.
template <bool Andn>
SORVEX_INLINE void compress256(uint32_t* h, const uint32_t* X) {
  uint32_t l[4] = {h[0], h[1], h[2], h[3]};
  uint32_t r[4] = {h[4], h[5], h[6], h[7]};
  round4<0, Andn>(l, r, X, Steps16{});
  exchange(l[0], r[0]);  // A
  round4<1, Andn>(l, r, X, Steps16{});
  exchange(l[1], r[1]);  // B
  round4<2, Andn>(l, r, X, Steps16{});
  exchange(l[2], r[2]);  // C
  round4<3, Andn>(l, r, X, Steps16{});
  exchange(l[3], r[3]);  // D
  for (int i = 0; i < 4; ++i) {
    h[i] += l[i];
    h[4 + i] += r[i];
  }
}

template <bool Andn>
SORVEX_INLINE void compress320(uint32_t* h, const uint32_t* X) {
  uint32_t l[5] = {h[0], h[1], h[2], h[3], h[4]};
  uint32_t r[5] = {h[5], h[6], h[7], h[8], h[9]};
  // The register names advance by one per step (16 per round), so after
  // rounds 1..5 the roles B, D, A, C, E sit in v[0], v[1], v[2], v[3], v[4].
  round5<0, Andn>(l, r, X, Steps16{});
  exchange(l[0], r[0]);  // B
  round5<1, Andn>(l, r, X, Steps16{});
  exchange(l[1], r[1]);  // D
  round5<2, Andn>(l, r, X, Steps16{});
  exchange(l[2], r[2]);  // A
  round5<3, Andn>(l, r, X, Steps16{});
  exchange(l[3], r[3]);  // C
  round5<4, Andn>(l, r, X, Steps16{});
  exchange(l[4], r[4]);  // E
  for (int i = 0; i < 5; ++i) {
    h[i] += l[i];
    h[5 + i] += r[i];
  }
}

using CompressFn = void (*)(uint32_t*, const uint32_t*);

// Portable builds.
void compress128_plain(uint32_t* h, const uint32_t* X) { compress128<false>(h, X); }
void compress160_plain(uint32_t* h, const uint32_t* X) { compress160<false>(h, X); }
void compress256_plain(uint32_t* h, const uint32_t* X) { compress256<false>(h, X); }
void compress320_plain(uint32_t* h, const uint32_t* X) { compress320<false>(h, X); }

// Builds for CPUs with BMI1 (and-not). BMI2 is deliberately not enabled: its
// rorx would replace every rol and makes the code about 15% larger, which
// costs more in instruction fetch than it saves in register copies.
#define SORVEX_ANDN __attribute__((target("bmi")))
SORVEX_ANDN void compress128_andn(uint32_t* h, const uint32_t* X) { compress128<true>(h, X); }
SORVEX_ANDN void compress160_andn(uint32_t* h, const uint32_t* X) { compress160<true>(h, X); }
SORVEX_ANDN void compress256_andn(uint32_t* h, const uint32_t* X) { compress256<true>(h, X); }
SORVEX_ANDN void compress320_andn(uint32_t* h, const uint32_t* X) { compress320<true>(h, X); }

bool andn_cpu_supported() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return b & (1u << 3);  // BMI1
#else
  return false;
#endif
}

// Checked once, at the first compression.
bool andn_enabled() {
  static const bool enabled = andn_cpu_supported() && !sorvex::hardware_disabled_by_environment();
  return enabled;
}

// The compression function of a digest size, or null for an unknown size.
CompressFn compress_for(int digest_bits) {
  const bool andn = andn_enabled();
  switch (digest_bits) {
    case 128: return andn ? compress128_andn : compress128_plain;
    case 160: return andn ? compress160_andn : compress160_plain;
    case 256: return andn ? compress256_andn : compress256_plain;
    case 320: return andn ? compress320_andn : compress320_plain;
    default: return nullptr;
  }
}

SORVEX_INLINE void load_block(uint32_t* X, const uint8_t* p) {
  for (int i = 0; i < 16; ++i) X[i] = load_le32(p + 4 * i);
}

// Compresses n whole blocks read straight from p; the compression function is
// chosen once per call, not once per block.
template <CompressFn Compress>
void compress_blocks(RIPEMD_CTX* ctx, const uint8_t* p, uint32_t n) {
  uint32_t X[16];
  for (uint32_t i = 0; i < n; ++i, p += 64) {
    load_block(X, p);
    Compress(ctx->state, X);
  }
}

template <CompressFn Plain, CompressFn Andn>
void compress_blocks_with(RIPEMD_CTX* ctx, const uint8_t* p, uint32_t n) {
  if (andn_enabled()) compress_blocks<Andn>(ctx, p, n);
  else compress_blocks<Plain>(ctx, p, n);
}

void process_blocks(RIPEMD_CTX* ctx, const uint8_t* p, uint32_t n) {
  switch (ctx->digest_bits) {
    case 128: compress_blocks_with<compress128_plain, compress128_andn>(ctx, p, n); break;
    case 160: compress_blocks_with<compress160_plain, compress160_andn>(ctx, p, n); break;
    case 256: compress_blocks_with<compress256_plain, compress256_andn>(ctx, p, n); break;
    case 320: compress_blocks_with<compress320_plain, compress320_andn>(ctx, p, n); break;
    default: break;
  }
  ctx->count += uint64_t(n) * 512;
}

void compress_words(RIPEMD_CTX* ctx, const uint32_t* X) {
  if (const CompressFn f = compress_for(ctx->digest_bits)) f(ctx->state, X);
}

bool digest_is(int bits, const uint8_t* msg, uint32_t len, const char* expected,
               bool million_a = false) {
  RIPEMD_CTX ctx;
  ripemd_init(&ctx, bits);
  if (million_a) {
    uint8_t run[1000];
    std::memset(run, 'a', sizeof run);
    for (int i = 0; i < 1000; ++i) ripemd_update(&ctx, run, sizeof run);
  } else {
    ripemd_update(&ctx, msg, len);
  }
  ripemd_final(&ctx);
  char text[81];
  for (int i = 0; i < bits / 8; ++i) {
    const uint32_t w = ctx.state[i / 4];
    std::snprintf(text + 2 * i, 3, "%02x", unsigned((w >> (8 * (i % 4))) & 0xFF));
  }
  return std::strlen(expected) == std::size_t(bits / 4) &&
         std::memcmp(text, expected, std::size_t(bits / 4)) == 0;
}

// The designers' test messages; the ninth, a million "a", is built on the fly.
const char* const kMessages[8] = {
    "",
    "a",
    "abc",
    "message digest",
    "abcdefghijklmnopqrstuvwxyz",
    "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890"};

bool run_vectors(int bits, const char* const (&expected)[9]) {
  for (int i = 0; i < 8; ++i) {
    const char* m = kMessages[i];
    if (!digest_is(bits, reinterpret_cast<const uint8_t*>(m), uint32_t(std::strlen(m)),
                   expected[i]))
      return false;
  }
  return digest_is(bits, nullptr, 0, expected[8], true);
}

}  // namespace

void ripemd128_compress(uint32_t* state, const uint32_t* X) { compress_for(128)(state, X); }
void ripemd160_compress(uint32_t* state, const uint32_t* X) { compress_for(160)(state, X); }
void ripemd256_compress(uint32_t* state, const uint32_t* X) { compress_for(256)(state, X); }
void ripemd320_compress(uint32_t* state, const uint32_t* X) { compress_for(320)(state, X); }

void ripemd_init(RIPEMD_CTX* ctx, int digest_bits) {
  static constexpr uint32_t kInit160[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                           0xC3D2E1F0};
  static constexpr uint32_t kInit2nd[5] = {0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567,
                                           0x3C2D1E0F};
  ctx->count = 0;
  ctx->fill = 0;
  ctx->digest_bits = digest_bits;
  switch (digest_bits) {
    case 128: std::memcpy(ctx->state, kInit160, 16); break;
    case 160: std::memcpy(ctx->state, kInit160, 20); break;
    case 256:
      std::memcpy(ctx->state, kInit160, 16);
      std::memcpy(ctx->state + 4, kInit2nd, 16);
      break;
    case 320:
      std::memcpy(ctx->state, kInit160, 20);
      std::memcpy(ctx->state + 5, kInit2nd, 20);
      break;
    default: break;
  }
}

void ripemd_process(RIPEMD_CTX* ctx, const uint8_t* block) { process_blocks(ctx, block, 1); }

void ripemd_update(RIPEMD_CTX* ctx, const uint8_t* data, uint32_t length) {
  if (length == 0) return;
  uint32_t r = uint32_t(ctx->fill) & 63;  // fill is 0..63; the mask tells the compiler
  if (r != 0) {
    const uint32_t room = 64 - r;
    if (length < room) {
      std::memcpy(ctx->buffer + r, data, length);
      ctx->fill = int32_t(r + length);
      return;
    }
    std::memcpy(ctx->buffer + r, data, room);
    process_blocks(ctx, ctx->buffer, 1);
    data += room;
    length -= room;
  }
  process_blocks(ctx, data, length / 64);
  data += length & ~63u;
  length &= 63;
  if (length != 0) std::memcpy(ctx->buffer, data, length);
  ctx->fill = int32_t(length);
}

void ripemd_final(RIPEMD_CTX* ctx) {
  const uint32_t r = uint32_t(ctx->fill) & 63;
  // 0x80 after the message, zeros to the end of the block.
  ctx->buffer[r] = 0x80;
  std::memset(ctx->buffer + r + 1, 0, 63 - r);
  uint32_t X[16];
  load_block(X, ctx->buffer);
  if (r >= 56) {
    compress_words(ctx, X);
    std::memset(X, 0, 14 * sizeof(uint32_t));
  }
  ctx->count += uint64_t(r) * 8;
  X[14] = uint32_t(ctx->count);
  X[15] = uint32_t(ctx->count >> 32);
  compress_words(ctx, X);
}

int32_t hash_slot_ripemd320(const uint8_t* data, uint32_t length, uint8_t* output) {
  RIPEMD_CTX ctx;
  ripemd_init(&ctx, 320);
  ripemd_update(&ctx, data, length);
  ripemd_final(&ctx);
  if (output != nullptr)
    for (int i = 0; i < 10; ++i) sorvex::store_le32(output + 4 * i, ctx.state[i]);
  return 40;
}

bool ripemd128_self_test() {
  static const char* const kExpected[9] = {
      "cdf26213a150dc3ecb610f18f6b38b46", "86be7afa339d0fc7cfc785e72f578d33",
      "c14a12199c66e4ba84636b0f69144c77", "9e327b3d6e523062afc1132d7df9d1b8",
      "fd2aa607f71dc8f510714922b371834e", "a1aa0689d0fafa2ddc22e88b49133a06",
      "d1e959eb179c911faea4624c60c5c702", "3f45ef194732c2dbb2c4a2c769795fa3",
      "4a7f5723f954eba1216c9d8f6320431f"};
  return run_vectors(128, kExpected);
}

bool ripemd160_self_test() {
  static const char* const kExpected[9] = {
      "9c1185a5c5e9fc54612808977ee8f548b2258d31", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe",
      "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", "5d0689ef49d2fae572b881b123a85ffa21595f36",
      "f71c27109c692c1b56bbdceb5b9d2865b3708dbc", "12a053384a9c0c88e405a06c27dcf49ada62eb2b",
      "b0e20b6e3116640286ed3a87a5713079b21f5189", "9b752e45573d4b39f4dbd3323cab82bf63326bfb",
      "52783243c1697bdbe16d37f97f68f08325dc1528"};
  return run_vectors(160, kExpected);
}

bool ripemd256_self_test() {
  static const char* const kExpected[9] = {
      "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d",
      "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925",
      "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65",
      "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e",
      "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133",
      "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f",
      "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8",
      "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd",
      "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"};
  return run_vectors(256, kExpected);
}

bool ripemd320_self_test() {
  static const char* const kExpected[9] = {
      "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8",
      "ce78850638f92658a5a585097579926dda667a5716562cfcf6fbe77f63542f99b04705d6970dff5d",
      "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d",
      "3a8e28502ed45d422f68844f9dd316e7b98533fa3f2a91d29f84d425c88d6b4eff727df66a7c0197",
      "cabdb1810b92470a2093aa6bce05952c28348cf43ff60841975166bb40ed234004b8824463e6b009",
      "d034a7950cf722021ba4b84df769a5de2060e259df4c9bb4a4268c0e935bbc7470a969c9d072a1ac",
      "ed544940c86d67f250d232c30b7b3e5770e0c60c8cb9a4cafe3b11388af9920e1b99230b843c86a4",
      "557888af5f6d8ed62ab66945c6d2a0a47ecd5341e915eb8fea1d0524955f825dc717e4a008ab2d42",
      "bdee37f4371e20646b8b0d862dda16292ae36f40965e8c8509e63d1dbddecc503e2b63eb9245bb66"};
  return run_vectors(320, kExpected);
}
