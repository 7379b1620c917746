// SPDX-License-Identifier: BSD-2-Clause
// Camellia many blocks per call, 128-bit key tables: the eighteen rounds and
// two FL layers of RFC 3713 on four blocks at a time, so that the S-box
// lookups of one block's F function overlap with the others' (each round of
// one block waits on the F before it). Words most significant byte first, as
// the slot adapter reads and writes them.
#include "cipher/camellia_rounds.h"
#include "cipher/cipher_blocks.h"
#include "common/bytes.h"
#include "common/compiler.h"

namespace sorvex {
namespace {

using camellia_rounds::FPortable;

struct Halves {
  uint32_t l0, l1, r0, r1;
};

// Six rounds on the subkey pairs P, P + Step, ..., P + 5 Step: the odd ones
// r ^= F(l ^ k), the even ones l ^= F(r ^ k).
template <int N, int P, int Step>
SORVEX_INLINE void six_rounds(const uint32_t* t, Halves* h) {
  for (int i = 0; i < 6; i += 2) {
    const uint32_t* ka = t + 2 * (P + i * Step);
    const uint32_t* kb = t + 2 * (P + (i + 1) * Step);
    for (int j = 0; j < N; ++j) camellia_rounds::feistel<FPortable>(ka, h[j].l0, h[j].l1, h[j].r0, h[j].r1);
    for (int j = 0; j < N; ++j) camellia_rounds::feistel<FPortable>(kb, h[j].r0, h[j].r1, h[j].l0, h[j].l1);
  }
}

template <int N>
SORVEX_INLINE void fl_layers(const uint32_t* ke_fl, const uint32_t* ke_flinv, Halves* h) {
  for (int j = 0; j < N; ++j) camellia_rounds::fl_layer(ke_fl, ke_flinv, h[j].l0, h[j].l1, h[j].r0, h[j].r1);
}

// Pair indices as in the one-block code: kw1 0, kw2 1, k1 2.., ke1 8, ke2 9,
// k7 10.., ke3 16, ke4 17, k13 18.., kw3 24, kw4 25.
template <int N, bool Decrypt>
SORVEX_INLINE void crypt_group(const uint32_t* t, const uint8_t* in, uint8_t* out) {
  const uint32_t* w_in = Decrypt ? t + 48 : t;
  const uint32_t* w_out = Decrypt ? t : t + 48;
  Halves h[N];
  for (int j = 0; j < N; ++j) {
    const uint8_t* p = in + 16 * j;
    h[j] = {load_be32(p) ^ w_in[0], load_be32(p + 4) ^ w_in[1], load_be32(p + 8) ^ w_in[2],
            load_be32(p + 12) ^ w_in[3]};
  }
  if (Decrypt) {
    six_rounds<N, 23, -1>(t, h);
    fl_layers<N>(t + 34, t + 32, h);
    six_rounds<N, 15, -1>(t, h);
    fl_layers<N>(t + 18, t + 16, h);
    six_rounds<N, 7, -1>(t, h);
  } else {
    six_rounds<N, 2, 1>(t, h);
    fl_layers<N>(t + 16, t + 18, h);
    six_rounds<N, 10, 1>(t, h);
    fl_layers<N>(t + 32, t + 34, h);
    six_rounds<N, 18, 1>(t, h);
  }
  for (int j = 0; j < N; ++j) {
    uint8_t* p = out + 16 * j;
    store_be32(p, h[j].r0 ^ w_out[0]);
    store_be32(p + 4, h[j].r1 ^ w_out[1]);
    store_be32(p + 8, h[j].l0 ^ w_out[2]);
    store_be32(p + 12, h[j].l1 ^ w_out[3]);
  }
}

template <bool Decrypt>
void crypt(const uint32_t* t, const uint8_t* in, uint8_t* out, size_t blocks) {
  size_t i = 0;
  for (; i + 4 <= blocks; i += 4) crypt_group<4, Decrypt>(t, in + 16 * i, out + 16 * i);
  switch (blocks - i) {
    case 3: crypt_group<3, Decrypt>(t, in + 16 * i, out + 16 * i); break;
    case 2: crypt_group<2, Decrypt>(t, in + 16 * i, out + 16 * i); break;
    case 1: crypt_group<1, Decrypt>(t, in + 16 * i, out + 16 * i); break;
    default: break;
  }
}

}  // namespace

void camellia_crypt_blocks_interleaved(const uint32_t* table, const uint8_t* in, uint8_t* out, size_t blocks,
                                       bool decrypt) {
  if (decrypt) {
    crypt<true>(table, in, out, blocks);
  } else {
    crypt<false>(table, in, out, blocks);
  }
}

}  // namespace sorvex
