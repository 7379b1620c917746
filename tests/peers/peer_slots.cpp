// SPDX-License-Identifier: BSD-2-Clause
#include "peer_slots.h"

#include "peer_versions.h"

// The low-level OpenSSL interfaces (AES_*, Camellia_*, SEED_*, SHA256_*,
// WHIRLPOOL) are deprecated in 3.0 but exported, and skip the EVP dispatch.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include <botan/block_cipher.h>
#include <botan/hash.h>
#include <cryptopp/aes.h>
#include <cryptopp/camellia.h>
#include <cryptopp/cast.h>
#include <cryptopp/rc6.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/seed.h>
#include <cryptopp/serpent.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <cryptopp/twofish.h>
#include <cryptopp/whrlpool.h>
#include <gcrypt.h>
#include <mhash.h>
#include <openssl/aes.h>
#include <openssl/camellia.h>
#include <openssl/evp.h>
#include <openssl/seed.h>
#include <openssl/sha.h>
#include <openssl/whrlpool.h>
#include <tomcrypt.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace peer {
namespace {

constexpr unsigned kRingSize = 256;  // > 130 live key setups of one schedule

using peer::gcrypt_ready;

// Reverses the bytes of each 4-byte group: our CAST-256 words are least
// significant byte first, the libraries' (RFC 2612) most significant first.
void swap_words(uint8_t* out, const uint8_t* in) {
  for (int i = 0; i < 16; i += 4) {
    const uint8_t a = in[i], b = in[i + 1], c = in[i + 2], d = in[i + 3];
    out[i] = d;
    out[i + 1] = c;
    out[i + 2] = b;
    out[i + 3] = a;
  }
}

// ---- key objects: set_key(16 bytes), encrypt/decrypt(in, out), in == out allowed

struct OpensslEvpAes {
  EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
  OpensslEvpAes() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    static const uint8_t kZero[16] = {};
    EVP_EncryptInit_ex2(enc, cipher, kZero, nullptr, nullptr);
    EVP_DecryptInit_ex2(dec, cipher, kZero, nullptr, nullptr);
    EVP_CIPHER_CTX_set_padding(enc, 0);
    EVP_CIPHER_CTX_set_padding(dec, 0);
  }
  ~OpensslEvpAes() {
    EVP_CIPHER_CTX_free(enc);
    EVP_CIPHER_CTX_free(dec);
  }
  OpensslEvpAes(const OpensslEvpAes&) = delete;
  OpensslEvpAes& operator=(const OpensslEvpAes&) = delete;
  void set_key(const uint8_t* k) {
    EVP_EncryptInit_ex2(enc, nullptr, k, nullptr, nullptr);
    EVP_DecryptInit_ex2(dec, nullptr, k, nullptr, nullptr);
  }
  void encrypt(const uint8_t* in, uint8_t* out) { EVP_Cipher(enc, out, in, 16); }
  void decrypt(const uint8_t* in, uint8_t* out) { EVP_Cipher(dec, out, in, 16); }
};

struct OpensslAes {
  AES_KEY enc, dec;
  void set_key(const uint8_t* k) {
    AES_set_encrypt_key(k, 128, &enc);
    AES_set_decrypt_key(k, 128, &dec);
  }
  void encrypt(const uint8_t* in, uint8_t* out) { AES_encrypt(in, out, &enc); }
  void decrypt(const uint8_t* in, uint8_t* out) { AES_decrypt(in, out, &dec); }
};

struct OpensslCamellia {
  CAMELLIA_KEY key;
  void set_key(const uint8_t* k) { Camellia_set_key(k, 128, &key); }
  void encrypt(const uint8_t* in, uint8_t* out) { Camellia_encrypt(in, out, &key); }
  void decrypt(const uint8_t* in, uint8_t* out) { Camellia_decrypt(in, out, &key); }
};

struct OpensslSeed {
  SEED_KEY_SCHEDULE key;
  void set_key(const uint8_t* k) { SEED_set_key(k, &key); }
  void encrypt(const uint8_t* in, uint8_t* out) { SEED_encrypt(in, out, &key); }
  void decrypt(const uint8_t* in, uint8_t* out) { SEED_decrypt(in, out, &key); }
};

