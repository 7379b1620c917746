// SPDX-License-Identifier: BSD-2-Clause
// Serpent in its bitslice form: each S-box is a fixed sequence of Boolean word
// operations, the linear transformation works on whole 32-bit words, and both
// directions are fully unrolled.
#include "cipher/serpent.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "cipher/serpent_impl.h"
#include "cipher/serpent_sbox_circuits.h"
#include "cipher/slot_adapter.h"
#include "common/bytes.h"
#include "common/compiler.h"

static_assert(sizeof(SERPENT_CTX) == 140 * 4, "SERPENT_CTX is 140 words");

// ---- Rounds -----------------------------------------------------------------

namespace sorvex {
namespace {

// The linear transformation followed by the XOR of the next round key k. The
// keys of X0 and X2 enter before their last rotation (rotated back), which
// takes that XOR off the longest dependency chain of the round.
SORVEX_INLINE void transform_and_key(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3, uint32_t k0,
                                      uint32_t k1, uint32_t k2, uint32_t k3) {
  const uint32_t a = rotl32(x0, 13);
  const uint32_t c = rotl32(x2, 3);
  const uint32_t b = rotl32(x1 ^ (a ^ c), 1);
  const uint32_t d = rotl32((x3 ^ c) ^ (a << 3), 7);
  x0 = rotl32((a ^ rotr32(k0, 5)) ^ (b ^ d), 5);
  x2 = rotl32(((c ^ rotr32(k2, 22)) ^ d) ^ (b << 7), 22);
  x1 = b ^ k1;
  x3 = d ^ k3;
}

SORVEX_INLINE void inverse_transform(uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
  x2 = rotr32(x2, 22);
  x0 = rotr32(x0, 5);
  x2 ^= x3 ^ (x1 << 7);
  x0 ^= x1 ^ x3;
  x3 = rotr32(x3, 7);
  x1 = rotr32(x1, 1);
  x3 ^= x2 ^ (x0 << 3);
  x1 ^= x0 ^ x2;
  x2 = rotr32(x2, 3);
  x0 = rotr32(x0, 13);
}

// Round R: S-box S(R mod 8), then the linear transformation and round key
// R + 1 (after round 31, only K32). The S-box's complement mask travels
// through the linear transformation into the key constant.
template <int R>
SORVEX_INLINE void encrypt_round(const uint32_t* k, uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
  sbox<R % 8>(x0, x1, x2, x3);
  const uint32_t* kn = k + 4 * (R + 1);
  if constexpr (R < 31) {
    constexpr Quad m = linear_transform(kSboxComplement[R % 8]);
    transform_and_key(x0, x1, x2, x3, kn[0] ^ m.v[0], kn[1] ^ m.v[1], kn[2] ^ m.v[2], kn[3] ^ m.v[3]);
  } else {
    x0 ^= kn[0] ^ kSboxComplement[7][0];
    x1 ^= kn[1] ^ kSboxComplement[7][1];
    x2 ^= kn[2] ^ kSboxComplement[7][2];
    x3 ^= kn[3] ^ kSboxComplement[7][3];
  }
}

// Decryption step I undoes round 31 - I: the inverse linear transformation
// (not for round 31), the inverse S-box and the XOR of its round key.
template <int I>
SORVEX_INLINE void decrypt_round(const uint32_t* k, uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
  constexpr int R = 31 - I;
  if constexpr (R < 31) inverse_transform(x0, x1, x2, x3);
  inv_sbox<R % 8>(x0, x1, x2, x3);
  const uint32_t* kr = k + 4 * R;
  x0 ^= kr[0] ^ kInvSboxComplement[R % 8][0];
  x1 ^= kr[1] ^ kInvSboxComplement[R % 8][1];
  x2 ^= kr[2] ^ kInvSboxComplement[R % 8][2];
  x3 ^= kr[3] ^ kInvSboxComplement[R % 8][3];
}

template <size_t... R>
SORVEX_INLINE void encrypt_rounds(const uint32_t* k, uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3,
                                   std::index_sequence<R...>) {
  (encrypt_round<static_cast<int>(R)>(k, x0, x1, x2, x3), ...);
}

template <size_t... I>
SORVEX_INLINE void decrypt_rounds(const uint32_t* k, uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3,
                                   std::index_sequence<I...>) {
  (decrypt_round<static_cast<int>(I)>(k, x0, x1, x2, x3), ...);
}

}  // namespace

void serpent_encrypt_portable(const SERPENT_CTX* ctx, uint8_t* block) {
  const uint32_t* k = ctx->round_keys;
  uint32_t x0 = sorvex::load_le32(block) ^ k[0];
  uint32_t x1 = sorvex::load_le32(block + 4) ^ k[1];
  uint32_t x2 = sorvex::load_le32(block + 8) ^ k[2];
  uint32_t x3 = sorvex::load_le32(block + 12) ^ k[3];
  sorvex::encrypt_rounds(k, x0, x1, x2, x3, std::make_index_sequence<32>{});
  sorvex::store4_le32(block, x0, x1, x2, x3);
}

void serpent_decrypt_portable(const SERPENT_CTX* ctx, uint8_t* block) {
  const uint32_t* k = ctx->round_keys;
  uint32_t x0 = sorvex::load_le32(block) ^ k[128];
  uint32_t x1 = sorvex::load_le32(block + 4) ^ k[129];
  uint32_t x2 = sorvex::load_le32(block + 8) ^ k[130];
  uint32_t x3 = sorvex::load_le32(block + 12) ^ k[131];
  sorvex::decrypt_rounds(k, x0, x1, x2, x3, std::make_index_sequence<32>{});
  sorvex::store4_le32(block, x0, x1, x2, x3);
}

}  // namespace sorvex

