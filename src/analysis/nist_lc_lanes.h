// SPDX-License-Identifier: BSD-2-Clause
// The linear complexity test's Berlekamp-Massey algorithm on 64 W blocks at
// once, one block per bit of W words, as one body over W: included by
// nist_tests.cpp (the portable path, W = 2) and by nist_lc_avx2.cpp after
// its "#pragma GCC target" (W = 4, one 256-bit register). Every function is
// internal to the including file. The arithmetic is on bits, so every width
// gives the same complexities.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/nist_internal.h"

namespace analysis {
namespace {

// Transposes a 64 x 64 bit matrix: bit 63 - c of a[r] goes to bit 63 - r of a[c].
void transpose64(uint64_t a[64]) {
  uint64_t m = 0x00000000FFFFFFFFull;
  for (int j = 32; j != 0; j >>= 1, m ^= m << j) {
    for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
      const uint64_t t = (a[k] ^ (a[k | j] >> j)) & m;
      a[k] ^= t;
      a[k | j] ^= t << j;
    }
  }
}

// W words of 64 blocks each: the blocks the algorithm runs on at once. The
// arrays of them lie in vectors of words, read and written through a type
// of a word's alignment that may alias words (what a 256-bit vector type
// asks of its memory depends on the instruction set in force where the
// compiler completes it).
template <size_t W>
struct LcTypes {
  typedef uint64_t Lanes __attribute__((vector_size(W * sizeof(uint64_t))));
  typedef uint64_t Loose __attribute__((vector_size(W * sizeof(uint64_t)), aligned(alignof(uint64_t)), may_alias));
};

template <size_t W>
inline bool lc_any(const typename LcTypes<W>::Lanes& v) {
  uint64_t x = 0;
  for (size_t w = 0; w < W; ++w) x |= v[w];
  return x != 0;
}

// q = N - 2 L of every block, bit-sliced in two's complement (plane k bit k
// of every block's q, the last plane the sign): |q| <= M + 2 < 2^13.
constexpr unsigned kLcPlanes = 14;

// The smallest q of all blocks.
template <size_t W>
int lc_min(const typename LcTypes<W>::Lanes planes[kLcPlanes]) {
  typedef typename LcTypes<W>::Lanes LcLanes;
  LcLanes candidates = ~LcLanes{};
  int value = 0;
  const LcLanes negative = candidates & planes[kLcPlanes - 1];
  if (lc_any<W>(negative)) {
    candidates = negative;
    value = -(1 << (kLcPlanes - 1));
  }
  for (int k = kLcPlanes - 2; k >= 0; --k) {
    const LcLanes zero = candidates & ~planes[k];
    if (lc_any<W>(zero)) {
      candidates = zero;
    } else {
      value += 1 << k;
    }
  }
  return value;
}

// Bit N of blocks g0 .. g0 + lanes - 1 (of m bits each) into r[m - 1 - N],
// block g0 + 64 w + b in bit 63 - b of word w; the lanes past the last
// block hold zeros.
template <size_t W>
void lc_load_group(const NistBits& s, size_t m, size_t g0, size_t lanes, typename LcTypes<W>::Loose* r) {
  uint64_t rows[64];
  for (size_t w = 0; w < W; ++w) {
    for (size_t k = 0; k < m; k += 64) {
      for (size_t b = 0; b < 64; ++b) rows[b] = 64 * w + b < lanes ? s.word((g0 + 64 * w + b) * m + k) : 0;
      transpose64(rows);
      for (size_t j = 0; j < 64 && k + j < m; ++j) r[m - 1 - (k + j)][w] = rows[j];
    }
  }
}

// The next step's q of every block: ~q where the length grows, else q + 1.
template <size_t W>
inline void lc_next_q(typename LcTypes<W>::Lanes q[kLcPlanes], const typename LcTypes<W>::Lanes& grow) {
  typedef typename LcTypes<W>::Lanes LcLanes;
  LcLanes carry = ~LcLanes{};
  for (unsigned k = 0; k < kLcPlanes; ++k) {
    const LcLanes sum = q[k] ^ carry;
    carry &= q[k];
    q[k] = (sum & ~grow) | (~q[k] & grow);
  }
}

// Each block's complexity L = (M - q) / 2 from its q after the last step.
template <size_t W>
void lc_store_lengths(const typename LcTypes<W>::Lanes q[kLcPlanes], size_t m, size_t lanes, unsigned* out) {
  for (size_t b = 0; b < lanes; ++b) {
    const size_t w = b / 64;
    const unsigned bit = 63 - static_cast<unsigned>(b % 64);
    int value = 0;
    for (unsigned k = 0; k < kLcPlanes; ++k) value |= static_cast<int>((q[k][w] >> bit) & 1) << k;
    if (value >= 1 << (kLcPlanes - 1)) value -= 1 << kLcPlanes;
    out[b] = static_cast<unsigned>((static_cast<int>(m) - value) / 2);
  }
}

template <size_t W>
void lc_lanes(const NistBits& s, size_t block, size_t blocks, unsigned* out) {
  typedef typename LcTypes<W>::Lanes LcLanes;
  // The Berlekamp-Massey algorithm on 64 W blocks at once, one block
  // per bit (block g0 + 64 w + b in bit 63 - b of word w). C(x) and B(x)
  // differ per block, and so does the shift of B in the update
  // C += x^(N - m) B; holding B as G[a] = B[a + m] (a = i - N) makes the
  // update G[i - N] the same for every block: a block whose length grows
  // sets G[i - N] to its old C[i]. Each block's length L is kept as
  // q = N - 2 L: it grows (2 L <= N) where q >= 0 and the discrepancy is 1,
  // and the next step's q is then N + 1 - 2 (N + 1 - L) = -q - 1 = ~q, else
  // q + 1. The update of step N and the discrepancy of step N + 1 share one
  // pass over the coefficients.
  constexpr size_t kLanes = 64 * W;
  const size_t m = block;
  typedef typename LcTypes<W>::Loose Stored;
  // r: m + 64 entries, c: m + 2, g: 2 m + 4, from a multiple of an entry's
  // size (so that no entry lies across two cache lines).
  std::vector<uint64_t> words(W * (4 * m + 71));
  uint64_t* base = words.data() + (W - reinterpret_cast<uintptr_t>(words.data()) / 8 % W) % W;
  Stored* r = reinterpret_cast<Stored*>(base);
  Stored* c = r + m + 64;
  Stored* g = c + m + 2;
  for (size_t g0 = 0; g0 < blocks; g0 += kLanes) {
    const size_t lanes = std::min(kLanes, blocks - g0);
    lc_load_group<W>(s, m, g0, lanes, r);
    std::fill(base + W * (m + 64), base + W * (4 * m + 70), 0);
    c[0] = ~LcLanes{};
    Stored* gz = g + m + 1;  // gz[a] = G[a], a from -m - 1
    gz[1] = ~LcLanes{};      // m = -1, B = 1
    LcLanes q[kLcPlanes] = {};  // N = 0, L = 0
    size_t max_l = 0;
    // The discrepancies of step 0: s[0].
    LcLanes d = r[m - 1];
    for (size_t n = 0; n < m; ++n) {
      // Discrepancies of step N + 1: sum over i <= L of C[i] s[N + 1 - i],
      // s[N + 1 - i] = r[m - 2 - N + i] (none after the last step).
      const Stored* rn = n + 1 < m ? r + (m - 2 - n) : nullptr;
      LcLanes next = {};
      const bool changes = lc_any<W>(d);
      LcLanes grow = {};
      if (changes) grow = d & ~q[kLcPlanes - 1];
      lc_next_q<W>(q, grow);
      if (lc_any<W>(grow)) max_l = static_cast<size_t>((static_cast<int>(n) + 1 - lc_min<W>(q)) / 2);
      if (changes) {
        Stored* gn = gz - n;  // gn[i] = G[i - N]
        const LcLanes keep = ~grow;
        for (size_t i = 0; i <= max_l; ++i) {
          const LcLanes old = c[i], gi = gn[i];
          const LcLanes now = old ^ (gi & d);
          c[i] = now;
          gn[i] = (gi & keep) | (old & grow);
          if (rn != nullptr) next ^= now & rn[i];
        }
      } else if (rn != nullptr) {
        for (size_t i = 0; i <= max_l; ++i) next ^= c[i] & rn[i];
      }
      d = next;
    }
    lc_store_lengths<W>(q, m, lanes, out + g0);
  }
}

}  // namespace
}  // namespace analysis