// Crypto++ keeps the two directions in two objects; a cell needs both.
template <class Algo>
struct Cryptopp {
  typename Algo::Encryption enc;
  typename Algo::Decryption dec;
  void set_key(const uint8_t* k) {
    enc.SetKey(k, 16);
    dec.SetKey(k, 16);
  }
  void encrypt(const uint8_t* in, uint8_t* out) { enc.ProcessBlock(in, out); }
  void decrypt(const uint8_t* in, uint8_t* out) { dec.ProcessBlock(in, out); }
};

struct BotanName {
  static constexpr const char* aes = "AES-128";
  static constexpr const char* camellia = "Camellia-128";
  static constexpr const char* seed = "SEED";
  static constexpr const char* cast256 = "CAST-256";
  static constexpr const char* serpent = "Serpent";
  static constexpr const char* twofish = "Twofish";
};

template <const char* const* Name>
struct Botan2 {
  std::unique_ptr<Botan::BlockCipher> c = Botan::BlockCipher::create_or_throw(*Name);
  void set_key(const uint8_t* k) { c->set_key(k, 16); }
  void encrypt(const uint8_t* in, uint8_t* out) { c->encrypt(in, out); }
  void decrypt(const uint8_t* in, uint8_t* out) { c->decrypt(in, out); }
};

template <int Algo>
struct Gcrypt {
  gcry_cipher_hd_t h = nullptr;
  Gcrypt() {
    gcrypt_ready();
    gcry_cipher_open(&h, Algo, GCRY_CIPHER_MODE_ECB, 0);
  }
  ~Gcrypt() { gcry_cipher_close(h); }
  Gcrypt(const Gcrypt&) = delete;
  Gcrypt& operator=(const Gcrypt&) = delete;
  void set_key(const uint8_t* k) { gcry_cipher_setkey(h, k, 16); }
  void encrypt(const uint8_t* in, uint8_t* out) {
    if (in == out) gcry_cipher_encrypt(h, out, 16, nullptr, 0);
    else gcry_cipher_encrypt(h, out, 16, in, 16);
  }
  void decrypt(const uint8_t* in, uint8_t* out) {
    if (in == out) gcry_cipher_decrypt(h, out, 16, nullptr, 0);
    else gcry_cipher_decrypt(h, out, 16, in, 16);
  }
};

using TomSetup = int (*)(const unsigned char*, int, int, symmetric_key*);
using TomCrypt = int (*)(const unsigned char*, unsigned char*, symmetric_key*);

template <TomSetup Setup, TomCrypt Enc, TomCrypt Dec>
struct Tomcrypt {
  symmetric_key key;
  void set_key(const uint8_t* k) { Setup(k, 16, 0, &key); }
  void encrypt(const uint8_t* in, uint8_t* out) { Enc(in, out, &key); }
  void decrypt(const uint8_t* in, uint8_t* out) { Dec(in, out, &key); }
};

// ---- the ring of key objects and the three slot functions over it

template <class P>
P* next_object() {
  struct Ring {
    std::unique_ptr<P[]> objects{new P[kRingSize]};
    unsigned next = 0;
  };
  thread_local Ring ring;
  P* p = &ring.objects[ring.next];
  ring.next = (ring.next + 1) % kRingSize;
  return p;
}

template <class P>
P* object_in(const void* cell) {
  P* p;
  std::memcpy(&p, cell, sizeof p);
  return p;
}

enum class Shape { separate, in_place, in_place_swapped };

template <class P, Shape S>
int32_t key_slot(const uint8_t* key16, void* cell) {
  P* p = next_object<P>();
  if constexpr (S == Shape::in_place_swapped) {
    uint8_t k[16];
    swap_words(k, key16);
    p->set_key(k);
  } else {
    p->set_key(key16);
  }
  std::memcpy(cell, &p, sizeof p);
  return 0;
}

template <class P, Shape S, bool Encrypt>
int32_t block_slot(const void* cell, uint8_t* in16, uint8_t* out16) {
  P* p = object_in<P>(cell);
  if constexpr (S == Shape::separate) {
    if (Encrypt) p->encrypt(in16, out16);
    else p->decrypt(in16, out16);
  } else if constexpr (S == Shape::in_place) {
    if (Encrypt) p->encrypt(in16, in16);
    else p->decrypt(in16, in16);
    std::memcpy(out16, in16, 16);
  } else {
    uint8_t b[16];
    swap_words(b, in16);
    if (Encrypt) p->encrypt(b, b);
    else p->decrypt(b, b);
    swap_words(in16, b);
    std::memcpy(out16, in16, 16);
  }
  return 0;
}

