// SPDX-License-Identifier: BSD-2-Clause
// AES (FIPS 197) in the lookup-table form of the Rijndael proposal: four 1 KB
// round tables per direction, computed at compile time from the GF(2^8)
// arithmetic of FIPS 197 (field polynomial x^8 + x^4 + x^3 + x + 1).
#include "cipher/aes.h"

#include <cstring>

#include "cipher/aes_impl.h"
#include "cipher/slot_adapter.h"
#include "common/bytes.h"

// ---- Constants and tables ---------------------------------------------------

namespace {

using sorvex::load_be32;
using sorvex::store_be32;

constexpr uint8_t xtime(uint8_t a) {
  return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

constexpr uint8_t gf_mul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return r;
}

constexpr uint32_t ror8(uint32_t x) { return (x >> 8) | (x << 24); }

struct Tables {
  uint32_t sbox[256];
  uint32_t inv_sbox[256];
  uint32_t te[4][256];  // te[0][x] = (02, 01, 01, 03) * S(x), MSB first; te[i] = te[0] rotated right 8i
  uint32_t td[4][256];  // td[0][x] = (0E, 09, 0D, 0B) * S^-1(x)
};

constexpr Tables make_tables() {
  Tables t{};
  // Powers of the generator 03 give the multiplicative inverses.
  uint8_t exp[255] = {};
  uint8_t log[256] = {};
  uint8_t p = 1;
  for (int i = 0; i < 255; ++i) {
    exp[i] = p;
    log[p] = static_cast<uint8_t>(i);
    p = static_cast<uint8_t>(p ^ xtime(p));
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t inv = x ? exp[(255 - log[x]) % 255] : 0;
    // Affine transformation of FIPS 197 section 5.1.1.
    uint8_t s = 0x63;
    for (int r = 0; r < 5; ++r) s ^= static_cast<uint8_t>((inv << r) | (inv >> (8 - r)));
    t.sbox[x] = s;
    t.inv_sbox[s] = static_cast<uint32_t>(x);
  }
  for (int x = 0; x < 256; ++x) {
    const uint8_t s = static_cast<uint8_t>(t.sbox[x]);
    const uint8_t v = static_cast<uint8_t>(t.inv_sbox[x]);
    uint32_t e = (uint32_t{gf_mul(s, 2)} << 24) | (uint32_t{s} << 16) | (uint32_t{s} << 8) | gf_mul(s, 3);
    uint32_t d = (uint32_t{gf_mul(v, 14)} << 24) | (uint32_t{gf_mul(v, 9)} << 16) |
                 (uint32_t{gf_mul(v, 13)} << 8) | gf_mul(v, 11);
    for (int i = 0; i < 4; ++i) {
      t.te[i][x] = e;
      t.td[i][x] = d;
      e = ror8(e);
      d = ror8(d);
    }
  }
  return t;
}

constexpr Tables kT = make_tables();
static_assert(kT.sbox[0x00] == 0x63 && kT.sbox[0x53] == 0xED && kT.inv_sbox[0x63] == 0x00,
              "S-box differs from FIPS 197 Figure 7");
static_assert(kT.te[0][0x00] == 0xC66363A5u, "encryption table differs from the Rijndael proposal");

constexpr uint32_t kRcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000, 0x10000000,
                                0x20000000, 0x40000000, 0x80000000, 0x1B000000, 0x36000000};

}  // namespace

// ---- Rounds -----------------------------------------------------------------

