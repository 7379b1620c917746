// Camellia (RFC 3713) with the S-boxes and the P function merged into four
// 32-bit tables, rounds fully unrolled.
#include "cipher/camellia.h"

#include <cstring>

#include "core/tarnix.h"
#include "core/util.h"

static_assert(sizeof(CAMELLIA_KEY_TABLE) <= TARNIX_KEY_CTX_BYTES, "Camellia key table must fit one key cell");
static_assert(alignof(CAMELLIA_KEY_TABLE) <= 4, "key cells are only 4-byte aligned");

namespace sorvex {
namespace {

// SBOX1 of RFC 3713 section 2.4.4.
constexpr uint8_t kSbox1[256] = {
    112, 130, 44,  236, 179, 39,  192, 229, 228, 133, 87,  53,  234, 12,  174, 65,
    35,  239, 107, 147, 69,  25,  165, 33,  237, 14,  79,  78,  29,  101, 146, 189,
    134, 184, 175, 143, 124, 235, 31,  206, 62,  48,  220, 95,  94,  197, 11,  26,
    166, 225, 57,  202, 213, 71,  93,  61,  217, 1,   90,  214, 81,  86,  108, 77,
    139, 13,  154, 102, 251, 204, 176, 45,  116, 18,  43,  32,  240, 177, 132, 153,
    223, 76,  203, 194, 52,  126, 118, 5,   109, 183, 169, 49,  209, 23,  4,   215,
    20,  88,  58,  97,  222, 27,  17,  28,  50,  15,  156, 22,  83,  24,  242, 34,
    254, 68,  207, 178, 195, 181, 122, 145, 36,  8,   232, 168, 96,  252, 105, 80,
    170, 208, 160, 125, 161, 137, 98,  151, 84,  91,  30,  149, 224, 255, 100, 210,
    16,  196, 0,   72,  163, 247, 117, 219, 138, 3,   230, 218, 9,   63,  221, 148,
    135, 92,  131, 2,   205, 74,  144, 51,  115, 103, 246, 243, 157, 127, 191, 226,
    82,  155, 216, 38,  200, 55,  198, 59,  129, 150, 111, 75,  19,  190, 99,  46,
    233, 121, 167, 140, 159, 110, 188, 142, 41,  245, 249, 182, 47,  253, 180, 89,
    120, 152, 6,   106, 231, 70,  113, 186, 212, 37,  171, 66,  136, 162, 141, 250,
    114, 7,   185, 85,  248, 238, 172, 10,  54,  73,  42,  104, 60,  56,  241, 164,
    64,  40,  211, 123, 187, 201, 67,  193, 21,  227, 173, 244, 119, 199, 128, 158};

// S-box outputs spread by the P function: each entry holds the S-box value in
// the bytes of the F-function output word that it reaches (SBOX1 in bytes
// 3, 2, 1; SBOX2 in 2, 1, 0; SBOX3 in 3, 1, 0; SBOX4 in 3, 2, 0).
struct SpTables {
  uint32_t sp1110[256];
  uint32_t sp0222[256];
  uint32_t sp3033[256];
  uint32_t sp4404[256];
};

constexpr uint32_t rotl8(uint32_t x, unsigned n) { return ((x << n) | (x >> (8 - n))) & 0xFF; }

constexpr SpTables make_sp_tables() {
  SpTables t{};
  for (uint32_t x = 0; x < 256; ++x) {
    const uint32_t s1 = kSbox1[x];
    const uint32_t s2 = rotl8(s1, 1);
    const uint32_t s3 = rotl8(s1, 7);
    const uint32_t s4 = kSbox1[rotl8(x, 1)];
    t.sp1110[x] = (s1 << 24) | (s1 << 16) | (s1 << 8);
    t.sp0222[x] = (s2 << 16) | (s2 << 8) | s2;
    t.sp3033[x] = (s3 << 24) | (s3 << 8) | s3;
    t.sp4404[x] = (s4 << 24) | (s4 << 16) | s4;
  }
  return t;
}

constexpr SpTables kSp = make_sp_tables();

#define CAMELLIA_INLINE inline __attribute__((always_inline))

// The F function of RFC 3713 on the keyed input (x0, x1), S-boxes and P
// through the tables: D gathers the S-boxes of the left input word, U those of
// the right one; the output is (D ^ U, D ^ U ^ (D >>> 8)).
CAMELLIA_INLINE void f_function_portable(uint32_t x0, uint32_t x1, uint32_t& y0, uint32_t& y1) {
  const uint32_t d = kSp.sp1110[x0 >> 24] ^ kSp.sp0222[(x0 >> 16) & 0xFF] ^ kSp.sp3033[(x0 >> 8) & 0xFF] ^
                     kSp.sp4404[x0 & 0xFF];
  const uint32_t u = kSp.sp1110[x1 & 0xFF] ^ kSp.sp0222[x1 >> 24] ^ kSp.sp3033[(x1 >> 16) & 0xFF] ^
                     kSp.sp4404[(x1 >> 8) & 0xFF];
  y0 = d ^ u;
  y1 = y0 ^ rotr32(d, 8);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(SORVEX_PORTABLE_CAMELLIA)
// The same on x86-64 with the byte extraction laid out by hand: the keyed
// words sit in registers with an addressable second byte (a, b, c or d), so
// bytes 1 and 0 are read directly and bytes 3 and 2 after one 16-bit shift,
// without the register copies a compiler inserts. D and U are each one chain
// of XORs that takes the lookups in the order their indices become ready:
// the low byte, the low byte after the shift, then the two reads of a second
// byte (ah, bh, ...), which cost extra cycles on recent Intel cores. Table
// offsets: sp1110 0, sp0222 1024, sp3033 2048, sp4404 3072.
CAMELLIA_INLINE void f_function(uint32_t x0, uint32_t x1, uint32_t& y0, uint32_t& y1) {
  uint32_t d, u;
  uint64_t i0, i1, i2, i3;
  __asm__(
      "movzbl %b[x0], %k[i0]\n\t"
      "movzbl %h[x0], %k[i2]\n\t"
      "movzbl %b[x1], %k[i1]\n\t"
      "movzbl %h[x1], %k[i3]\n\t"
      "movl 3072(%[t],%[i0],4), %[d]\n\t"
      "movl (%[t],%[i1],4), %[u]\n\t"
      "shrl $16, %[x0]\n\t"
      "shrl $16, %[x1]\n\t"
      "movzbl %b[x0], %k[i0]\n\t"
      "movzbl %b[x1], %k[i1]\n\t"
      "xorl 1024(%[t],%[i0],4), %[d]\n\t"
      "xorl 2048(%[t],%[i1],4), %[u]\n\t"
      "xorl 2048(%[t],%[i2],4), %[d]\n\t"
      "xorl 3072(%[t],%[i3],4), %[u]\n\t"
      "movzbl %h[x0], %k[i0]\n\t"
      "movzbl %h[x1], %k[i1]\n\t"
      "xorl (%[t],%[i0],4), %[d]\n\t"
      "xorl 1024(%[t],%[i1],4), %[u]"
      : [d] "=&r"(d), [u] "=&r"(u), [i0] "=&R"(i0), [i1] "=&R"(i1), [i2] "=&R"(i2), [i3] "=&R"(i3),
        [x0] "+Q"(x0), [x1] "+Q"(x1)
      : [t] "r"(&kSp), "m"(kSp));
  y0 = d ^ u;
  y1 = y0 ^ rotr32(d, 8);
}
#else
CAMELLIA_INLINE void f_function(uint32_t x0, uint32_t x1, uint32_t& y0, uint32_t& y1) {
  f_function_portable(x0, x1, y0, y1);
}
#endif

// One Feistel round of the key schedule: (r0, r1) ^= F((l0, l1) ^ k).
CAMELLIA_INLINE void feistel(const uint32_t* k, uint32_t l0, uint32_t l1, uint32_t& r0, uint32_t& r1) {
  uint32_t y0, y1;
  f_function(l0 ^ k[0], l1 ^ k[1], y0, y1);
  r0 ^= y0;
  r1 ^= y1;
}

// An optimisation barrier for one value (no instruction): the XORs around it
// stay grouped as written.
CAMELLIA_INLINE uint32_t opaque(uint32_t v) {
  __asm__("" : "+r"(v));
  return v;
}

// FL on (x0, x1) and FL^-1 on (y0, y1), with subkeys ke_fl and ke_flinv.
CAMELLIA_INLINE void fl_layer(const uint32_t* ke_fl, const uint32_t* ke_flinv, uint32_t& x0, uint32_t& x1,
                              uint32_t& y0, uint32_t& y1) {
  x1 ^= rotl32(x0 & ke_fl[0], 1);
  x0 ^= x1 | ke_fl[1];
  y0 ^= y1 | ke_flinv[1];
  y1 ^= rotl32(y0 & ke_flinv[0], 1);
}

// Six rounds on the plain halves (l, r) with the subkey pairs at p, p + step,
// ..., p + 5 * step (pair indices; step is +1 for encryption, -1 for
// decryption). Each half is carried already XORed with the subkey of the next
// round that reads it, so a round's input is ready one XOR after the previous
// F output: the half is first moved from the old subkey to the new one (the
// XOR of two subkeys, away from the data path) and then takes the F output.
template <int P, int Step>
CAMELLIA_INLINE void six_rounds(const uint32_t* t, uint32_t& l0, uint32_t& l1, uint32_t& r0, uint32_t& r1) {
  const uint32_t* k1 = t + 2 * (P + 0 * Step);
  const uint32_t* k2 = t + 2 * (P + 1 * Step);
  const uint32_t* k3 = t + 2 * (P + 2 * Step);
  const uint32_t* k4 = t + 2 * (P + 3 * Step);
  const uint32_t* k5 = t + 2 * (P + 4 * Step);
  const uint32_t* k6 = t + 2 * (P + 5 * Step);
  uint32_t y0, y1;
  uint32_t lx0 = l0 ^ k1[0], lx1 = l1 ^ k1[1];
  f_function(lx0, lx1, y0, y1);
  uint32_t rx0 = opaque(r0 ^ k2[0]) ^ y0, rx1 = opaque(r1 ^ k2[1]) ^ y1;
  f_function(rx0, rx1, y0, y1);
  lx0 = opaque(lx0 ^ (k1[0] ^ k3[0])) ^ y0;
  lx1 = opaque(lx1 ^ (k1[1] ^ k3[1])) ^ y1;
  f_function(lx0, lx1, y0, y1);
  rx0 = opaque(rx0 ^ (k2[0] ^ k4[0])) ^ y0;
  rx1 = opaque(rx1 ^ (k2[1] ^ k4[1])) ^ y1;
  f_function(rx0, rx1, y0, y1);
  lx0 = opaque(lx0 ^ (k3[0] ^ k5[0])) ^ y0;
  lx1 = opaque(lx1 ^ (k3[1] ^ k5[1])) ^ y1;
  f_function(lx0, lx1, y0, y1);
  rx0 = opaque(rx0 ^ (k4[0] ^ k6[0])) ^ y0;
  rx1 = opaque(rx1 ^ (k4[1] ^ k6[1])) ^ y1;
  f_function(rx0, rx1, y0, y1);
  l0 = opaque(lx0 ^ k5[0]) ^ y0;
  l1 = opaque(lx1 ^ k5[1]) ^ y1;
  r0 = rx0 ^ k6[0];
  r1 = rx1 ^ k6[1];
}

// Pair indices of the subkeys. 128-bit keys: kw1 0, kw2 1, k1 2.., ke1 8, ke2 9,
// k7 10.., ke3 16, ke4 17, k13 18.., kw3 24, kw4 25. Longer keys continue
// after k18 with ke5 24, ke6 25, k19 26.., kw3 32, kw4 33.
template <bool Long>
CAMELLIA_INLINE void encrypt_words(const uint32_t* t, uint32_t* w) {
  uint32_t l0 = w[0] ^ t[0], l1 = w[1] ^ t[1];
  uint32_t r0 = w[2] ^ t[2], r1 = w[3] ^ t[3];
  six_rounds<2, 1>(t, l0, l1, r0, r1);
  fl_layer(t + 16, t + 18, l0, l1, r0, r1);
  six_rounds<10, 1>(t, l0, l1, r0, r1);
  fl_layer(t + 32, t + 34, l0, l1, r0, r1);
  six_rounds<18, 1>(t, l0, l1, r0, r1);
  constexpr int kw3 = Long ? 32 : 24;
  if (Long) {
    fl_layer(t + 48, t + 50, l0, l1, r0, r1);
    six_rounds<26, 1>(t, l0, l1, r0, r1);
  }
  w[0] = r0 ^ t[2 * kw3];
  w[1] = r1 ^ t[2 * kw3 + 1];
  w[2] = l0 ^ t[2 * kw3 + 2];
  w[3] = l1 ^ t[2 * kw3 + 3];
}

// The inverse cipher: the same network with kw3 <-> kw1, kw4 <-> kw2, the round
// subkeys reversed and the FL subkeys exchanged (ke4 for FL, ke3 for FL^-1, ...).
template <bool Long>
CAMELLIA_INLINE void decrypt_words(const uint32_t* t, uint32_t* w) {
  constexpr int kw3 = Long ? 32 : 24;
  uint32_t l0 = w[0] ^ t[2 * kw3], l1 = w[1] ^ t[2 * kw3 + 1];
  uint32_t r0 = w[2] ^ t[2 * kw3 + 2], r1 = w[3] ^ t[2 * kw3 + 3];
  if (Long) {
    six_rounds<31, -1>(t, l0, l1, r0, r1);
    fl_layer(t + 50, t + 48, l0, l1, r0, r1);
  }
  six_rounds<23, -1>(t, l0, l1, r0, r1);
  fl_layer(t + 34, t + 32, l0, l1, r0, r1);
  six_rounds<15, -1>(t, l0, l1, r0, r1);
  fl_layer(t + 18, t + 16, l0, l1, r0, r1);
  six_rounds<7, -1>(t, l0, l1, r0, r1);
  w[0] = r0 ^ t[0];
  w[1] = r1 ^ t[1];
  w[2] = l0 ^ t[2];
  w[3] = l1 ^ t[3];
}

// ---- key schedule on 64-bit halves

struct U128 {
  uint64_t hi, lo;
};

// 128-bit rotation to the left by n bits (0 < n < 128), as one 128-bit value,
// which the compiler rotates with double shifts.
U128 rotl128(U128 x, unsigned n) {
  __extension__ typedef unsigned __int128 u128;
  const u128 v = (static_cast<u128>(x.hi) << 64) | x.lo;
  const u128 r = (v << n) | (v >> (128 - n));
  return {static_cast<uint64_t>(r >> 64), static_cast<uint64_t>(r)};
}

uint64_t f64(uint64_t in, uint64_t key) {
  uint32_t r0 = 0, r1 = 0;
  const uint32_t k[2] = {static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key)};
  feistel(k, static_cast<uint32_t>(in >> 32), static_cast<uint32_t>(in), r0, r1);
  return (static_cast<uint64_t>(r0) << 32) | r1;
}

void put_pair(uint32_t* t, int pair, uint64_t v) {
  // t[2 * pair] = high half, t[2 * pair + 1] = low half: one 64-bit store.
  const uint64_t swapped = rotl64(v, 32);
  std::memcpy(t + 2 * pair, &swapped, 8);
}

// Both 64-bit halves of (x <<< n) into pairs p (left half) and p + 1.
void put_rot(uint32_t* t, int pair, U128 x, unsigned n) {
  const U128 r = n ? rotl128(x, n) : x;
  put_pair(t, pair, r.hi);
  put_pair(t, pair + 1, r.lo);
}

constexpr uint64_t kSigma1 = 0xA09E667F3BCC908BULL;
constexpr uint64_t kSigma2 = 0xB67AE8584CAA73B2ULL;
constexpr uint64_t kSigma3 = 0xC6EF372FE94F82BEULL;
constexpr uint64_t kSigma4 = 0x54FF53A5F1D36F1CULL;
constexpr uint64_t kSigma5 = 0x10E527FADE682D1DULL;
constexpr uint64_t kSigma6 = 0xB05688C2B3E6C1FDULL;

// KA from KL and KR (RFC 3713 section 2.2).
U128 make_ka(U128 kl, U128 kr) {
  uint64_t d1 = kl.hi ^ kr.hi, d2 = kl.lo ^ kr.lo;
  d2 ^= f64(d1, kSigma1);
  d1 ^= f64(d2, kSigma2);
  d1 ^= kl.hi;
  d2 ^= kl.lo;
  d2 ^= f64(d1, kSigma3);
  d1 ^= f64(d2, kSigma4);
  return {d1, d2};
}

}  // namespace
}  // namespace sorvex