template <class P, Shape S>
CipherSlotPeer cipher_peer(const char* lib) {
  return {lib, key_slot<P, S>, block_slot<P, S, true>, block_slot<P, S, false>};
}

// ---- hashes

// Tiger words a, b, c most significant byte first (gcrypt's GCRY_MD_TIGER);
// Crypto++, Botan and libtomcrypt write each word least significant byte first.
void reverse_tiger_words(uint8_t* d) {
  for (int i = 0; i < 24; i += 8) std::reverse(d + i, d + i + 8);
}

const uint8_t* non_null(const uint8_t* data) {
  static const uint8_t kNothing = 0;
  return data != nullptr ? data : &kNothing;
}

template <class H, bool ReverseTiger = false>
int32_t cryptopp_hash(const uint8_t* data, uint32_t length, uint8_t* out) {
  thread_local H h;
  h.CalculateDigest(out, non_null(data), length);
  if (ReverseTiger) reverse_tiger_words(out);
  return static_cast<int32_t>(H::DIGESTSIZE);
}

template <const char* const* Name, int32_t Size, bool ReverseTiger = false>
int32_t botan_hash(const uint8_t* data, uint32_t length, uint8_t* out) {
  thread_local std::unique_ptr<Botan::HashFunction> h = Botan::HashFunction::create_or_throw(*Name);
  h->update(non_null(data), length);
  h->final(out);
  if (ReverseTiger) reverse_tiger_words(out);
  return Size;
}

struct BotanHashName {
  static constexpr const char* whirlpool = "Whirlpool";
  static constexpr const char* tiger = "Tiger(24,3)";
  static constexpr const char* sha256 = "SHA-256";
};

// One handle per thread and algorithm, reset between messages.
template <int Algo, int32_t Size>
int32_t gcrypt_hash(const uint8_t* data, uint32_t length, uint8_t* out) {
  struct Handle {
    gcry_md_hd_t h = nullptr;
    Handle() {
      gcrypt_ready();
      gcry_md_open(&h, Algo, 0);
    }
    ~Handle() { gcry_md_close(h); }
  };
  thread_local Handle handle;
  gcry_md_reset(handle.h);
  gcry_md_write(handle.h, non_null(data), length);
  std::memcpy(out, gcry_md_read(handle.h, Algo), Size);
  return Size;
}

// SHA-256 has a one-shot path in libgcrypt that needs no handle.
int32_t gcrypt_sha256(const uint8_t* data, uint32_t length, uint8_t* out) {
  gcrypt_ready();
  gcry_md_hash_buffer(GCRY_MD_SHA256, out, non_null(data), length);
  return 32;
}

using TomInit = int (*)(hash_state*);
using TomProcess = int (*)(hash_state*, const unsigned char*, unsigned long);
using TomDone = int (*)(hash_state*, unsigned char*);

template <TomInit Init, TomProcess Process, TomDone Done, int32_t Size, bool ReverseTiger = false>
int32_t tomcrypt_hash(const uint8_t* data, uint32_t length, uint8_t* out) {
  hash_state md;
  Init(&md);
  Process(&md, non_null(data), length);
  Done(&md, out);
  if (ReverseTiger) reverse_tiger_words(out);
  return Size;
}

// mhash allocates its context in every mhash_init: that is its own cost. Only
// HAVAL and RIPEMD-320 are taken from mhash: its SHA-256, Tiger and Whirlpool
// call C functions (sha256_init, tiger_init, whirlpool_init) that libtomcrypt
// also exports, and in this program they may bind to libtomcrypt's.
template <hashid Id, int32_t Size>
int32_t mhash_hash(const uint8_t* data, uint32_t length, uint8_t* out) {
  MHASH td = mhash_init(Id);
  mhash(td, non_null(data), length);
  mhash_deinit(td, out);
  return Size;
}

int32_t openssl_whirlpool(const uint8_t* data, uint32_t length, uint8_t* out) {
  WHIRLPOOL(non_null(data), length, out);
  return 64;
}