// ---- Key setup --------------------------------------------------------------

namespace sorvex {
namespace {

constexpr uint32_t kPhi = 0x9E3779B9;

// Round key i is S((3 - i) mod 8) of the prekeys w(4i) .. w(4i + 3).
//
// The prekeys form one chain, each word one XOR and one rotation after the
// one before; the S-boxes hang off it group by group. So each group of four
// prekeys is made and at once put through its S-box in straight-line code:
// the S-box work of one group fills the cycles in which the chain waits for
// the next group, instead of running after the whole chain. The window
// a0..a7 holds the last eight prekeys (a7 the newest).
template <int I>
SORVEX_INLINE void prekeys_and_round_key(uint32_t (&a)[8], uint32_t* k) {
  constexpr int N = (3 - I) & 7;
  constexpr uint32_t i = 4 * I;
  // The newest prekey enters last: one XOR and one rotation per step on
  // the chain through the prekeys.
  const uint32_t w0 = rotl32(opaque(a[0] ^ a[3] ^ a[5] ^ kPhi ^ i) ^ a[7], 11);
  const uint32_t w1 = rotl32(opaque(a[1] ^ a[4] ^ a[6] ^ kPhi ^ (i + 1)) ^ w0, 11);
  const uint32_t w2 = rotl32(opaque(a[2] ^ a[5] ^ a[7] ^ kPhi ^ (i + 2)) ^ w1, 11);
  const uint32_t w3 = rotl32(opaque(a[3] ^ a[6] ^ w0 ^ kPhi ^ (i + 3)) ^ w2, 11);
  a[0] = a[4]; a[1] = a[5]; a[2] = a[6]; a[3] = a[7];
  a[4] = w0; a[5] = w1; a[6] = w2; a[7] = w3;
  uint32_t r0 = w0, r1 = w1, r2 = w2, r3 = w3;
  sbox<N>(r0, r1, r2, r3);
  k[4 * I] = r0 ^ kSboxComplement[N][0];
  k[4 * I + 1] = r1 ^ kSboxComplement[N][1];
  k[4 * I + 2] = r2 ^ kSboxComplement[N][2];
  k[4 * I + 3] = r3 ^ kSboxComplement[N][3];
}

template <size_t... I>
SORVEX_INLINE void round_keys(uint32_t (&a)[8], uint32_t* k, std::index_sequence<I...>) {
  (prekeys_and_round_key<static_cast<int>(I)>(a, k), ...);
}

}  // namespace
}  // namespace sorvex

int32_t serpent_key_setup(SERPENT_CTX* ctx, const uint8_t* key, int32_t key_bits) {
  if (key_bits < 0) key_bits = 0;
  if (key_bits > 256) key_bits = 256;
  // Only the bytes that hold key bits are read.
  uint8_t buf[32] = {};
  std::memcpy(buf, key, static_cast<size_t>((key_bits + 7) / 8));
  uint32_t* pk = ctx->padded_key;
  for (int i = 0; i < 8; ++i) pk[i] = sorvex::load_le32(buf + 4 * i);
  sorvex::wipe(buf, sizeof buf);
  if (key_bits < 256) {
    // One 1 bit right above the most significant key bit, zeros beyond.
    const int word = key_bits / 32, bit = key_bits % 32;
    pk[word] = (pk[word] & ((1u << bit) - 1)) | (1u << bit);
    for (int i = word + 1; i < 8; ++i) pk[i] = 0;
  }

  // Prekeys w(0) .. w(131); w(-8) .. w(-1) are the padded key. The window of
  // the last eight stays in locals, so each step reads registers, not the
  // words it has just stored; only the round keys are stored.
  uint32_t a[8] = {pk[0], pk[1], pk[2], pk[3], pk[4], pk[5], pk[6], pk[7]};
  sorvex::round_keys(a, ctx->round_keys, std::make_index_sequence<33>{});
  return 0;
}