namespace sorvex {

// One full encryption round: column c takes row r from column c + r.
#define AES_ENC_ROUND(o0, o1, o2, o3, i0, i1, i2, i3, rk)                                           \
  do {                                                                                               \
    o0 = kT.te[0][i0 >> 24] ^ kT.te[1][(i1 >> 16) & 0xFF] ^ kT.te[2][(i2 >> 8) & 0xFF] ^             \
         kT.te[3][i3 & 0xFF] ^ (rk)[0];                                                              \
    o1 = kT.te[0][i1 >> 24] ^ kT.te[1][(i2 >> 16) & 0xFF] ^ kT.te[2][(i3 >> 8) & 0xFF] ^             \
         kT.te[3][i0 & 0xFF] ^ (rk)[1];                                                              \
    o2 = kT.te[0][i2 >> 24] ^ kT.te[1][(i3 >> 16) & 0xFF] ^ kT.te[2][(i0 >> 8) & 0xFF] ^             \
         kT.te[3][i1 & 0xFF] ^ (rk)[2];                                                              \
    o3 = kT.te[0][i3 >> 24] ^ kT.te[1][(i0 >> 16) & 0xFF] ^ kT.te[2][(i1 >> 8) & 0xFF] ^             \
         kT.te[3][i2 & 0xFF] ^ (rk)[3];                                                              \
  } while (0)

// One full decryption round: inverse ShiftRows takes row r from column c - r.
#define AES_DEC_ROUND(o0, o1, o2, o3, i0, i1, i2, i3, rk)                                           \
  do {                                                                                               \
    o0 = kT.td[0][i0 >> 24] ^ kT.td[1][(i3 >> 16) & 0xFF] ^ kT.td[2][(i2 >> 8) & 0xFF] ^             \
         kT.td[3][i1 & 0xFF] ^ (rk)[0];                                                              \
    o1 = kT.td[0][i1 >> 24] ^ kT.td[1][(i0 >> 16) & 0xFF] ^ kT.td[2][(i3 >> 8) & 0xFF] ^             \
         kT.td[3][i2 & 0xFF] ^ (rk)[1];                                                              \
    o2 = kT.td[0][i2 >> 24] ^ kT.td[1][(i1 >> 16) & 0xFF] ^ kT.td[2][(i0 >> 8) & 0xFF] ^             \
         kT.td[3][i3 & 0xFF] ^ (rk)[2];                                                              \
    o3 = kT.td[0][i3 >> 24] ^ kT.td[1][(i2 >> 16) & 0xFF] ^ kT.td[2][(i1 >> 8) & 0xFF] ^             \
         kT.td[3][i0 & 0xFF] ^ (rk)[3];                                                              \
  } while (0)

void aes_encrypt_portable(const AES_CTX* ctx, uint8_t* block) {
  const uint32_t* rk = ctx->enc_round_keys;
  uint32_t s0 = load_be32(block) ^ rk[0];
  uint32_t s1 = load_be32(block + 4) ^ rk[1];
  uint32_t s2 = load_be32(block + 8) ^ rk[2];
  uint32_t s3 = load_be32(block + 12) ^ rk[3];
  uint32_t t0, t1, t2, t3;
  AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
  AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 8);
  AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 12);
  AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 16);
  AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 20);
  AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 24);
  AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 28);
  AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 32);
  AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 36);  // round 9
  const int rounds = ctx->rounds;
  if (rounds > 10) {
    AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 40);
    AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 44);
    if (rounds > 12) {
      AES_ENC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 48);
      AES_ENC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 52);
    }
  }
  // Final round: SubBytes and ShiftRows only.
  rk += 4 * rounds;
  const uint32_t* S = kT.sbox;
  s0 = (S[t0 >> 24] << 24) ^ (S[(t1 >> 16) & 0xFF] << 16) ^ (S[(t2 >> 8) & 0xFF] << 8) ^ S[t3 & 0xFF] ^ rk[0];
  s1 = (S[t1 >> 24] << 24) ^ (S[(t2 >> 16) & 0xFF] << 16) ^ (S[(t3 >> 8) & 0xFF] << 8) ^ S[t0 & 0xFF] ^ rk[1];
  s2 = (S[t2 >> 24] << 24) ^ (S[(t3 >> 16) & 0xFF] << 16) ^ (S[(t0 >> 8) & 0xFF] << 8) ^ S[t1 & 0xFF] ^ rk[2];
  s3 = (S[t3 >> 24] << 24) ^ (S[(t0 >> 16) & 0xFF] << 16) ^ (S[(t1 >> 8) & 0xFF] << 8) ^ S[t2 & 0xFF] ^ rk[3];
  sorvex::store4_be32(block, s0, s1, s2, s3);
}

