// SPDX-License-Identifier: BSD-2-Clause
// SHA-1 and SHA-256 compression with the x86 SHA extensions (SHA1RNDS4,
// SHA1NEXTE, SHA1MSG1/2, SHA256RNDS2, SHA256MSG1/2): the "shani" path, run
// only where the processor reports them; results equal the portable code.
#include "hash/sha_impl.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <utility>

// Everything defined below is compiled for the extensions and runs only where
// the processor has them. The headers above come first, so their inline code
// keeps the baseline instruction set, whichever copy the linker keeps.
#pragma GCC target("sse4.1,ssse3,sha")

namespace sorvex {

namespace {

inline __m128i load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// ---- SHA-256. The state lives in two registers, ABEF and CDGH (A in the
// highest lane); each SHA256RNDS2 runs two rounds on the low two lanes of its
// message operand W + K.

template <int G>
inline void sha256_group(__m128i& abef, __m128i& cdgh, __m128i (&m)[4]) {
  __m128i wk = _mm_add_epi32(m[G & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256K + 4 * G)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, wk);
  if (G + 1 >= 4 && G + 1 < 16) {
    // W[4G+4..4G+7] from the previous sixteen words, a group ahead of its use.
    constexpr int N = G + 1;
    __m128i w = _mm_sha256msg1_epu32(m[N & 3], m[(N + 1) & 3]);
    w = _mm_add_epi32(w, _mm_alignr_epi8(m[(N + 3) & 3], m[(N + 2) & 3], 4));
    m[N & 3] = _mm_sha256msg2_epu32(w, m[(N + 3) & 3]);
  }
  wk = _mm_shuffle_epi32(wk, 0x0E);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, wk);
}

template <int... G>
inline void sha256_groups(__m128i& abef, __m128i& cdgh, __m128i (&m)[4], std::integer_sequence<int, G...>) {
  (sha256_group<G>(abef, cdgh, m), ...);
}

// ---- SHA-1. ABCD lives in one register (A in the highest lane); E travels
// added to the message words in the highest lane of SHA1RNDS4's second operand.

template <int G>
inline void sha1_group(__m128i& abcd, __m128i& prev, __m128i e, __m128i (&m)[4]) {
  // E of these four steps: the block's E first, then A of the state four
  // steps back rotated by 30.
  const __m128i ew = G == 0 ? _mm_add_epi32(e, m[0]) : _mm_sha1nexte_epu32(prev, m[G & 3]);
  // prev = abcd, then four steps with the boolean function and constant of
  // steps 20(G/5) on, in place. Written out so that the copy is the one kept
  // for the next E and the round chain runs in one register without moves.
  __asm__("movdqa %[abcd], %[prev]\n\t"
          "sha1rnds4 %[f], %[ew], %[abcd]"
          : [abcd] "+x"(abcd), [prev] "=&x"(prev)
          : [ew] "x"(ew), [f] "i"(G / 5));
  if (G + 1 >= 4 && G + 1 < 20) {
    // W[4G+4..4G+7] = rotl1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16]), a group
    // ahead of its use.
    constexpr int N = G + 1;
    __m128i w = _mm_sha1msg1_epu32(m[N & 3], m[(N + 1) & 3]);
    w = _mm_xor_si128(w, m[(N + 2) & 3]);
    m[N & 3] = _mm_sha1msg2_epu32(w, m[(N + 3) & 3]);
  }
}

template <int... G>
inline void sha1_groups(__m128i& abcd, __m128i& prev, __m128i e, __m128i (&m)[4],
                        std::integer_sequence<int, G...>) {
  (sha1_group<G>(abcd, prev, e, m), ...);
}

// One SHA-256 block from its message words m (byte-swapped, W0 in lane 0).
inline void sha256_compress(__m128i& abef, __m128i& cdgh, __m128i (&m)[4]) {
  const __m128i abef0 = abef, cdgh0 = cdgh;
  sha256_groups(abef, cdgh, m, std::make_integer_sequence<int, 16>{});
  abef = _mm_add_epi32(abef, abef0);
  cdgh = _mm_add_epi32(cdgh, cdgh0);
}

// One SHA-1 block from its message words m (W0 in the highest lane).
inline void sha1_compress(__m128i& abcd, __m128i& e, __m128i (&m)[4]) {
  const __m128i abcd0 = abcd;
  __m128i prev = abcd;
  sha1_groups(abcd, prev, e, m, std::make_integer_sequence<int, 20>{});
  abcd = _mm_add_epi32(abcd, abcd0);
  // Final E (A of four steps back, rotated) plus the block's starting E.
  e = _mm_sha1nexte_epu32(prev, e);
}

// Byte shuffles: SHA-256 reverses the bytes of each word; SHA-1 reverses all
// sixteen, putting the first word in the highest lane.
inline __m128i sha256_byteswap() { return _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL); }
inline __m128i sha1_reverse() { return _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL); }

