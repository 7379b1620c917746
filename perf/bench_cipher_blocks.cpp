// SPDX-License-Identifier: BSD-2-Clause
// The block ciphers many blocks per call, ours and the peer libraries', as
// one table: a row a cipher, "<cipher>_blocks/enc|dec/<impl>". Every call
// runs over kPerfBlocks blocks in place, each call fed the previous result.
// "ours" is the public many-blocks form, "path-<name>" each path of a
// many-blocks family that this processor runs, a peer its library's own
// many-blocks call (peer::BlockCipher's encrypt_blocks, where
// own_blocks_call), once it has encrypted a buffer of a published vector's
// plaintext blocks to its ciphertext blocks and back (perf/peer_vectors.h).
// Anubis has no peer with the original S-box. The counter "per_block" makes
// main.cpp show the cost per block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cascade_key.h"
#include "cipher/cipher_blocks.h"
#include "common/cpu.h"
#include "core/tarnix.h"
#include "peer_block_ciphers.h"
#include "peer_vectors.h"

namespace {

constexpr size_t kPerfBlocks = 1024;  // 16 KiB per call, in the first-level cache

void set_counters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(16 * kPerfBlocks));
  state.counters["per_block"] = kPerfBlocks;
}

struct Cipher {
  const char* name;
  TARNIX_KEY_FN key;
  CIPHER_BLOCKS_FN enc, dec;
  const sorvex::PathFamily* family;
  const sorvex::BlocksPath* paths;
  peer::Cipher peer;
};

const Cipher kCiphers[] = {
    {"anubis", cipher_slot_anubis_key_setup, cipher_slot_anubis_encrypt_blocks, cipher_slot_anubis_decrypt_blocks,
     &sorvex::kAnubisBlocksFamily, sorvex::kAnubisBlocksPaths, peer::Cipher::anubis_tweaked},
    {"seed", cipher_slot_seed_key_setup, cipher_slot_seed_encrypt_blocks, cipher_slot_seed_decrypt_blocks,
     &sorvex::kSeedBlocksFamily, sorvex::kSeedBlocksPaths, peer::Cipher::seed},
    {"rc6", cipher_slot_rc6_key_setup, cipher_slot_rc6_encrypt_blocks, cipher_slot_rc6_decrypt_blocks,
     &sorvex::kRc6BlocksFamily, sorvex::kRc6BlocksPaths, peer::Cipher::rc6},
    {"camellia", cipher_slot_camellia_key_setup, cipher_slot_camellia_encrypt_blocks,
     cipher_slot_camellia_decrypt_blocks, &sorvex::kCamelliaBlocksFamily,
     sorvex::kCamelliaBlocksPaths, peer::Cipher::camellia},
    {"cast256", cipher_slot_cast256_key_setup, cipher_slot_cast256_encrypt_blocks,
     cipher_slot_cast256_decrypt_blocks, &sorvex::kCast256BlocksFamily, sorvex::kCast256BlocksPaths, peer::Cipher::cast256},
    {"serpent", cipher_slot_serpent_key_setup, cipher_slot_serpent_encrypt_blocks,
     cipher_slot_serpent_decrypt_blocks, &sorvex::kSerpentBlocksFamily, sorvex::kSerpentBlocksPaths, peer::Cipher::serpent},
    {"aes", cipher_slot_aes_key_setup, cipher_slot_aes_encrypt_blocks, cipher_slot_aes_decrypt_blocks,
     &sorvex::kAesBlocksFamily, sorvex::kAesBlocksPaths, peer::Cipher::aes},
    {"twofish", cipher_slot_twofish_key_setup, cipher_slot_twofish_encrypt_blocks,
     cipher_slot_twofish_decrypt_blocks, &sorvex::kTwofishBlocksFamily, sorvex::kTwofishBlocksPaths, peer::Cipher::twofish},
};

void run_ours(benchmark::State& state, TARNIX_KEY_FN key, CIPHER_BLOCKS_FN fn) {
  alignas(16) uint8_t cell[TARNIX_KEY_CTX_BYTES] = {};
  key(perf::kCascadeKey, cell);
  std::vector<uint8_t> data(16 * kPerfBlocks, 0);
  for (auto _ : state) {
    fn(cell, data.data(), data.data(), kPerfBlocks);
    benchmark::DoNotOptimize(data.data());
  }
  set_counters(state);
}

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

void run_peer(benchmark::State& state, peer::Cipher cipher, const std::string& lib, bool decrypt) {
  std::unique_ptr<peer::BlockCipher> p = peer::make_block_cipher(lib, cipher);
  const perf::Vector* v = perf::cipher_vector(cipher);
  if (!p || v == nullptr || !passes_vector(*p, *v) || !p->set_key(perf::kCascadeKey, 16)) {
    state.SkipWithError("peer does not reproduce the published vector");
    return;
  }
  std::vector<uint8_t> data(16 * kPerfBlocks, 0);
  for (auto _ : state) {
    if (decrypt) {
      p->decrypt_blocks(data.data(), kPerfBlocks);
    } else {
      p->encrypt_blocks(data.data(), kPerfBlocks);
    }
    benchmark::DoNotOptimize(data.data());
  }
  set_counters(state);
}

const bool kRegistered = [] {
  for (const Cipher& c : kCiphers) {
    const std::string row = std::string(c.name) + "_blocks";
    for (int d = 0; d < 2; ++d) {
      const std::string op = d ? "/dec/" : "/enc/";
      const CIPHER_BLOCKS_FN fn = d ? c.dec : c.enc;
      const TARNIX_KEY_FN key = c.key;
      benchmark::RegisterBenchmark((row + op + "ours").c_str(),
                                   [key, fn](benchmark::State& s) { run_ours(s, key, fn); });
      for (int i = 0; c.family != nullptr && i < c.family->count; ++i) {
        if (!sorvex::cpu_has(c.family->paths[i].needs)) continue;
        const CIPHER_BLOCKS_FN p = d ? c.paths[i].decrypt : c.paths[i].encrypt;
        benchmark::RegisterBenchmark((row + op + "path-" + c.family->paths[i].name).c_str(),
                                     [key, p](benchmark::State& s) { run_ours(s, key, p); });
      }
      for (const std::string& lib : peer::block_cipher_libs(c.peer)) {
        const std::unique_ptr<peer::BlockCipher> probe = peer::make_block_cipher(lib, c.peer);
        if (probe && probe->own_blocks_call())
          benchmark::RegisterBenchmark((row + op + lib).c_str(), run_peer, c.peer, lib, d == 1);
      }
    }
  }
  return true;
}();

}  // namespace
