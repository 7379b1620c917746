// SPDX-License-Identifier: BSD-2-Clause
// The eight block ciphers, ours and the peer libraries', as one table: a row a
// cipher, each timed as "<cipher>/enc|dec|keysetup/<impl>". A block call
// processes one 16-byte block in place, each call fed the previous result; a
// key setup keys one 128-bit key (ours: the context our cipher uses; peers:
// the encryption direction, or both where the row says so). Ours must pass its
// self-test, a peer its published vector, before it is timed. libtomcrypt only
// has the tweaked Anubis (a different S-box, the same amount of work), so
// "tomcrypt-tweaked" is a cost stand-in, checked by the library's own test.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "cascade_key.h"
#include "cipher/anubis.h"
#include "cipher/aes.h"
#include "cipher/camellia.h"
#include "cipher/cast256.h"
#include "cipher/rc6.h"
#include "cipher/seed.h"
#include "cipher/serpent.h"
#include "cipher/twofish.h"
#include "peer_block_ciphers.h"
#include "peer_vectors.h"

namespace {

enum class Op { enc, dec, keysetup };

constexpr const uint8_t* kKey = perf::kCascadeKey;

// Our ciphers behind one shape: a context, its key setup and the two
// directions in place. The calls are resolved at compile time.
struct Aes {
  using Ctx = AES_CTX;
  static bool self_test() { return aes_self_test(); }
  static void key(Ctx& c, const uint8_t* k) { aes_key_setup(&c, k, 128); }
  static void enc(const Ctx& c, uint8_t* b) { aes_encrypt(&c, b); }
  static void dec(const Ctx& c, uint8_t* b) { aes_decrypt(&c, b); }
};
struct Twofish {
  using Ctx = TWOFISH_CTX;
  static bool self_test() { return twofish_self_test(); }
  static void key(Ctx& c, const uint8_t* k) { twofish_key_setup(&c, k); }
  static void enc(const Ctx& c, uint8_t* b) { twofish_encrypt(&c, b); }
  static void dec(const Ctx& c, uint8_t* b) { twofish_decrypt(&c, b); }
};
struct Serpent {
  using Ctx = SERPENT_CTX;
  static bool self_test() { return serpent_self_test(); }
  static void key(Ctx& c, const uint8_t* k) { serpent_key_setup(&c, k, 128); }
  static void enc(const Ctx& c, uint8_t* b) { serpent_encrypt(&c, b); }
  static void dec(const Ctx& c, uint8_t* b) { serpent_decrypt(&c, b); }
};
// Camellia through its slot adapter, which includes the conversion between
// bytes and words.
struct Camellia {
  struct Ctx {
    CAMELLIA_KEY_TABLE table;
  };
  static bool self_test() { return camellia_self_test(); }
  static void key(Ctx& c, const uint8_t* k) { camellia_setup_128(k, c.table); }
  static void enc(const Ctx& c, uint8_t* b) { cipher_slot_camellia_encrypt(c.table, b, b); }
  static void dec(const Ctx& c, uint8_t* b) { cipher_slot_camellia_decrypt(c.table, b, b); }
};
struct Rc6 {
  using Ctx = RC6_CTX;
  static bool self_test() { return rc6_self_test(); }
  static void key(Ctx& c, const uint8_t* k) { rc6_key_setup(&c, k, 128); }
  static void enc(const Ctx& c, uint8_t* b) { rc6_encrypt(&c, b, b); }
  static void dec(const Ctx& c, uint8_t* b) { rc6_decrypt(&c, b, b); }
};
struct Seed {
  using Ctx = SEED_CTX;
  static bool self_test() { return seed_self_test(); }
  static void key(Ctx& c, const uint8_t* k) { seed_key_setup(&c, k); }
  static void enc(const Ctx& c, uint8_t* b) { seed_encrypt(b, &c); }
  static void dec(const Ctx& c, uint8_t* b) { seed_decrypt(b, &c); }
};
struct Anubis {
  using Ctx = ANUBIS_CTX;
  static bool self_test() { return anubis_self_test(); }
  static void key(Ctx& c, const uint8_t* k) { anubis_key_setup(k, &c); }
  static void enc(const Ctx& c, uint8_t* b) { anubis_crypt(b, b, c.enc_round_keys, c.rounds); }
  static void dec(const Ctx& c, uint8_t* b) { anubis_crypt(b, b, c.dec_round_keys, c.rounds); }
};
struct Cast256 {
  using Ctx = CAST256_CTX;
  static bool self_test() { return cast256_self_test(); }
  static void key(Ctx& c, const uint8_t* k) { cast256_key_setup(&c, k, 16); }
  static void enc(const Ctx& c, uint8_t* b) { cast256_encrypt(&c, b); }
  static void dec(const Ctx& c, uint8_t* b) { cast256_decrypt(&c, b); }
};

template <class C>
void ours(benchmark::State& state, Op op) {
  typename C::Ctx ctx;
  if (op == Op::keysetup) {
    for (auto _ : state) {
      C::key(ctx, kKey);
      benchmark::DoNotOptimize(ctx);
      benchmark::ClobberMemory();
    }
  } else {
    if (!C::self_test()) {
      state.SkipWithError("self-test failed");
      return;
    }
    C::key(ctx, kKey);
    uint8_t block[16] = {0};
    for (auto _ : state) {
      (op == Op::enc ? C::enc : C::dec)(ctx, block);
      benchmark::DoNotOptimize(block);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

struct Row {
  const char* name;
  void (*ours)(benchmark::State&, Op);
  peer::Cipher cipher;
  bool keysetup_both;          // a peer's key setup keys both directions
};

// A keyed peer that has reproduced the row's published vector in both
// directions, or null.
std::unique_ptr<peer::BlockCipher> checked_peer(const Row& r, const std::string& lib) {
  auto p = peer::make_block_cipher(lib, r.cipher);
  if (!p) return nullptr;
  const perf::Vector* v = perf::cipher_vector(r.cipher);  // null: the library's own known-answer test
  if (v == nullptr) return peer::anubis_tweaked_self_test() && p->set_key(kKey, 16) ? std::move(p) : nullptr;
  uint8_t block[16];
  std::memcpy(block, v->plain, 16);
  if (!p->set_key(v->key, 16)) return nullptr;
  p->encrypt(block);
  if (std::memcmp(block, v->cipher, 16) != 0) return nullptr;
  p->decrypt(block);
  if (std::memcmp(block, v->plain, 16) != 0) return nullptr;
  return p->set_key(kKey, 16) ? std::move(p) : nullptr;
}

void theirs(benchmark::State& state, const Row& r, const std::string& lib, Op op) {
  auto p = checked_peer(r, lib);
  if (!p) {
    state.SkipWithError("peer failed its published vector");
    return;
  }
  uint8_t block[16] = {0};
  switch (op) {
    case Op::enc:
      for (auto _ : state) {
        p->encrypt(block);
        benchmark::DoNotOptimize(block);
      }
      break;
    case Op::dec:
      for (auto _ : state) {
        p->decrypt(block);
        benchmark::DoNotOptimize(block);
      }
      break;
    case Op::keysetup:
      for (auto _ : state) {
        if (r.keysetup_both) {
          p->set_key(kKey, 16);
        } else {
          p->set_encrypt_key(kKey, 16);
        }
        benchmark::ClobberMemory();
      }
      break;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

const Row kRows[] = {
    {"aes", ours<Aes>, peer::Cipher::aes, true},
    {"twofish", ours<Twofish>, peer::Cipher::twofish, true},
    {"serpent", ours<Serpent>, peer::Cipher::serpent, false},
    {"camellia", ours<Camellia>, peer::Cipher::camellia, false},
    {"rc6", ours<Rc6>, peer::Cipher::rc6, false},
    {"seed", ours<Seed>, peer::Cipher::seed, false},
    {"anubis", ours<Anubis>, peer::Cipher::anubis_tweaked, false},
    {"cast256", ours<Cast256>, peer::Cipher::cast256, false},
};

const bool kRegistered = [] {
  const struct {
    const char* name;
    Op op;
  } ops[] = {{"enc", Op::enc}, {"dec", Op::dec}, {"keysetup", Op::keysetup}};
  for (const Row& r : kRows) {
    for (const auto& o : ops) {
      const std::string prefix = std::string(r.name) + "/" + o.name + "/";
      benchmark::RegisterBenchmark((prefix + "ours").c_str(), r.ours, o.op);
      for (const std::string& lib : peer::block_cipher_libs(r.cipher)) {
        benchmark::RegisterBenchmark((prefix + lib).c_str(), theirs, r, lib, o.op);
      }
    }
  }
  return true;
}();

}  // namespace