int32_t openssl_sha256(const uint8_t* data, uint32_t length, uint8_t* out) {
  SHA256_CTX c;
  SHA256_Init(&c);
  SHA256_Update(&c, non_null(data), length);
  SHA256_Final(out, &c);
  return 32;
}

// ---- the candidates of every slot

using AesTom = Tomcrypt<rijndael_setup, rijndael_ecb_encrypt, rijndael_ecb_decrypt>;
using CamelliaTom = Tomcrypt<camellia_setup, camellia_ecb_encrypt, camellia_ecb_decrypt>;
using SeedTom = Tomcrypt<kseed_setup, kseed_ecb_encrypt, kseed_ecb_decrypt>;
using Rc6Tom = Tomcrypt<rc6_setup, rc6_ecb_encrypt, rc6_ecb_decrypt>;
using TwofishTom = Tomcrypt<twofish_setup, twofish_ecb_encrypt, twofish_ecb_decrypt>;
using AnubisTom = Tomcrypt<anubis_setup, anubis_ecb_encrypt, anubis_ecb_decrypt>;

std::vector<CipherSlotPeer> make_cipher_peers(int slot) {
  constexpr Shape sep = Shape::separate, inp = Shape::in_place;
  switch (slot) {
    case 0:
      return {cipher_peer<AnubisTom, sep>("tomcrypt-tweaked")};
    case 1:
      return {cipher_peer<OpensslSeed, inp>("openssl"), cipher_peer<Cryptopp<CryptoPP::SEED>, inp>("cryptopp"),
              cipher_peer<Botan2<&BotanName::seed>, inp>("botan"),
              cipher_peer<Gcrypt<GCRY_CIPHER_SEED>, inp>("gcrypt"), cipher_peer<SeedTom, inp>("tomcrypt")};
    case 2:
      return {cipher_peer<Cryptopp<CryptoPP::RC6>, sep>("cryptopp"), cipher_peer<Rc6Tom, sep>("tomcrypt")};
    case 3:
      return {cipher_peer<OpensslCamellia, sep>("openssl"),
              cipher_peer<Cryptopp<CryptoPP::Camellia>, sep>("cryptopp"),
              cipher_peer<Botan2<&BotanName::camellia>, sep>("botan"),
              cipher_peer<Gcrypt<GCRY_CIPHER_CAMELLIA128>, sep>("gcrypt"),
              cipher_peer<CamelliaTom, sep>("tomcrypt")};
    case 4:
      return {cipher_peer<Cryptopp<CryptoPP::CAST256>, Shape::in_place_swapped>("cryptopp"),
              cipher_peer<Botan2<&BotanName::cast256>, Shape::in_place_swapped>("botan")};
    case 5:
      return {cipher_peer<Cryptopp<CryptoPP::Serpent>, inp>("cryptopp"),
              cipher_peer<Botan2<&BotanName::serpent>, inp>("botan"),
              cipher_peer<Gcrypt<GCRY_CIPHER_SERPENT128>, inp>("gcrypt")};
    case 6:
      return {cipher_peer<OpensslEvpAes, inp>("openssl"), cipher_peer<OpensslAes, inp>("openssl-lowlevel"),
              cipher_peer<Cryptopp<CryptoPP::AES>, inp>("cryptopp"),
              cipher_peer<Botan2<&BotanName::aes>, inp>("botan"),
              cipher_peer<Gcrypt<GCRY_CIPHER_AES128>, inp>("gcrypt"), cipher_peer<AesTom, inp>("tomcrypt")};
    case 7:
      return {cipher_peer<Cryptopp<CryptoPP::Twofish>, inp>("cryptopp"),
              cipher_peer<Botan2<&BotanName::twofish>, inp>("botan"),
              cipher_peer<Gcrypt<GCRY_CIPHER_TWOFISH128>, inp>("gcrypt"), cipher_peer<TwofishTom, inp>("tomcrypt")};
    default:
      return {};
  }
}

