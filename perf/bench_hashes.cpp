// SPDX-License-Identifier: BSD-2-Clause
// The hash functions, ours and the peer libraries', as one table: a row a
// function, each timed as one whole hash per call of 256 and 480 bytes (the
// sizes the key schedule hashes) and of 1 MiB, "<hash>/256|480|1MiB/<impl>".
// SHA-256, Tiger, HAVAL, Whirlpool and RIPEMD-320 of ours run through their
// slot adapters, as the key schedule calls them. Each peer first has to
// reproduce the row's published digest (perf/peer_vectors.h), or its
// benchmark is skipped with an error.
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
#include "peer_hashes.h"
#include "peer_vectors.h"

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

struct Row {
  const char* name;
  OurFn ours;
  peer::Hash hash;  // the peers' function and its published vector
};

const Row kRows[] = {
    {"sha1", whole<SHA1_CTX, sha1_init, sha1_update, sha1_final>, peer::Hash::sha1},
    {"sha256", hash_slot_sha256, peer::Hash::sha256},
    {"md5", whole<MD5_CTX, md5_init, md5_update, md5_final>, peer::Hash::md5},
    {"tiger", hash_slot_tiger, peer::Hash::tiger},
    {"haval", hash_slot_haval, peer::Hash::haval256},
    {"whirlpool", hash_slot_whirlpool, peer::Hash::whirlpool},
    {"ripemd128", ripemd_one<128>, peer::Hash::ripemd128},
    {"ripemd160", ripemd_one<160>, peer::Hash::ripemd160},
    {"ripemd256", ripemd_one<256>, peer::Hash::ripemd256},
    {"ripemd320", hash_slot_ripemd320, peer::Hash::ripemd320},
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

void theirs(benchmark::State& state, peer::Hash hash, peer::HashFn fn, size_t size) {
  const perf::HashVector* v = perf::hash_vector(hash);
  uint8_t out[64];
  if (v != nullptr) fn(perf::message_bytes(*v), perf::message_length(*v), out);
  if (v == nullptr || !perf::is_digest(*v, out, peer::digest_bytes(hash))) {
    state.SkipWithError("peer disagrees with the published vector");
    return;
  }
  const uint8_t* msg = hash_message().data();
  for (auto _ : state) {
    fn(msg, size, out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

const bool kRegistered = [] {
  for (const Row& r : kRows) {
    const std::vector<peer::NamedHash> peers = peer::hash_peers(r.hash);
    for (const auto& [op, size] : kSizes) {
      const std::string prefix = std::string(r.name) + "/" + op + "/";
      benchmark::RegisterBenchmark((prefix + "ours").c_str(), ours, r.ours, size);
      for (const peer::NamedHash& p : peers)
        benchmark::RegisterBenchmark((prefix + p.library).c_str(), theirs, r.hash, p.fn, size);
    }
  }
  return true;
}();

}  // namespace
