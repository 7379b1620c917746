// SPDX-License-Identifier: BSD-2-Clause
// The peer libraries' own many-blocks calls (peer::BlockCipher's
// encrypt_blocks, where own_blocks_call), timed like ours: kPerfBlocks blocks
// per call in place, each call fed the previous result. Each peer first
// encrypts a buffer of a published vector's plaintext blocks to its
// ciphertext blocks and back (perf/peer_vectors.h). Anubis has no peer with
// the original S-box.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cipher_blocks_bench.h"
#include "peer_block_ciphers.h"
#include "peer_vectors.h"

namespace {

struct Row {
  const char* name;
  peer::Cipher cipher;
  const perf::Vector* vector;
};

const Row kRows[] = {
    {"aes", peer::Cipher::aes, &perf::kAesVector},
    {"twofish", peer::Cipher::twofish, &perf::kTwofishVector},
    {"serpent", peer::Cipher::serpent, &perf::kSerpentVector},
    {"camellia", peer::Cipher::camellia, &perf::kCamelliaVector},
    {"rc6", peer::Cipher::rc6, &perf::kRc6Vector},
    {"seed", peer::Cipher::seed, &perf::kSeedVector},
    {"cast256", peer::Cipher::cast256, &perf::kCast256Vector},
};

bool passes_vector(peer::BlockCipher& p, const perf::Vector& v) {
  constexpr size_t n = 37;
  std::vector<uint8_t> b(16 * n);
  for (size_t i = 0; i < n; ++i) std::memcpy(b.data() + 16 * i, v.plain, 16);
  if (!p.set_key(v.key, 16)) return false;
  p.encrypt_blocks(b.data(), n);
  bool ok = true;
  for (size_t i = 0; i < n; ++i) ok = ok && std::memcmp(b.data() + 16 * i, v.cipher, 16) == 0;
  p.decrypt_blocks(b.data(), n);
  for (size_t i = 0; i < n; ++i) ok = ok && std::memcmp(b.data() + 16 * i, v.plain, 16) == 0;
  return ok;
}

void run_peer(benchmark::State& state, const Row& r, const std::string& lib, bool decrypt) {
  std::unique_ptr<peer::BlockCipher> p = peer::make_block_cipher(lib, r.cipher);
  if (!p || !passes_vector(*p, *r.vector) || !p->set_key(perfblocks::kKey, 16)) {
    state.SkipWithError("peer does not reproduce the published vector");
    return;
  }
  std::vector<uint8_t> data(16 * perfblocks::kPerfBlocks, 0);
  for (auto _ : state) {
    if (decrypt) {
      p->decrypt_blocks(data.data(), perfblocks::kPerfBlocks);
    } else {
      p->encrypt_blocks(data.data(), perfblocks::kPerfBlocks);
    }
    benchmark::DoNotOptimize(data.data());
  }
  perfblocks::set_counters(state);
}

const bool kRegistered = [] {
  for (const Row& r : kRows) {
    const std::string row = std::string(r.name) + "_blocks";
    for (const std::string& lib : peer::block_cipher_libs(r.cipher)) {
      const std::unique_ptr<peer::BlockCipher> probe = peer::make_block_cipher(lib, r.cipher);
      if (!probe || !probe->own_blocks_call()) continue;
      benchmark::RegisterBenchmark((row + "/enc/" + lib).c_str(), run_peer, r, lib, false);
      benchmark::RegisterBenchmark((row + "/dec/" + lib).c_str(), run_peer, r, lib, true);
    }
  }
  return true;
}();

}  // namespace
