// SPDX-License-Identifier: BSD-2-Clause
// The hash functions as rows of one table, for the suite that runs the same
// checks over all of them: name, vector file, digest length, the digest on
// each path from a message given in pieces, the slot function, peers.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/paths.h"
#include "core/self_tests.h"
#include "core/tarnix.h"
#include "hash/haval.h"
#include "hash/ripemd.h"
#include "hash/ripemd_impl.h"
#include "hash/sha_impl.h"
#include "hash/sha_md5.h"
#include "hash/tiger.h"
#include "hash/whirlpool.h"
#include "hash/whirlpool_impl.h"

#ifdef SORVEX_HAVE_PEERS
#include "peer_hashes.h"
#endif

namespace hashtable {

using Bytes = std::vector<uint8_t>;
using Pieces = std::vector<Bytes>;
// One peer library's digest of a whole message.
using PeerFn = std::function<void(const uint8_t* data, size_t length, uint8_t* digest)>;
using Peer = std::pair<std::string, PeerFn>;

struct HashRow {
  const char* name;
  const char* vector_file;            // under tests/vectors; rows of the column `function` == name
  size_t digest_bytes;
  const sorvex::PathFamily* family;   // null: one path
  bool updates;                        // `digest` feeds the pieces through the update step one by one
  Bytes (*digest)(int path, const Pieces& pieces);
  TARNIX_HASH_FN slot;                 // null when the key schedule has no slot for it
  std::vector<Peer> (*peers)();
  std::vector<const sorvex::SelfTestEntry*> self_tests;  // its entries in the self-test list
  sorvex::SelfTestTamper breaks;                          // changes a running state so that digests are wrong
};

template <int Bits>
Bytes ripemd_digest(int path, const Pieces& pieces) {
  RIPEMD_CTX ctx;
  ripemd_init(&ctx, Bits);
  for (const Bytes& p : pieces) sorvex::ripemd_update_with(sorvex::kRipemdPaths[path], &ctx, p.data(), uint32_t(p.size()));
  sorvex::ripemd_final_with(sorvex::kRipemdPaths[path], &ctx);
  Bytes d(Bits / 8);
  for (size_t i = 0; i < d.size(); ++i) d[i] = uint8_t(ctx.state[i / 4] >> (8 * (i % 4)));
  return d;
}

template <int Bits>
Bytes haval_digest(int, const Pieces& pieces) {
  HAVAL_CTX ctx;
  haval_init(&ctx, 3, Bits);
  for (const Bytes& p : pieces) haval_update(&ctx, p.data(), p.size());
  Bytes d(Bits / 8);
  haval_final(&ctx, d.data());
  return d;
}

// SHA-1 and SHA-256 on one of their paths.
template <typename Ctx, typename Path, const Path* Paths, size_t N, void (*Init)(Ctx*),
          void (*Update)(const Path&, Ctx*, const uint8_t*, uint32_t), void (*Final)(const Path&, Ctx*, uint8_t*)>
Bytes sha_digest(int path, const Pieces& pieces) {
  Ctx ctx;
  Init(&ctx);
  for (const Bytes& p : pieces) Update(Paths[path], &ctx, p.data(), uint32_t(p.size()));
  Bytes d(N);
  Final(Paths[path], &ctx, d.data());
  return d;
}
constexpr auto sha1_digest = sha_digest<SHA1_CTX, sorvex::Sha1Path, sorvex::kSha1Paths, 20, sha1_init,
                                        sorvex::sha1_update_with, sorvex::sha1_final_with>;
constexpr auto sha256_digest = sha_digest<SHA256_CTX, sorvex::Sha256Path, sorvex::kSha256Paths, 32, sha256_init,
                                          sorvex::sha256_update_with, sorvex::sha256_final_with>;

inline Bytes md5_digest(int, const Pieces& pieces) {
  MD5_CTX ctx;
  md5_init(&ctx);
  for (const Bytes& p : pieces) md5_update(&ctx, p.data(), uint32_t(p.size()));
  Bytes d(16);
  md5_final(&ctx, d.data());
  return d;
}

// Tiger: the result words a, b, c, most significant byte first.
inline Bytes tiger_digest(int, const Pieces& pieces) {
  TIGER_CTX ctx;
  tiger_init(&ctx);
  for (const Bytes& p : pieces) tiger_update(&ctx, p.data(), uint32_t(p.size()));
  tiger_final(&ctx);
  Bytes d(24);
  for (int i = 0; i < 3; ++i) sorvex::store_be64(d.data() + 8 * i, ctx.state[i]);
  return d;
}

// Whirlpool on one compression path: the message padded with one bit, zeros
// and the 256-bit length, compressed by that path alone (the add step runs
// the path chosen for the process, so it cannot name one).
inline Bytes whirlpool_digest(int path, const Pieces& pieces) {
  Bytes padded;
  for (const Bytes& p : pieces) padded.insert(padded.end(), p.begin(), p.end());
  const uint64_t bits = uint64_t(padded.size()) * 8;
  padded.push_back(0x80);
  while (padded.size() % 64 != 32) padded.push_back(0);
  padded.insert(padded.end(), 24, 0);  // the top 192 bits of the 256-bit length
  for (int i = 7; i >= 0; --i) padded.push_back(uint8_t(bits >> (8 * i)));
  uint64_t state[8] = {};
  sorvex::kWhirlpoolPaths[path](state, padded.data(), padded.size() / 64);
  Bytes d(64);
  for (int i = 0; i < 8; ++i) sorvex::store_be64(d.data() + 8 * i, state[i]);
  return d;
}

inline std::vector<Peer> no_peers() { return {}; }

#ifdef SORVEX_HAVE_PEERS
template <peer::Hash H>
std::vector<Peer> peers_of() {
  std::vector<Peer> out;
  for (const peer::NamedHash& p : peer::hash_peers(H)) out.emplace_back(p.library, p.fn);
  return out;
}

#define HASHTABLE_PEERS(expr) expr
#else
#define HASHTABLE_PEERS(expr) no_peers
#endif

inline const sorvex::SelfTestEntry* self_test(const char* name) { return sorvex::find_self_test(name); }

// Flips the lowest bit of the first chaining word of a running state.
template <typename C>
void flip_state(void* state) {
  static_cast<C*>(state)->state[0] ^= 1u;
}

inline const std::vector<HashRow>& rows() {
  static const std::vector<HashRow> table = {
      {"sha1", "sha1.tsv", 20, &sorvex::kSha1Family, true, sha1_digest, nullptr,
       HASHTABLE_PEERS(peers_of<peer::Hash::sha1>),
       {self_test("SHA-1")}, flip_state<SHA1_CTX>},
      {"sha256", "sha256.tsv", 32, &sorvex::kSha256Family, true, sha256_digest, hash_slot_sha256,
       HASHTABLE_PEERS(peers_of<peer::Hash::sha256>),
       {self_test("SHA-256")}, flip_state<SHA256_CTX>},
      {"md5", "md5.tsv", 16, nullptr, true, md5_digest, nullptr, HASHTABLE_PEERS(peers_of<peer::Hash::md5>),
       {self_test("MD5")}, flip_state<MD5_CTX>},
      {"ripemd128", "ripemd.tsv", 16, &sorvex::kRipemdFamily, true, ripemd_digest<128>, nullptr,
       HASHTABLE_PEERS(peers_of<peer::Hash::ripemd128>),
       {self_test("RIPEMD-128")}, flip_state<RIPEMD_CTX>},
      {"ripemd160", "ripemd.tsv", 20, &sorvex::kRipemdFamily, true, ripemd_digest<160>, nullptr,
       HASHTABLE_PEERS(peers_of<peer::Hash::ripemd160>),
       {self_test("RIPEMD-160")}, flip_state<RIPEMD_CTX>},
      {"ripemd256", "ripemd.tsv", 32, &sorvex::kRipemdFamily, true, ripemd_digest<256>, nullptr,
       HASHTABLE_PEERS(peers_of<peer::Hash::ripemd256>),
       {self_test("RIPEMD-256")}, flip_state<RIPEMD_CTX>},
      {"ripemd320", "ripemd.tsv", 40, &sorvex::kRipemdFamily, true, ripemd_digest<320>, hash_slot_ripemd320,
       HASHTABLE_PEERS(peers_of<peer::Hash::ripemd320>),
       {self_test("RIPEMD-320")}, flip_state<RIPEMD_CTX>},
      {"tiger", "tiger.tsv", 24, nullptr, true, tiger_digest, hash_slot_tiger, HASHTABLE_PEERS(peers_of<peer::Hash::tiger>),
       {self_test("Tiger 128"), self_test("Tiger 160"), self_test("Tiger 192")},
       flip_state<TIGER_CTX>},
      {"haval160", "haval.tsv", 20, nullptr, true, haval_digest<160>, nullptr, HASHTABLE_PEERS(peers_of<peer::Hash::haval160>),
       {self_test("HAVAL 160")}, flip_state<HAVAL_CTX>},
      {"haval256", "haval.tsv", 32, nullptr, true, haval_digest<256>, hash_slot_haval, HASHTABLE_PEERS(peers_of<peer::Hash::haval256>),
       {self_test("HAVAL 256")}, flip_state<HAVAL_CTX>},
      {"whirlpool", "whirlpool.tsv", 64, &sorvex::kWhirlpoolFamily, false, whirlpool_digest, hash_slot_whirlpool,
       HASHTABLE_PEERS(peers_of<peer::Hash::whirlpool>),
       {self_test("Whirlpool (512bit)")}, flip_state<WHIRLPOOL_CTX>},
  };
  return table;
}

inline const HashRow& row(const std::string& name) {
  for (const HashRow& r : rows()) {
    if (name == r.name) return r;
  }
  throw std::invalid_argument("no hash function " + name);
}

}  // namespace hashtable