// ---- Paths and the operations -----------------------------------------------

namespace sorvex {

namespace {

// The self-test's vector: key byte i is 3i + 1 (256 bits), plaintext byte i
// is i. Computed with Crypto++, Botan and libgcrypt, each first checked
// against the NESSIE vectors.
constexpr char kSelfTestCipher[33] = "20073ef34d8526a1303d265ffdce9d99";

enum class Check { ok, encrypt_differs, decrypt_differs };

// Runs the vector on one path; `got` receives the ciphertext as text.
Check check_vector(const SerpentPath& path, char* got33, SelfTestTamper tamper = nullptr) {
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(3 * i + 1);
  uint8_t plain[16];
  for (int i = 0; i < 16; ++i) plain[i] = static_cast<uint8_t>(i);
  SERPENT_CTX ctx;
  serpent_key_setup(&ctx, key, 256);
  if (tamper) tamper(&ctx);
  uint8_t block[16];
  std::memcpy(block, plain, 16);
  path.encrypt(&ctx, block);
  for (int i = 0; i < 16; ++i) std::snprintf(got33 + 2 * i, 3, "%.2x", block[i]);
  if (std::memcmp(got33, kSelfTestCipher, sizeof kSelfTestCipher) != 0) return Check::encrypt_differs;
  path.decrypt(&ctx, block);
  return std::memcmp(block, plain, 16) == 0 ? Check::ok : Check::decrypt_differs;
}

// A short typical job for the timing: chains of encryptions and decryptions
// under one key.
void job(const SerpentPath& path, uint8_t* scratch) {
  SERPENT_CTX* ctx = reinterpret_cast<SERPENT_CTX*>(scratch);
  uint8_t* block = scratch + sizeof(SERPENT_CTX);
  serpent_key_setup(ctx, block, 128);
  for (int i = 0; i < 64; ++i) path.encrypt(ctx, block);
  for (int i = 0; i < 64; ++i) path.decrypt(ctx, block);
}

constexpr PathName kSerpentPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"avx512", CpuFeature::avx512_vl})
};

}  // namespace

constexpr SerpentPath kSerpentPaths[] = {
    {serpent_encrypt_portable, serpent_decrypt_portable},
    SORVEX_ON_X86_64({serpent_encrypt_avx512, serpent_decrypt_avx512})
};
constexpr PathFamily kSerpentFamily =
    path_family<Primitive::serpent, kSerpentPaths, kSerpentPathNames, serpent_known_answers, job>();

bool serpent_known_answers(const SerpentPath& path) {
  char got[33];
  return check_vector(path, got) == Check::ok;
}

}  // namespace sorvex

namespace {

inline const sorvex::SerpentPath& active_path() {
  return sorvex::kSerpentPaths[sorvex::path_index(sorvex::kSerpentFamily)];
}

}  // namespace

void serpent_encrypt(const SERPENT_CTX* ctx, uint8_t* block) {
  sorvex::call_path<sorvex::kSerpentFamily, sorvex::kSerpentPaths, &sorvex::SerpentPath::encrypt>(ctx, block);
}

void serpent_decrypt(const SERPENT_CTX* ctx, uint8_t* block) {
  sorvex::call_path<sorvex::kSerpentFamily, sorvex::kSerpentPaths, &sorvex::SerpentPath::decrypt>(ctx, block);
}

// ---- Slot adapters ----------------------------------------------------------

int32_t cipher_slot_serpent_key_setup(const uint8_t* key16, void* key_ctx) {
  return serpent_key_setup(static_cast<SERPENT_CTX*>(key_ctx), key16, 128);
}

int32_t cipher_slot_serpent_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  return in_place_block_slot<SERPENT_CTX, serpent_encrypt>(key_ctx, in16, out16);
}

int32_t cipher_slot_serpent_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  return in_place_block_slot<SERPENT_CTX, serpent_decrypt>(key_ctx, in16, out16);
}

// ---- Self-test --------------------------------------------------------------

bool serpent_self_test() { return serpent_self_test_with(nullptr); }

bool serpent_self_test_with(sorvex::SelfTestTamper tamper) {
  char got[33];
  switch (sorvex::check_vector(active_path(), got, tamper)) {
    case sorvex::Check::ok:
      return true;
    case sorvex::Check::encrypt_differs:
      std::printf("failed compatibility\n");
      std::printf("Expected: %s\nGot: %s\n", sorvex::kSelfTestCipher, got);
      return false;
    case sorvex::Check::decrypt_differs:
      break;
  }
  std::printf("failed internally\n");
  return false;
}