// The 64 bytes of a last block in registers: the r message bytes of buffer,
// 0x80 at position r and zeros after it.
inline void padded_block(const uint8_t* buffer, uint32_t r, __m128i (&v)[4]) {
  const __m128i rv = _mm_set1_epi8(static_cast<char>(r));
  const __m128i marker = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i idx = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (uint32_t k = 0; k < 4; ++k) {
    const __m128i bytes = r > 16 * k ? load128(buffer + 16 * k) : _mm_setzero_si128();
    v[k] = _mm_or_si128(_mm_and_si128(bytes, _mm_cmpgt_epi8(rv, idx)),
                        _mm_and_si128(marker, _mm_cmpeq_epi8(rv, idx)));
    idx = _mm_add_epi8(idx, _mm_set1_epi8(16));
  }
}

inline void sha256_load_state(const uint32_t state[8], __m128i& abef, __m128i& cdgh) {
  const __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  const __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  abef = _mm_alignr_epi8(cdab, efgh, 8);
  cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
}

inline void sha256_store_state(uint32_t state[8], __m128i abef, __m128i cdgh) {
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace

void sha256_blocks_ni(uint32_t state[8], const uint8_t* data, size_t blocks) {
  const __m128i byteswap = sha256_byteswap();
  __m128i abef, cdgh;
  sha256_load_state(state, abef, cdgh);
  for (; blocks; --blocks, data += 64) {
    __m128i m[4] = {_mm_shuffle_epi8(load128(data), byteswap),
                    _mm_shuffle_epi8(load128(data + 16), byteswap),
                    _mm_shuffle_epi8(load128(data + 32), byteswap),
                    _mm_shuffle_epi8(load128(data + 48), byteswap)};
    sha256_compress(abef, cdgh, m);
  }
  sha256_store_state(state, abef, cdgh);
}

void sha256_final_ni(uint32_t state[8], uint8_t* buffer, uint32_t r, uint64_t bits) {
  const __m128i byteswap = sha256_byteswap();
  __m128i abef, cdgh;
  sha256_load_state(state, abef, cdgh);
  // W14 = high half of the bit count, W15 = low half.
  const __m128i count = _mm_set_epi32(static_cast<int>(bits), static_cast<int>(bits >> 32), 0, 0);
  __m128i m[4];
  padded_block(buffer, r, m);
  for (__m128i& w : m) w = _mm_shuffle_epi8(w, byteswap);
  if (r >= 56) {
    sha256_compress(abef, cdgh, m);
    m[0] = m[1] = m[2] = _mm_setzero_si128();
    m[3] = count;
  } else {
    m[3] = _mm_or_si128(m[3], count);
  }
  sha256_compress(abef, cdgh, m);
  sha256_store_state(state, abef, cdgh);
}

void sha1_blocks_ni(uint32_t state[5], const uint8_t* data, size_t blocks) {
  const __m128i reverse = sha1_reverse();
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  for (; blocks; --blocks, data += 64) {
    __m128i m[4] = {_mm_shuffle_epi8(load128(data), reverse),
                    _mm_shuffle_epi8(load128(data + 16), reverse),
                    _mm_shuffle_epi8(load128(data + 32), reverse),
                    _mm_shuffle_epi8(load128(data + 48), reverse)};
    sha1_compress(abcd, e, m);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

void sha1_final_ni(uint32_t state[5], uint8_t* buffer, uint32_t r, uint64_t bits) {
  const __m128i reverse = sha1_reverse();
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  // W14 = high half of the bit count, W15 = low half (W12 is the highest lane).
  const __m128i count = _mm_set_epi32(0, 0, static_cast<int>(bits >> 32), static_cast<int>(bits));
  __m128i m[4];
  padded_block(buffer, r, m);
  for (__m128i& w : m) w = _mm_shuffle_epi8(w, reverse);
  if (r >= 56) {
    sha1_compress(abcd, e, m);
    m[0] = m[1] = m[2] = _mm_setzero_si128();
    m[3] = count;
  } else {
    m[3] = _mm_or_si128(m[3], count);
  }
  sha1_compress(abcd, e, m);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = static_cast<uint32_t>(_mm_extract_epi32(e, 3));
}

}  // namespace sorvex

#endif  // __x86_64__
