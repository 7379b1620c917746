// SPDX-License-Identifier: BSD-2-Clause
// The eight block ciphers as rows of one table, for the suites that run the
// same checks over all of them: name, vector file, key lengths, direct
// functions on each path, slot functions, in-place or separate output, peers,
// the self-test and how to break it, the many-blocks forms and their paths.
//
// All blocks and keys are in this project's byte order; a row whose published
// vectors print another order says so (`words_reversed`), and its peers are
// wrapped to take ours.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cipher/aes.h"
#include "cipher/aes_impl.h"
#include "cipher/anubis.h"
#include "cipher/camellia.h"
#include "cipher/camellia_impl.h"
#include "cipher/cast256.h"
#include "cipher/cipher_blocks.h"
#include "cipher/rc6.h"
#include "cipher/seed.h"
#include "cipher/serpent.h"
#include "cipher/serpent_impl.h"
#include "cipher/twofish.h"
#include "common/bytes.h"
#include "common/paths.h"
#include "core/self_tests.h"
#include "core/tarnix.h"
#include "core_test_support.h"

#ifdef SORVEX_HAVE_PEERS
#include "peer_block_ciphers.h"
#endif

namespace ciphertable {

// One peer library's cipher: keys with `key_len` bytes and runs one block;
// false when the library refuses the key length.
using PeerFn = std::function<bool(bool encrypt, const uint8_t* key, size_t key_len, const uint8_t* in, uint8_t* out)>;
using Peer = std::pair<std::string, PeerFn>;

// Every context fits one key-context cell; the direct functions take one.
struct Ctx {
  alignas(16) uint8_t bytes[TARNIX_KEY_CTX_BYTES];
};

struct CipherRow {
  const char* name;
  const char* vector_file;          // under tests/vectors
  bool words_reversed;              // published vectors print each 32-bit word the other way round
  std::vector<size_t> key_bytes;    // the key lengths the direct key setup takes
  const sorvex::PathFamily* family;  // null: one path
  void (*key_setup)(int path, Ctx* ctx, const uint8_t* key, size_t key_len);
  // One block from `in` to `out` (they may be the same block).
  void (*encrypt)(int path, const Ctx* ctx, const uint8_t* in, uint8_t* out);
  void (*decrypt)(int path, const Ctx* ctx, const uint8_t* in, uint8_t* out);
  TARNIX_KEY_FN slot_key;
  TARNIX_BLOCK_FN slot_encrypt;
  TARNIX_BLOCK_FN slot_decrypt;
  bool in_place;                   // the block slots leave the result in the input block too
  std::vector<Peer> (*peers)();
  const sorvex::SelfTestEntry* self_test;  // its entry in the self-test list
  sorvex::SelfTestTamper breaks;           // changes a key context so that its results are wrong
  CIPHER_BLOCKS_FN encrypt_blocks;         // the public many-blocks forms on a slot key context
  CIPHER_BLOCKS_FN decrypt_blocks;
  const sorvex::PathFamily* blocks_family;  // the paths of the many-blocks forms; null: one
  const sorvex::BlocksPath* blocks_paths;
};

inline std::vector<uint8_t> reverse_words(std::vector<uint8_t> v) {
  for (size_t i = 0; i + 4 <= v.size(); i += 4) {
    std::swap(v[i], v[i + 3]);
    std::swap(v[i + 1], v[i + 2]);
  }
  return v;
}

// An in-place block function run from `in` to `out`.
template <typename C, void (*Fn)(const C*, uint8_t*)>
void in_place(int, const Ctx* ctx, const uint8_t* in, uint8_t* out) {
  std::memmove(out, in, 16);
  Fn(reinterpret_cast<const C*>(ctx->bytes), out);
}

// The same for one path of a table of paths, each with in-place block functions.
template <typename C, typename P, const P* Paths, void (*P::*Fn)(const C*, uint8_t*)>
void path_in_place(int path, const Ctx* ctx, const uint8_t* in, uint8_t* out) {
  std::memmove(out, in, 16);
  (Paths[path].*Fn)(reinterpret_cast<const C*>(ctx->bytes), out);
}

inline void camellia_run(int path, const Ctx* ctx, const uint8_t* in, uint8_t* out, bool encrypt) {
  const auto* table = reinterpret_cast<const uint32_t*>(ctx->bytes);
  // The key length sits in the last word of the cell, behind the table.
  uint32_t bits;
  std::memcpy(&bits, ctx->bytes + sizeof(CAMELLIA_KEY_TABLE), 4);
  const sorvex::CamelliaPath& p = sorvex::kCamelliaPaths[path];
  // 128-bit keys through the slots' bytes form (the words form is in the
  // path's own known answers), longer keys through the words form.
  if (bits == 128) {
    (encrypt ? p.encrypt_128_bytes : p.decrypt_128_bytes)(table, in, out);
    return;
  }
  uint32_t w[4];
  for (int i = 0; i < 4; ++i) w[i] = sorvex::load_be32(in + 4 * i);
  (encrypt ? p.encrypt_256 : p.decrypt_256)(table, w);
  for (int i = 0; i < 4; ++i) sorvex::store_be32(out + 4 * i, w[i]);
}

#ifdef SORVEX_HAVE_PEERS
// Every peer library of the cipher, keyed afresh for each block. CAST-256's
// peers take RFC 2612 order (`rfc_words`): every word of key and blocks reversed.
template <peer::Cipher C, bool rfc_words = false>
std::vector<Peer> peers_of() {
  std::vector<Peer> out;
  for (const std::string& lib : peer::block_cipher_libs(C)) {
    out.emplace_back(lib, [lib](bool enc, const uint8_t* key, size_t n, const uint8_t* in, uint8_t* o) {
      auto p = peer::make_block_cipher(lib, C);
      std::vector<uint8_t> k(key, key + n), b(in, in + 16);
      if (rfc_words) {
        k = reverse_words(k);
        b = reverse_words(b);
      }
      if (!p || !p->set_key(k.data(), n)) return false;
      enc ? p->encrypt(b.data()) : p->decrypt(b.data());
      if (rfc_words) b = reverse_words(b);
      std::memcpy(o, b.data(), 16);
      return true;
    });
  }
  return out;
}
#endif

// Anubis has no peer of its own version: libtomcrypt has only the tweaked one
// (its own test shows they differ).
inline std::vector<Peer> no_peers() { return {}; }

inline std::vector<size_t> lengths(size_t first, size_t last, size_t step) {
  std::vector<size_t> v;
  for (size_t n = first; n <= last; n += step) v.push_back(n);
  return v;
}

// SEED's block functions take the block first.
inline void seed_encrypt_first(const SEED_CTX* c, uint8_t* b) { seed_encrypt(b, c); }
inline void seed_decrypt_first(const SEED_CTX* c, uint8_t* b) { seed_decrypt(b, c); }

inline int32_t bits(size_t bytes) { return static_cast<int32_t>(8 * bytes); }

#ifdef SORVEX_HAVE_PEERS
#define CIPHERTABLE_PEERS(expr) expr
#else
#define CIPHERTABLE_PEERS(expr) no_peers
#endif

inline const sorvex::SelfTestEntry* self_test(const char* name) { return sorvex::find_self_test(name); }

// Flips the lowest bit of word `Word` of a context's member `Member`.
template <typename C, auto Member, size_t Word>
void flip_word(void* state) {
  auto& words = static_cast<C*>(state)->*Member;
  reinterpret_cast<uint32_t*>(&words)[Word] ^= 1u;
}

inline void break_aes(void* state) {
  flip_word<AES_CTX, &AES_CTX::enc_round_keys, 0>(state);
  flip_word<AES_CTX, &AES_CTX::dec_round_keys, 0>(state);
}
inline void break_anubis(void* state) {
  flip_word<ANUBIS_CTX, &ANUBIS_CTX::enc_round_keys, 0>(state);
  flip_word<ANUBIS_CTX, &ANUBIS_CTX::dec_round_keys, 0>(state);
}
inline void break_camellia(void* table) { static_cast<uint32_t*>(table)[0] ^= 1u; }

inline const std::vector<CipherRow>& rows() {
  static const std::vector<CipherRow> table = {
      {"aes", "aes.tsv", false, {16, 24, 32}, &sorvex::kAesFamily,
       [](int p, Ctx* c, const uint8_t* k, size_t n) { sorvex::kAesPaths[p].key_setup(reinterpret_cast<AES_CTX*>(c->bytes), k, bits(n)); },
       path_in_place<AES_CTX, sorvex::AesPath, sorvex::kAesPaths, &sorvex::AesPath::encrypt>,
       path_in_place<AES_CTX, sorvex::AesPath, sorvex::kAesPaths, &sorvex::AesPath::decrypt>,
       cipher_slot_aes_key_setup, cipher_slot_aes_encrypt, cipher_slot_aes_decrypt, true,
       CIPHERTABLE_PEERS(peers_of<peer::Cipher::aes>),
       self_test("AES Rijndael"), break_aes,
       cipher_slot_aes_encrypt_blocks, cipher_slot_aes_decrypt_blocks, &sorvex::kAesBlocksFamily, sorvex::kAesBlocksPaths},
      {"twofish", "twofish.tsv", false, {16}, nullptr,
       [](int, Ctx* c, const uint8_t* k, size_t) { twofish_key_setup(reinterpret_cast<TWOFISH_CTX*>(c->bytes), k); },
       in_place<TWOFISH_CTX, twofish_encrypt>, in_place<TWOFISH_CTX, twofish_decrypt>,
       cipher_slot_twofish_key_setup, cipher_slot_twofish_encrypt, cipher_slot_twofish_decrypt, true,
       CIPHERTABLE_PEERS(peers_of<peer::Cipher::twofish>),
       self_test("Twofish"), flip_word<TWOFISH_CTX, &TWOFISH_CTX::subkeys, 0>,
       cipher_slot_twofish_encrypt_blocks, cipher_slot_twofish_decrypt_blocks, &sorvex::kTwofishBlocksFamily, sorvex::kTwofishBlocksPaths},
      // Shorter keys are padded inside the key setup, which reads 32 bytes.
      {"serpent", "serpent.tsv", false, lengths(1, 32, 1), &sorvex::kSerpentFamily,
       [](int, Ctx* c, const uint8_t* k, size_t n) {
         uint8_t padded[32] = {};
         std::memcpy(padded, k, n);
         serpent_key_setup(reinterpret_cast<SERPENT_CTX*>(c->bytes), padded, bits(n));
       },
       path_in_place<SERPENT_CTX, sorvex::SerpentPath, sorvex::kSerpentPaths, &sorvex::SerpentPath::encrypt>,
       path_in_place<SERPENT_CTX, sorvex::SerpentPath, sorvex::kSerpentPaths, &sorvex::SerpentPath::decrypt>,
       cipher_slot_serpent_key_setup, cipher_slot_serpent_encrypt, cipher_slot_serpent_decrypt, true,
       CIPHERTABLE_PEERS(peers_of<peer::Cipher::serpent>),
       self_test("Serpent"), flip_word<SERPENT_CTX, &SERPENT_CTX::round_keys, 0>,
       cipher_slot_serpent_encrypt_blocks, cipher_slot_serpent_decrypt_blocks, &sorvex::kSerpentBlocksFamily, sorvex::kSerpentBlocksPaths},
      {"camellia", "camellia.tsv", false, {16, 24, 32}, &sorvex::kCamelliaFamily,
       [](int p, Ctx* c, const uint8_t* k, size_t n) {
         sorvex::camellia_key_setup_on(sorvex::kCamelliaPaths[p], bits(n), k, reinterpret_cast<uint32_t*>(c->bytes));
         const uint32_t b = n == 16 ? 128 : 256;
         std::memcpy(c->bytes + sizeof(CAMELLIA_KEY_TABLE), &b, 4);
       },
       [](int p, const Ctx* c, const uint8_t* in, uint8_t* out) { camellia_run(p, c, in, out, true); },
       [](int p, const Ctx* c, const uint8_t* in, uint8_t* out) { camellia_run(p, c, in, out, false); },
       cipher_slot_camellia_key_setup, cipher_slot_camellia_encrypt, cipher_slot_camellia_decrypt, false,
       CIPHERTABLE_PEERS(peers_of<peer::Cipher::camellia>),
       self_test("Camellia"), break_camellia,
       cipher_slot_camellia_encrypt_blocks, cipher_slot_camellia_decrypt_blocks, &sorvex::kCamelliaBlocksFamily,
       sorvex::kCamelliaBlocksPaths},
      {"rc6", "rc6.tsv", false, {16, 24, 32}, nullptr,
       [](int, Ctx* c, const uint8_t* k, size_t n) { rc6_key_setup(reinterpret_cast<RC6_CTX*>(c->bytes), k, bits(n)); },
       [](int, const Ctx* c, const uint8_t* in, uint8_t* out) { rc6_encrypt(reinterpret_cast<const RC6_CTX*>(c->bytes), in, out); },
       [](int, const Ctx* c, const uint8_t* in, uint8_t* out) { rc6_decrypt(reinterpret_cast<const RC6_CTX*>(c->bytes), in, out); },
       cipher_slot_rc6_key_setup, cipher_slot_rc6_encrypt, cipher_slot_rc6_decrypt, false,
       CIPHERTABLE_PEERS(peers_of<peer::Cipher::rc6>),
       self_test("RC6"), flip_word<RC6_CTX, &RC6_CTX::S, 0>,
       cipher_slot_rc6_encrypt_blocks, cipher_slot_rc6_decrypt_blocks, &sorvex::kRc6BlocksFamily, sorvex::kRc6BlocksPaths},
      {"seed", "seed.tsv", false, {16}, nullptr,
       [](int, Ctx* c, const uint8_t* k, size_t) { seed_key_setup(reinterpret_cast<SEED_CTX*>(c->bytes), k); },
       in_place<SEED_CTX, seed_encrypt_first>, in_place<SEED_CTX, seed_decrypt_first>,
       cipher_slot_seed_key_setup, cipher_slot_seed_encrypt, cipher_slot_seed_decrypt, true,
       CIPHERTABLE_PEERS(peers_of<peer::Cipher::seed>),
       self_test("SEED"), flip_word<SEED_CTX, &SEED_CTX::round_keys, 0>,
       cipher_slot_seed_encrypt_blocks, cipher_slot_seed_decrypt_blocks, &sorvex::kSeedBlocksFamily,
       sorvex::kSeedBlocksPaths},
      {"anubis", "anubis.tsv", false, {16}, nullptr,
       [](int, Ctx* c, const uint8_t* k, size_t) { anubis_key_setup(k, reinterpret_cast<ANUBIS_CTX*>(c->bytes)); },
       [](int, const Ctx* c, const uint8_t* in, uint8_t* out) {
         const auto* a = reinterpret_cast<const ANUBIS_CTX*>(c->bytes);
         anubis_crypt(in, out, a->enc_round_keys, a->rounds);
       },
       [](int, const Ctx* c, const uint8_t* in, uint8_t* out) {
         const auto* a = reinterpret_cast<const ANUBIS_CTX*>(c->bytes);
         anubis_crypt(in, out, a->dec_round_keys, a->rounds);
       },
       cipher_slot_anubis_key_setup, cipher_slot_anubis_encrypt, cipher_slot_anubis_decrypt, false, no_peers,
       self_test("Anubis"), break_anubis,
       cipher_slot_anubis_encrypt_blocks, cipher_slot_anubis_decrypt_blocks, &sorvex::kAnubisBlocksFamily,
       sorvex::kAnubisBlocksPaths},
      {"cast256", "cast256.tsv", true, lengths(16, 32, 4), nullptr,
       [](int, Ctx* c, const uint8_t* k, size_t n) {
         cast256_key_setup(reinterpret_cast<CAST256_CTX*>(c->bytes), k, static_cast<int32_t>(n));
       },
       in_place<CAST256_CTX, cast256_encrypt>, in_place<CAST256_CTX, cast256_decrypt>,
       cipher_slot_cast256_key_setup, cipher_slot_cast256_encrypt, cipher_slot_cast256_decrypt, true,
       CIPHERTABLE_PEERS((peers_of<peer::Cipher::cast256, true>)),
       self_test("CAST-256"), flip_word<CAST256_CTX, &CAST256_CTX::quad_rounds, 4>,
       cipher_slot_cast256_encrypt_blocks, cipher_slot_cast256_decrypt_blocks, &sorvex::kCast256BlocksFamily, sorvex::kCast256BlocksPaths},
  };
  return table;
}

// A published vector in this project's byte order.
struct Vector {
  std::vector<uint8_t> key, plain, cipher;
};

inline std::vector<Vector> published(const CipherRow& row) {
  std::vector<Vector> out;
  for (const coretest::Row& r : coretest::read_table(std::string(SORVEX_VECTORS_DIR) + "/" + row.vector_file)) {
    Vector v{testhex::from_hex(r.at("key")), testhex::from_hex(r.at("plain")), testhex::from_hex(r.at("cipher"))};
    if (row.words_reversed) {
      v.key = reverse_words(v.key);
      v.plain = reverse_words(v.plain);
      v.cipher = reverse_words(v.cipher);
    }
    out.push_back(v);
  }
  return out;
}

inline const CipherRow& row(const std::string& name) {
  for (const CipherRow& r : rows()) {
    if (name == r.name) return r;
  }
  throw std::invalid_argument("no cipher " + name);
}

// The published vectors of one cipher, by name.
inline std::vector<Vector> published(const std::string& name) { return published(row(name)); }

}  // namespace ciphertable