using sorvex::U128;

void camellia_setup_128(const uint8_t* key, CAMELLIA_KEY_TABLE table) {
  const U128 kl{sorvex::load_be64(key), sorvex::load_be64(key + 8)};
  const U128 ka = sorvex::make_ka(kl, U128{0, 0});
  uint32_t* t = table;
  sorvex::put_rot(t, 0, kl, 0);     // kw1, kw2
  sorvex::put_rot(t, 2, ka, 0);     // k1, k2
  sorvex::put_rot(t, 4, kl, 15);    // k3, k4
  sorvex::put_rot(t, 6, ka, 15);    // k5, k6
  sorvex::put_rot(t, 8, ka, 30);    // ke1, ke2
  sorvex::put_rot(t, 10, kl, 45);   // k7, k8
  sorvex::put_pair(t, 12, sorvex::rotl128(ka, 45).hi);  // k9
  sorvex::put_pair(t, 13, sorvex::rotl128(kl, 60).lo);  // k10
  sorvex::put_rot(t, 14, ka, 60);   // k11, k12
  sorvex::put_rot(t, 16, kl, 77);   // ke3, ke4
  sorvex::put_rot(t, 18, kl, 94);   // k13, k14
  sorvex::put_rot(t, 20, ka, 94);   // k15, k16
  sorvex::put_rot(t, 22, kl, 111);  // k17, k18
  sorvex::put_rot(t, 24, ka, 111);  // kw3, kw4
}

