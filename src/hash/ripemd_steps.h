// SPDX-License-Identifier: BSD-2-Clause
// The steps of the RIPEMD compression functions as templates, shared by the
// portable build (ripemd.cpp) and the BMI1 build (ripemd_bmi1.cpp): every step
// is a template instance whose message index, rotation, boolean function and
// constant are constants, so the rounds unroll into straight-line code over
// registers with no table reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/bytes.h"
#include "common/compiler.h"

namespace sorvex {
namespace ripemd_steps {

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

// The same sum for processors without and-not: f3 and f5 keep their or-not
// forms, whose complement is of a word that is ready early, so that one OR or
// XOR waits for x; f4 is split as above.
template <int F>
SORVEX_INLINE uint32_t add_fn_plain(uint32_t s, uint32_t x, uint32_t y, uint32_t z) {
  if constexpr (F == 3) return s + opaque(y & ~z) + (x & z);
  else return s + bool_fn<F>(x, y, z);
}

// One step's new A word: rotl(A + f(B, C, D) + X[r] + K, s), plus E on the
// five-word lines. The and-not build sums A, X[r] and K first (they are ready
// early) so that only f lies between the previous step's result and this one.
template <int F, uint32_t K, int S, bool Andn>
SORVEX_INLINE uint32_t step_sum(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t x) {
  if constexpr (Andn)
    return rotl32(add_fn_andn<F>(opaque(a + x + (K + kAndnBias<F>)), b, c, d), S);
  else
    return rotl32(add_fn_plain<F>(opaque(a + x + K), b, c, d), S);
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

SORVEX_INLINE void load_block(uint32_t* X, const uint8_t* p) {
  for (int i = 0; i < 16; ++i) X[i] = load_le32(p + 4 * i);
}

// Compresses n whole blocks read straight from p.
template <void (*Compress)(uint32_t*, const uint32_t*)>
SORVEX_INLINE void compress_blocks(uint32_t* state, const uint8_t* p, uint32_t n) {
  uint32_t X[16];
  for (uint32_t i = 0; i < n; ++i, p += 64) {
    load_block(X, p);
    Compress(state, X);
  }
}

}  // namespace ripemd_steps
}  // namespace sorvex
