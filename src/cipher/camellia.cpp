// SPDX-License-Identifier: BSD-2-Clause
// Camellia (RFC 3713): the portable path (the F function in C), the choice of
// path, the public operations, the slot adapters and the self-test. The rounds
// and the key schedule are the templates of camellia_rounds.h.
#include "cipher/camellia.h"

#include <cstring>

#include "cipher/camellia_impl.h"
#include "cipher/camellia_rounds.h"
#include "common/bytes.h"

// ---- The portable path: rounds and key setup --------------------------------

namespace sorvex {

namespace {

using camellia_rounds::FPortable;

void setup_128_portable(const uint8_t* key, uint32_t* table) { camellia_rounds::setup_128<FPortable>(key, table); }
void setup_256_portable(const uint8_t* key, uint32_t* table) { camellia_rounds::setup_256<FPortable>(key, table); }
void encrypt_128_portable(const uint32_t* table, uint32_t* w) {
  camellia_rounds::encrypt_words<false, FPortable>(table, w);
}
void decrypt_128_portable(const uint32_t* table, uint32_t* w) {
  camellia_rounds::decrypt_words<false, FPortable>(table, w);
}
void encrypt_256_portable(const uint32_t* table, uint32_t* w) {
  camellia_rounds::encrypt_words<true, FPortable>(table, w);
}
void decrypt_256_portable(const uint32_t* table, uint32_t* w) {
  camellia_rounds::decrypt_words<true, FPortable>(table, w);
}
void encrypt_128_bytes_portable(const uint32_t* table, const uint8_t* in16, uint8_t* out16) {
  camellia_rounds::crypt_128_bytes<false, FPortable>(table, in16, out16);
}
void decrypt_128_bytes_portable(const uint32_t* table, const uint8_t* in16, uint8_t* out16) {
  camellia_rounds::crypt_128_bytes<true, FPortable>(table, in16, out16);
}

}  // namespace

}  // namespace sorvex

// ---- Paths and the operations -----------------------------------------------

namespace sorvex {

namespace {

// A short typical job for the timing, in the cascade's proportions: one
// 128-bit key setup, then chains of encryptions and decryptions.
void job(const CamelliaPath& p, uint8_t* scratch) {
  uint32_t* table = reinterpret_cast<uint32_t*>(scratch);
  uint32_t* w = table + 68;
  p.setup_128(scratch + 68 * 4, table);
  for (int i = 0; i < 48; ++i) p.encrypt_128(table, w);
  for (int i = 0; i < 48; ++i) p.decrypt_128(table, w);
}

constexpr PathName kCamelliaPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"x86asm", CpuFeature::x86_64})
};

}  // namespace

constexpr CamelliaPath kCamelliaPaths[] = {
    {setup_128_portable, setup_256_portable, encrypt_128_portable, decrypt_128_portable, encrypt_256_portable,
     decrypt_256_portable, encrypt_128_bytes_portable, decrypt_128_bytes_portable},
    SORVEX_ON_X86_64({camellia_setup_128_x86_64, camellia_setup_256_x86_64, camellia_encrypt_128_x86_64,
                      camellia_decrypt_128_x86_64, camellia_encrypt_256_x86_64, camellia_decrypt_256_x86_64,
                      camellia_encrypt_128_bytes_x86_64, camellia_decrypt_128_bytes_x86_64})
};
constexpr PathFamily kCamelliaFamily =
    path_family<Primitive::camellia, kCamelliaPaths, kCamelliaPathNames, camellia_known_answers, job>();

void camellia_key_setup_on(const CamelliaPath& path, int32_t key_bits, const uint8_t* key, uint32_t* table) {
  if (key_bits == 128) {
    path.setup_128(key, table);
  } else if (key_bits == 192) {
    // KR for a 192-bit key: its last 64 bits, then their complement.
    uint8_t k[32];
    std::memcpy(k, key, 24);
    for (int i = 0; i < 8; ++i) k[24 + i] = static_cast<uint8_t>(~key[16 + i]);
    path.setup_256(k, table);
    wipe(k, sizeof k);
  } else if (key_bits == 256) {
    path.setup_256(key, table);
  }
}

bool camellia_known_answers(const CamelliaPath& path) { return camellia_known_answers_with(path, nullptr); }