void camellia_setup_256(const uint8_t* key, CAMELLIA_KEY_TABLE table) {
  const U128 kl{sorvex::load_be64(key), sorvex::load_be64(key + 8)};
  const U128 kr{sorvex::load_be64(key + 16), sorvex::load_be64(key + 24)};
  const U128 ka = sorvex::make_ka(kl, kr);
  uint64_t d1 = ka.hi ^ kr.hi, d2 = ka.lo ^ kr.lo;
  d2 ^= sorvex::f64(d1, sorvex::kSigma5);
  d1 ^= sorvex::f64(d2, sorvex::kSigma6);
  const U128 kb{d1, d2};
  uint32_t* t = table;
  sorvex::put_rot(t, 0, kl, 0);     // kw1, kw2
  sorvex::put_rot(t, 2, kb, 0);     // k1, k2
  sorvex::put_rot(t, 4, kr, 15);    // k3, k4
  sorvex::put_rot(t, 6, ka, 15);    // k5, k6
  sorvex::put_rot(t, 8, kr, 30);    // ke1, ke2
  sorvex::put_rot(t, 10, kb, 30);   // k7, k8
  sorvex::put_rot(t, 12, kl, 45);   // k9, k10
  sorvex::put_rot(t, 14, ka, 45);   // k11, k12
  sorvex::put_rot(t, 16, kl, 60);   // ke3, ke4
  sorvex::put_rot(t, 18, kr, 60);   // k13, k14
  sorvex::put_rot(t, 20, kb, 60);   // k15, k16
  sorvex::put_rot(t, 22, kl, 77);   // k17, k18
  sorvex::put_rot(t, 24, ka, 77);   // ke5, ke6
  sorvex::put_rot(t, 26, kr, 94);   // k19, k20
  sorvex::put_rot(t, 28, ka, 94);   // k21, k22
  sorvex::put_rot(t, 30, kl, 111);  // k23, k24
  sorvex::put_rot(t, 32, kb, 111);  // kw3, kw4
}