void aes_decrypt_portable(const AES_CTX* ctx, uint8_t* block) {
  const uint32_t* rk = ctx->dec_round_keys;
  uint32_t s0 = load_be32(block) ^ rk[0];
  uint32_t s1 = load_be32(block + 4) ^ rk[1];
  uint32_t s2 = load_be32(block + 8) ^ rk[2];
  uint32_t s3 = load_be32(block + 12) ^ rk[3];
  uint32_t t0, t1, t2, t3;
  AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 4);
  AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 8);
  AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 12);
  AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 16);
  AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 20);
  AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 24);
  AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 28);
  AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 32);
  AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 36);
  const int rounds = ctx->rounds;
  if (rounds > 10) {
    AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 40);
    AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 44);
    if (rounds > 12) {
      AES_DEC_ROUND(s0, s1, s2, s3, t0, t1, t2, t3, rk + 48);
      AES_DEC_ROUND(t0, t1, t2, t3, s0, s1, s2, s3, rk + 52);
    }
  }
  // Final round: InvSubBytes and InvShiftRows only.
  rk += 4 * rounds;
  const uint32_t* V = kT.inv_sbox;
  s0 = (V[t0 >> 24] << 24) ^ (V[(t3 >> 16) & 0xFF] << 16) ^ (V[(t2 >> 8) & 0xFF] << 8) ^ V[t1 & 0xFF] ^ rk[0];
  s1 = (V[t1 >> 24] << 24) ^ (V[(t0 >> 16) & 0xFF] << 16) ^ (V[(t3 >> 8) & 0xFF] << 8) ^ V[t2 & 0xFF] ^ rk[1];
  s2 = (V[t2 >> 24] << 24) ^ (V[(t1 >> 16) & 0xFF] << 16) ^ (V[(t0 >> 8) & 0xFF] << 8) ^ V[t3 & 0xFF] ^ rk[2];
  s3 = (V[t3 >> 24] << 24) ^ (V[(t2 >> 16) & 0xFF] << 16) ^ (V[(t1 >> 8) & 0xFF] << 8) ^ V[t0 & 0xFF] ^ rk[3];
  sorvex::store4_be32(block, s0, s1, s2, s3);
}

#undef AES_ENC_ROUND
#undef AES_DEC_ROUND

}  // namespace sorvex

// ---- Key setup --------------------------------------------------------------

namespace {

inline uint32_t sub_word(uint32_t w) {
  return (kT.sbox[w >> 24] << 24) | (kT.sbox[(w >> 16) & 0xFF] << 16) |
         (kT.sbox[(w >> 8) & 0xFF] << 8) | kT.sbox[w & 0xFF];
}

// InvMixColumns of one round-key word: the decryption tables undo the S-box
// that they include when fed S(x).
inline uint32_t inv_mix_word(uint32_t w) {
  return kT.td[0][kT.sbox[w >> 24]] ^ kT.td[1][kT.sbox[(w >> 16) & 0xFF]] ^
         kT.td[2][kT.sbox[(w >> 8) & 0xFF]] ^ kT.td[3][kT.sbox[w & 0xFF]];
}

}  // namespace

namespace sorvex {

void aes_key_setup_portable(AES_CTX* ctx, const uint8_t* key, int32_t key_bits) {
  const int nk = key_bits / 32;
  const int rounds = nk + 6;
  const int total = 4 * (rounds + 1);
  uint32_t* w = ctx->enc_round_keys;
  for (int i = 0; i < nk; ++i) w[i] = load_be32(key + 4 * i);
  // FIPS 197 section 5.2 key expansion.
  for (int i = nk; i < total; ++i) {
    uint32_t temp = w[i - 1];
    if (i % nk == 0) {
      temp = sub_word(rotl32(temp, 8)) ^ kRcon[i / nk - 1];
    } else if (nk == 8 && i % 8 == 4) {
      temp = sub_word(temp);
    }
    w[i] = w[i - nk] ^ temp;
  }
  // Equivalent inverse cipher (FIPS 197 section 5.3.5): round keys in reverse
  // order, InvMixColumns applied to all but the first and last.
  uint32_t* dk = ctx->dec_round_keys;
  for (int r = 0; r <= rounds; ++r) {
    for (int j = 0; j < 4; ++j) dk[4 * r + j] = w[4 * (rounds - r) + j];
  }
  for (int i = 4; i < 4 * rounds; ++i) dk[i] = inv_mix_word(dk[i]);
  // Words beyond the schedule are cleared so no earlier key lingers there.
  std::memset(w + total, 0, sizeof(uint32_t) * (64 - total));
  std::memset(dk + total, 0, sizeof(uint32_t) * (64 - total));
  ctx->rounds = rounds;
}

}  // namespace sorvex

