// SPDX-License-Identifier: BSD-2-Clause
// CAST-256 many blocks per call with BMI1 ("bmi1" of cast256_blocks): the
// twelve quad-rounds on six blocks at a time (the portable form runs four),
// with the middle bytes of every round function's input taken out with BEXTR
// (one instruction that leaves its source alone, where a shift needs a copy
// and a mask), and the first round function type summed as
// (Ia ^ Ib) + (Id - Ic), the same value with one step less after the loads.
// The quad-rounds stay loops: unrolled, the six blocks' rounds run to tens
// of KiB of code per direction, and measured slower than the loops.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("bmi")

#include "cipher/cast256_quads.h"

namespace sorvex {
namespace {

using cast256_quads::SBoxes;

// Blocks in flight: each round function waits on the one before it, so
// more blocks than the portable form's four keep the loads busy.
constexpr int kInFlight = 6;

// The three round function types: I = (Km op D) <<< Kr, then the S-boxes on
// the bytes Ia (most significant) to Id. The quad-rounds stay loops.
struct Round {
  static constexpr bool kUnrolled = false;

  template <int Type>
  static SORVEX_INLINE uint32_t f(const SBoxes& s, uint32_t t, uint32_t kr) {
    const uint32_t i = rotl32(t, kr);
    const uint32_t a = s[0][i >> 24];
    const uint32_t b = s[1][_bextr_u64(i, 16, 8)];
    const uint32_t c = s[2][_bextr_u64(i, 8, 8)];
    const uint32_t d = s[3][i & 0xFF];
    if (Type == 1) return (a ^ b) + (d - c);
    if (Type == 2) return ((a - b) + c) ^ d;
    return ((a + b) ^ c) - d;
  }
};

template <int N, bool Decrypt>
SORVEX_INLINE void crypt_group(const SBoxes& s, const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out) {
  cast256_quads::crypt_group<Round, N, Decrypt>(s, ctx, in, out);
}

// The last 0 to N - 1 blocks as one shorter group.
template <int N, bool Decrypt>
SORVEX_INLINE void crypt_rest(const SBoxes& s, const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out, size_t n) {
  if constexpr (N > 1) {
    if (n == N - 1) {
      crypt_group<N - 1, Decrypt>(s, ctx, in, out);
    } else {
      crypt_rest<N - 1, Decrypt>(s, ctx, in, out, n);
    }
  }
}

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const CAST256_CTX* ctx = static_cast<const CAST256_CTX*>(key_ctx);
  const SBoxes& s = cast256_sboxes();
  size_t i = 0;
  for (; i + kInFlight <= blocks; i += kInFlight) crypt_group<kInFlight, Decrypt>(s, ctx, in + 16 * i, out + 16 * i);
  crypt_rest<kInFlight, Decrypt>(s, ctx, in + 16 * i, out + 16 * i, blocks - i);
}

}  // namespace

void cast256_encrypt_blocks_bmi1(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void cast256_decrypt_blocks_bmi1(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