void camellia_key_setup(int32_t key_bits, const uint8_t* key, CAMELLIA_KEY_TABLE table) {
  if (key_bits == 128) {
    camellia_setup_128(key, table);
  } else if (key_bits == 192) {
    // KR for a 192-bit key: its last 64 bits, then their complement.
    uint8_t k[32];
    std::memcpy(k, key, 24);
    for (int i = 0; i < 8; ++i) k[24 + i] = static_cast<uint8_t>(~key[16 + i]);
    camellia_setup_256(k, table);
    sorvex::wipe(k, sizeof k);
  } else if (key_bits == 256) {
    camellia_setup_256(key, table);
  }
}

void camellia_encrypt_128(const CAMELLIA_KEY_TABLE table, uint32_t* words4) {
  sorvex::encrypt_words<false>(table, words4);
}
void camellia_decrypt_128(const CAMELLIA_KEY_TABLE table, uint32_t* words4) {
  sorvex::decrypt_words<false>(table, words4);
}
void camellia_encrypt_256(const CAMELLIA_KEY_TABLE table, uint32_t* words4) {
  sorvex::encrypt_words<true>(table, words4);
}
void camellia_decrypt_256(const CAMELLIA_KEY_TABLE table, uint32_t* words4) {
  sorvex::decrypt_words<true>(table, words4);
}

