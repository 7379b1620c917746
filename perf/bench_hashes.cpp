// SPDX-License-Identifier: BSD-2-Clause
// The hash functions, ours and the peer libraries', as one table: a row a
// function, each timed as one whole hash per call of 256 and 480 bytes (the
// sizes the key schedule hashes) and of 1 MiB, "<hash>/256|480|1MiB/<impl>".
// SHA-256, Tiger, HAVAL, Whirlpool and RIPEMD-320 of ours run through their
// slot adapters, as the key schedule calls them. Each peer first has to
// reproduce the row's published digest, or its benchmark is skipped with an
// error.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hash/haval.h"
#include "hash/ripemd.h"
#include "hash/sha_md5.h"
#include "hash/tiger.h"
#include "hash/whirlpool.h"
#include "hash_message.h"
#include "peer_haval_whirlpool_ripemd.h"
#include "peer_sha_tiger.h"

namespace {

using OurFn = int32_t (*)(const uint8_t* data, uint32_t length, uint8_t* out);

// A whole hash by init, update and final, in the slot functions' shape.
template <class Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, const uint8_t*, uint32_t), void (*Final)(Ctx*, uint8_t*)>
int32_t whole(const uint8_t* data, uint32_t length, uint8_t* out) {
  Ctx ctx;
  Init(&ctx);
  Update(&ctx, data, length);
  Final(&ctx, out);
  return 0;
}

template <int Bits>
int32_t ripemd_one(const uint8_t* data, uint32_t length, uint8_t* out) {
  RIPEMD_CTX ctx;
  ripemd_init(&ctx, Bits);
  ripemd_update(&ctx, data, length);
  ripemd_final(&ctx);
  for (int i = 0; i < Bits / 32; ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = uint8_t(ctx.state[i] >> (8 * b));
  return 0;
}

// The peers of a row: whole-hash functions by library, or the libraries of
// the HAVAL, Whirlpool and RIPEMD wrappers.
enum class Family { named, haval3, whirlpool, ripemd };

struct Row {
  const char* name;
  OurFn ours;
  Family family;
  const peer::NamedHash* named;  // Family::named: the peers and their count
  size_t named_count;
  int bits;                      // HAVAL and RIPEMD
  const char* check_msg;         // a published digest every peer must reproduce
  const char* check_hex;
};

const Row kRows[] = {
    {"sha1", whole<SHA1_CTX, sha1_init, sha1_update, sha1_final>, Family::named, peer::kSha1Peers, 6, 0, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"sha256", hash_slot_sha256, Family::named, peer::kSha256Peers, 6, 0, "abc",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"md5", whole<MD5_CTX, md5_init, md5_update, md5_final>, Family::named, peer::kMd5Peers, 6, 0, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"tiger", hash_slot_tiger, Family::named, peer::kTigerPeers, 5, 0, "abc",
     "f258c1e88414ab2a527ab541ffc5b8bf935f7b951c132951"},
    {"haval", hash_slot_haval, Family::haval3, nullptr, 0, 256, "abcdefghijklmnopqrstuvwxyz",
     "72fad4bde1da8c8332fb60561a780e7f504f21547b98686824fc33fc796afa76"},
    {"whirlpool", hash_slot_whirlpool, Family::whirlpool, nullptr, 0, 0, "abc",
     "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
     "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5"},
    {"ripemd128", ripemd_one<128>, Family::ripemd, nullptr, 0, 128, "abc", "c14a12199c66e4ba84636b0f69144c77"},
    {"ripemd160", ripemd_one<160>, Family::ripemd, nullptr, 0, 160, "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
    {"ripemd256", ripemd_one<256>, Family::ripemd, nullptr, 0, 256, "abc",
     "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
    {"ripemd320", hash_slot_ripemd320, Family::ripemd, nullptr, 0, 320, "abc",
     "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
};

const std::pair<const char*, size_t> kSizes[] = {{"256", 256}, {"480", 480}, {"1MiB", 1 << 20}};

void ours(benchmark::State& state, OurFn fn, size_t size) {
  const uint8_t* msg = hash_message().data();
  uint8_t out[64];
  for (auto _ : state) {
    fn(msg, uint32_t(size), out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// One peer of a row: a whole-hash function, or a library of the wrappers.
struct Peer {
  std::string lib;
  peer::HashFn fn;
  peer::hwr::Lib hwr;
};

std::vector<Peer> peers_of(const Row& r) {
  std::vector<Peer> out;
  if (r.family == Family::named) {
    for (size_t i = 0; i < r.named_count; ++i) out.push_back({r.named[i].library, r.named[i].fn, {}});
    return out;
  }
  const std::vector<peer::hwr::Lib> libs = r.family == Family::haval3      ? peer::hwr::haval3_libs()
                                           : r.family == Family::whirlpool ? peer::hwr::whirlpool_libs()
                                                                           : peer::hwr::ripemd_libs(r.bits);
  for (peer::hwr::Lib lib : libs) out.push_back({peer::hwr::lib_name(lib), nullptr, lib});
  return out;
}

bool hash(const Row& r, const Peer& p, const uint8_t* d, size_t n, uint8_t* out) {
  switch (r.family) {
    case Family::named: p.fn(d, n, out); return true;
    case Family::haval3: return peer::hwr::haval3(p.hwr, r.bits, d, n, out);
    case Family::whirlpool: return peer::hwr::whirlpool(p.hwr, d, n, out);
    case Family::ripemd: return peer::hwr::ripemd(p.hwr, r.bits, d, n, out);
  }
  return false;
}

std::string hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {digits[p[i] >> 4], digits[p[i] & 15]};
  return s;
}

void theirs(benchmark::State& state, const Row* r, const Peer& p, size_t size) {
  uint8_t out[64];
  if (!hash(*r, p, reinterpret_cast<const uint8_t*>(r->check_msg), std::strlen(r->check_msg), out) ||
      hex(out, std::strlen(r->check_hex) / 2) != r->check_hex) {
    state.SkipWithError("peer disagrees with the published vector");
    return;
  }
  const uint8_t* msg = hash_message().data();
  if (p.fn != nullptr) {
    for (auto _ : state) {
      p.fn(msg, size, out);
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
  } else {
    for (auto _ : state) {
      hash(*r, p, msg, size, out);
      benchmark::DoNotOptimize(out);
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

const bool kRegistered = [] {
  for (const Row& r : kRows) {
    const std::vector<Peer> peers = peers_of(r);
    for (const auto& [op, size] : kSizes) {
      const std::string prefix = std::string(r.name) + "/" + op + "/";
      benchmark::RegisterBenchmark((prefix + "ours").c_str(), ours, r.ours, size);
      for (const Peer& p : peers) benchmark::RegisterBenchmark((prefix + p.lib).c_str(), theirs, &r, p, size);
    }
  }
  return true;
}();

}  // namespace