std::vector<HashSlotPeer> make_hash_peers(int slot) {
  switch (slot) {
    case 0:
      return {{"openssl", openssl_whirlpool},
              {"cryptopp", cryptopp_hash<CryptoPP::Whirlpool>},
              {"botan", botan_hash<&BotanHashName::whirlpool, 64>},
              {"gcrypt", gcrypt_hash<GCRY_MD_WHIRLPOOL, 64>},
              {"tomcrypt", tomcrypt_hash<whirlpool_init, whirlpool_process, whirlpool_done, 64>}};
    case 1:
      return {{"mhash", mhash_hash<MHASH_HAVAL256, 32>}};
    case 2:
      return {{"cryptopp", cryptopp_hash<CryptoPP::Tiger, true>},
              {"botan", botan_hash<&BotanHashName::tiger, 24, true>},
              {"gcrypt", gcrypt_hash<GCRY_MD_TIGER, 24>},
              {"tomcrypt", tomcrypt_hash<tiger_init, tiger_process, tiger_done, 24, true>}};
    case 3:
      return {{"cryptopp", cryptopp_hash<CryptoPP::RIPEMD320>},
              {"tomcrypt", tomcrypt_hash<rmd320_init, rmd320_process, rmd320_done, 40>},
              {"mhash", mhash_hash<MHASH_RIPEMD320, 40>}};
    case 4:
      return {{"openssl", openssl_sha256},
              {"cryptopp", cryptopp_hash<CryptoPP::SHA256>},
              {"botan", botan_hash<&BotanHashName::sha256, 32>},
              {"gcrypt", gcrypt_sha256},
              {"tomcrypt", tomcrypt_hash<sha256_init, sha256_process, sha256_done, 32>}};
    default:
      return {};
  }
}

// Winners of the "<primitive>/slot/<lib>" rows of sorvex-perf (best of 3 to
// 10 rounds, ns per call; close calls re-run): Whirlpool gcrypt 1878, cryptopp
// 2295; HAVAL mhash only; Tiger cryptopp 720, gcrypt 733; RIPEMD-320 tomcrypt
// 1304, cryptopp 1458; SHA-256 openssl 354, gcrypt 362. SEED openssl 256,
// tomcrypt 256 (openssl ahead in two runs of three); RC6 tomcrypt 334,
// cryptopp 1591; Camellia openssl 129, botan 186; CAST-256 botan 1453,
// cryptopp 1970; Serpent gcrypt 452, botan 660; AES botan 69, gcrypt 92,
// openssl EVP 313; Twofish gcrypt 1058, botan 1239.
constexpr const char* kFastestHash[5] = {"gcrypt", "mhash", "cryptopp", "tomcrypt", "openssl"};
constexpr const char* kFastestCipher[8] = {"tomcrypt-tweaked", "openssl", "tomcrypt", "openssl",
                                           "botan",            "gcrypt",  "botan",    "gcrypt"};

}  // namespace

const char* hash_slot_name(int slot) {
  static const char* const kNames[5] = {"whirlpool", "haval", "tiger", "ripemd320", "sha256"};
  return slot >= 0 && slot < 5 ? kNames[slot] : "?";
}

const char* cipher_slot_name(int slot) {
  static const char* const kNames[8] = {"anubis", "seed", "rc6", "camellia", "cast256", "serpent", "aes", "twofish"};
  return slot >= 0 && slot < 8 ? kNames[slot] : "?";
}

std::vector<HashSlotPeer> hash_slot_peers(int slot) { return make_hash_peers(slot); }
std::vector<CipherSlotPeer> cipher_slot_peers(int slot) { return make_cipher_peers(slot); }

SlotTable fastest_slot_table() {
  SlotTable t{};
  for (int i = 0; i < 5; ++i) {
    for (const HashSlotPeer& p : make_hash_peers(i)) {
      if (std::strcmp(p.lib, kFastestHash[i]) == 0) {
        t.hash[i] = p.fn;
        t.hash_lib[i] = p.lib;
      }
    }
  }
  for (int i = 0; i < 8; ++i) {
    for (const CipherSlotPeer& p : make_cipher_peers(i)) {
      if (std::strcmp(p.lib, kFastestCipher[i]) == 0) {
        t.key[i] = p.key;
        t.encrypt[i] = p.encrypt;
        t.decrypt[i] = p.decrypt;
        t.cipher_lib[i] = p.lib;
      }
    }
  }
  return t;
}

bool anubis_stand_in_self_test() { return anubis_test() == CRYPT_OK; }

}  // namespace peer