int32_t cipher_slot_camellia_key_setup(const uint8_t* key16, void* key_ctx) {
  camellia_setup_128(key16, static_cast<uint32_t*>(key_ctx));
  return 0;
}

int32_t cipher_slot_camellia_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  uint32_t w[4] = {sorvex::load_be32(in16), sorvex::load_be32(in16 + 4), sorvex::load_be32(in16 + 8),
                   sorvex::load_be32(in16 + 12)};
  sorvex::encrypt_words<false>(static_cast<const uint32_t*>(key_ctx), w);
  for (int i = 0; i < 4; ++i) sorvex::store_be32(out16 + 4 * i, w[i]);
  return 0;
}

int32_t cipher_slot_camellia_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  uint32_t w[4] = {sorvex::load_be32(in16), sorvex::load_be32(in16 + 4), sorvex::load_be32(in16 + 8),
                   sorvex::load_be32(in16 + 12)};
  sorvex::decrypt_words<false>(static_cast<const uint32_t*>(key_ctx), w);
  for (int i = 0; i < 4; ++i) sorvex::store_be32(out16 + 4 * i, w[i]);
  return 0;
}

bool camellia_self_test() {
  // RFC 3713 Appendix A: one plaintext, the keys share their first 16 bytes.
  static const uint8_t kKey[32] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xfe, 0xdc, 0xba,
                                   0x98, 0x76, 0x54, 0x32, 0x10, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55,
                                   0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  static const uint8_t kPlain[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                     0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
  static const int32_t kBits[3] = {128, 192, 256};
  static const uint8_t kCipher[3][16] = {
      {0x67, 0x67, 0x31, 0x38, 0x54, 0x96, 0x69, 0x73, 0x08, 0x57, 0x06, 0x56, 0x48, 0xea, 0xbe, 0x43},
      {0xb4, 0x99, 0x34, 0x01, 0xb3, 0xe9, 0x96, 0xf8, 0x4e, 0xe5, 0xce, 0xe7, 0xd7, 0x9b, 0x09, 0xb9},
      {0x9a, 0xcc, 0x23, 0x7d, 0xff, 0x16, 0xd7, 0x6c, 0x20, 0xef, 0x7c, 0x91, 0x9e, 0x3a, 0x75, 0x09}};

  CAMELLIA_KEY_TABLE table;
  for (int dir = 0; dir < 2; ++dir) {
    for (int v = 0; v < 3; ++v) {
      camellia_key_setup(kBits[v], kKey, table);
      const uint8_t* in = dir == 0 ? kPlain : kCipher[v];
      const uint8_t* want = dir == 0 ? kCipher[v] : kPlain;
      uint32_t w[4];
      for (int i = 0; i < 4; ++i) w[i] = sorvex::load_be32(in + 4 * i);
      if (kBits[v] == 128) {
        (dir == 0 ? camellia_encrypt_128 : camellia_decrypt_128)(table, w);
      } else {
        (dir == 0 ? camellia_encrypt_256 : camellia_decrypt_256)(table, w);
      }
      uint8_t got[16];
      for (int i = 0; i < 4; ++i) sorvex::store_be32(got + 4 * i, w[i]);
      if (std::memcmp(got, want, 16) != 0) return false;
    }
  }
  return true;
}