// ---- Paths and the operations -----------------------------------------------

namespace sorvex {

namespace {

// A short typical job for the timing: one key setup, then a chain of
// encryptions and one of decryptions.
void job(const AesPath& P, uint8_t* scratch) {
  AES_CTX* ctx = reinterpret_cast<AES_CTX*>(scratch);
  uint8_t* block = scratch + sizeof(AES_CTX);
  P.key_setup(ctx, block, 128);
  for (int i = 0; i < 32; ++i) P.encrypt(ctx, block);
  for (int i = 0; i < 32; ++i) P.decrypt(ctx, block);
}

constexpr PathName kAesPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86({"aesni", CpuFeature::aes_ni})
};

}  // namespace

constexpr AesPath kAesPaths[] = {
    {aes_key_setup_portable, aes_encrypt_portable, aes_decrypt_portable},
    SORVEX_ON_X86({aes_key_setup_ni, aes_encrypt_ni, aes_decrypt_ni})
};
constexpr PathFamily kAesFamily = path_family<Primitive::aes, kAesPaths, kAesPathNames, aes_known_answers, job>();

bool aes_known_answers(const AesPath& path) { return aes_known_answers_with(path, nullptr); }

bool aes_known_answers_with(const AesPath& path, SelfTestTamper tamper) {
  // FIPS 197 Appendix C: key bytes 00 01 02 ... (16, 24 or 32 of them).
  static const uint8_t kPlain[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                     0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  static const uint8_t kCipher[3][16] = {
      {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30, 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a},
      {0xdd, 0xa9, 0x7c, 0xa4, 0x86, 0x4c, 0xdf, 0xe0, 0x6e, 0xaf, 0x70, 0xa0, 0xec, 0x0d, 0x71, 0x91},
      {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89}};
  static const int32_t kBits[3] = {128, 192, 256};
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i);

  AES_CTX ctx;
  uint8_t block[16];
  for (int v = 0; v < 3; ++v) {
    path.key_setup(&ctx, key, kBits[v]);
    if (tamper) tamper(&ctx);
    std::memcpy(block, kPlain, 16);
    path.encrypt(&ctx, block);
    if (std::memcmp(block, kCipher[v], 16) != 0) return false;
  }
  for (int v = 0; v < 3; ++v) {
    path.key_setup(&ctx, key, kBits[v]);
    if (tamper) tamper(&ctx);
    std::memcpy(block, kCipher[v], 16);
    path.decrypt(&ctx, block);
    if (std::memcmp(block, kPlain, 16) != 0) return false;
  }
  return true;
}

}  // namespace sorvex

namespace {

inline const sorvex::AesPath& active_path() { return sorvex::kAesPaths[sorvex::path_index(sorvex::kAesFamily)]; }

}  // namespace

int32_t aes_key_setup(AES_CTX* ctx, const uint8_t* key, int32_t key_bits) {
  if (key_bits != 128 && key_bits != 192 && key_bits != 256) return 1;
  active_path().key_setup(ctx, key, key_bits);
  return 0;
}

void aes_encrypt(const AES_CTX* ctx, uint8_t* block) {
  sorvex::call_path<sorvex::kAesFamily, sorvex::kAesPaths, &sorvex::AesPath::encrypt>(ctx, block);
}

void aes_decrypt(const AES_CTX* ctx, uint8_t* block) {
  sorvex::call_path<sorvex::kAesFamily, sorvex::kAesPaths, &sorvex::AesPath::decrypt>(ctx, block);
}

// ---- Slot adapters ----------------------------------------------------------

int32_t cipher_slot_aes_key_setup(const uint8_t* key16, void* key_ctx) {
  return aes_key_setup(static_cast<AES_CTX*>(key_ctx), key16, 128);
}

int32_t cipher_slot_aes_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  return in_place_block_slot<AES_CTX, aes_encrypt>(key_ctx, in16, out16);
}

int32_t cipher_slot_aes_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  return in_place_block_slot<AES_CTX, aes_decrypt>(key_ctx, in16, out16);
}

// ---- Self-test --------------------------------------------------------------

bool aes_self_test() { return sorvex::aes_known_answers(active_path()); }
bool aes_self_test_with(sorvex::SelfTestTamper tamper) { return sorvex::aes_known_answers_with(active_path(), tamper); }
