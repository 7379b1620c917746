// SPDX-License-Identifier: BSD-2-Clause
// Anubis many blocks per call with AVX-512 VBMI and GFNI ("avx512" of
// anubis_blocks): sixty-four blocks byte-sliced across sixteen registers
// (register 4i + m holds byte m of state row i of every block). A round is
//   - the S-box: two 128-entry VPERMI2B lookups per register, chosen by the
//     top index bit;
//   - the transposition: a renaming of registers;
//   - the diffusion by H = had(1, 2, 4, 6) on each row, whose Hadamard form
//     needs only the products by 2 and by 4 of pair sums (one GF2P8AFFINEQB
//     each: a product by a constant is GF(2)-linear whatever the field's
//     polynomial, so the matrices are those of 0x11D):
//       out0 = x0 ^ 2(x1 ^ x3) ^ 4(x2 ^ x3)   out1 = x1 ^ 2(x0 ^ x2) ^ 4(x2 ^ x3)
//       out2 = x2 ^ 2(x1 ^ x3) ^ 4(x0 ^ x1)   out3 = x3 ^ 2(x0 ^ x2) ^ 4(x0 ^ x1);
//   - the key addition: one broadcast round-key byte per register.
// The last round has no diffusion. Any round count runs as the one-block code
// runs it (1 to 18, values outside clamped).
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

// GCC 12's unmasked AVX-512 intrinsics pass an intentionally undefined
// vector as the merge source, which -Wmaybe-uninitialized reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "cipher/anubis_sbox.h"
#include "cipher/bytes64_avx512.h"

namespace sorvex {
namespace {

constexpr int kMaxRounds = 18;

struct alignas(64) Consts {
  uint8_t sbox[256];
  uint64_t mul2, mul4;
};

constexpr Consts make_consts() {
  Consts c{};
  for (int x = 0; x < 256; ++x) c.sbox[x] = kAnubisSbox[x];
  c.mul2 = affine_matrix([](uint8_t v) { return static_cast<uint8_t>(anubis_gmul(v, 2)); });
  c.mul4 = affine_matrix([](uint8_t v) { return static_cast<uint8_t>(anubis_gmul(v, 4)); });
  return c;
}

struct Regs {
  ByteTable s;
  __m512i m2, m4;
};

SORVEX_AVX512_GFNI SORVEX_INLINE __m512i key_byte(const uint32_t* k, int i, int m) {
  return _mm512_set1_epi8(static_cast<char>(k[i] >> (24 - 8 * m)));
}

struct Rounds {
  const uint32_t (*keys)[4];
  int rounds;
  const Consts* consts;

  SORVEX_AVX512_GFNI static void run(const Rounds& r, __m512i* x) {
    const Consts& c = *r.consts;
    const Regs g = {load_byte_table(c.sbox), _mm512_set1_epi64(static_cast<long long>(c.mul2)),
                    _mm512_set1_epi64(static_cast<long long>(c.mul4))};
    const int R = r.rounds < 1 ? 1 : (r.rounds > kMaxRounds ? kMaxRounds : r.rounds);
    for (int p = 0; p < 16; ++p) x[p] = _mm512_xor_si512(x[p], key_byte(r.keys[0], p >> 2, p & 3));
    for (int round = 1; round < R; ++round) {
      const uint32_t* k = r.keys[round];
      __m512i y[16];
      for (int i = 0; i < 4; ++i) {
        // Column i of the old state is row i of the transposed one.
        const __m512i x0 = lookup(g.s, x[i]), x1 = lookup(g.s, x[4 + i]);
        const __m512i x2 = lookup(g.s, x[8 + i]), x3 = lookup(g.s, x[12 + i]);
        const __m512i a = _mm512_gf2p8affine_epi64_epi8(_mm512_xor_si512(x1, x3), g.m2, 0);
        const __m512i b = _mm512_gf2p8affine_epi64_epi8(_mm512_xor_si512(x0, x2), g.m2, 0);
        const __m512i cc = _mm512_gf2p8affine_epi64_epi8(_mm512_xor_si512(x2, x3), g.m4, 0);
        const __m512i d = _mm512_gf2p8affine_epi64_epi8(_mm512_xor_si512(x0, x1), g.m4, 0);
        y[4 * i + 0] = _mm512_ternarylogic_epi64(_mm512_xor_si512(x0, key_byte(k, i, 0)), a, cc, 0x96);
        y[4 * i + 1] = _mm512_ternarylogic_epi64(_mm512_xor_si512(x1, key_byte(k, i, 1)), b, cc, 0x96);
        y[4 * i + 2] = _mm512_ternarylogic_epi64(_mm512_xor_si512(x2, key_byte(k, i, 2)), a, d, 0x96);
        y[4 * i + 3] = _mm512_ternarylogic_epi64(_mm512_xor_si512(x3, key_byte(k, i, 3)), b, d, 0x96);
      }
      for (int p = 0; p < 16; ++p) x[p] = y[p];
    }
    const uint32_t* k = r.keys[R];
    __m512i y[16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) y[4 * i + j] = _mm512_xor_si512(lookup(g.s, x[4 * j + i]), key_byte(k, i, j));
    for (int p = 0; p < 16; ++p) x[p] = y[p];
  }
};

constexpr Consts kC = make_consts();
static_assert(kC.mul2 != 0 && kC.sbox[0] == 0xa7, "tables");

template <bool Decrypt>
SORVEX_AVX512_GFNI void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(key_ctx);
  const Rounds r = {Decrypt ? ctx->dec_round_keys : ctx->enc_round_keys, ctx->rounds, &kC};
  for_slices64<Rounds>(r, in, out, blocks);
}

}  // namespace

void anubis_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void anubis_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