bool camellia_known_answers_with(const CamelliaPath& path, SelfTestTamper tamper) {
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
      camellia_key_setup_on(path, kBits[v], kKey, table);
      if (tamper) tamper(table);
      const uint8_t* in = dir == 0 ? kPlain : kCipher[v];
      const uint8_t* want = dir == 0 ? kCipher[v] : kPlain;
      uint32_t w[4];
      for (int i = 0; i < 4; ++i) w[i] = load_be32(in + 4 * i);
      if (kBits[v] == 128) {
        (dir == 0 ? path.encrypt_128 : path.decrypt_128)(table, w);
      } else {
        (dir == 0 ? path.encrypt_256 : path.decrypt_256)(table, w);
      }
      uint8_t got[16];
      for (int i = 0; i < 4; ++i) store_be32(got + 4 * i, w[i]);
      if (std::memcmp(got, want, 16) != 0) return false;
      if (kBits[v] == 128) {  // the slots' bytes form, in place as the cascade may call it
        std::memcpy(got, in, 16);
        (dir == 0 ? path.encrypt_128_bytes : path.decrypt_128_bytes)(table, got, got);
        if (std::memcmp(got, want, 16) != 0) return false;
      }
    }
  }
  return true;
}

}  // namespace sorvex

namespace {

inline const sorvex::CamelliaPath& active_path() {
  return sorvex::kCamelliaPaths[sorvex::path_index(sorvex::kCamelliaFamily)];
}

}  // namespace

void camellia_setup_128(const uint8_t* key, CAMELLIA_KEY_TABLE table) { active_path().setup_128(key, table); }
void camellia_setup_256(const uint8_t* key, CAMELLIA_KEY_TABLE table) { active_path().setup_256(key, table); }

void camellia_key_setup(int32_t key_bits, const uint8_t* key, CAMELLIA_KEY_TABLE table) {
  sorvex::camellia_key_setup_on(active_path(), key_bits, key, table);
}

void camellia_encrypt_128(const CAMELLIA_KEY_TABLE table, uint32_t* words4) {
  sorvex::call_path<sorvex::kCamelliaFamily, sorvex::kCamelliaPaths, &sorvex::CamelliaPath::encrypt_128>(table, words4);
}
void camellia_decrypt_128(const CAMELLIA_KEY_TABLE table, uint32_t* words4) {
  sorvex::call_path<sorvex::kCamelliaFamily, sorvex::kCamelliaPaths, &sorvex::CamelliaPath::decrypt_128>(table, words4);
}
void camellia_encrypt_256(const CAMELLIA_KEY_TABLE table, uint32_t* words4) {
  sorvex::call_path<sorvex::kCamelliaFamily, sorvex::kCamelliaPaths, &sorvex::CamelliaPath::encrypt_256>(table, words4);
}
void camellia_decrypt_256(const CAMELLIA_KEY_TABLE table, uint32_t* words4) {
  sorvex::call_path<sorvex::kCamelliaFamily, sorvex::kCamelliaPaths, &sorvex::CamelliaPath::decrypt_256>(table, words4);
}

// ---- Slot adapters ----------------------------------------------------------

int32_t cipher_slot_camellia_key_setup(const uint8_t* key16, void* key_ctx) {
  active_path().setup_128(key16, static_cast<uint32_t*>(key_ctx));
  return 0;
}

// The input block read as four words into a private array (inside the
// path's bytes form), Camellia on it, the words written to the output block.
int32_t cipher_slot_camellia_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  sorvex::call_path<sorvex::kCamelliaFamily, sorvex::kCamelliaPaths, &sorvex::CamelliaPath::encrypt_128_bytes>(
      static_cast<const uint32_t*>(key_ctx), static_cast<const uint8_t*>(in16), out16);
  return 0;
}

int32_t cipher_slot_camellia_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  sorvex::call_path<sorvex::kCamelliaFamily, sorvex::kCamelliaPaths, &sorvex::CamelliaPath::decrypt_128_bytes>(
      static_cast<const uint32_t*>(key_ctx), static_cast<const uint8_t*>(in16), out16);
  return 0;
}

// ---- Self-test --------------------------------------------------------------

bool camellia_self_test() { return sorvex::camellia_known_answers(active_path()); }
bool camellia_self_test_with(sorvex::SelfTestTamper tamper) {
  return sorvex::camellia_known_answers_with(active_path(), tamper);
}
