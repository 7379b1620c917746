// SPDX-License-Identifier: BSD-2-Clause
// The block ciphers many blocks per call: "<cipher>_blocks/enc|dec/ours" runs
// the public many-blocks form over kPerfBlocks blocks per call (each call fed
// the previous result, in place), "path-<name>" each path of a many-blocks
// family that this processor runs. The counter "per_block" makes main.cpp
// show the cost per block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "cipher/cipher_blocks.h"
#include "cipher_blocks_bench.h"
#include "common/cpu.h"
#include "core/tarnix.h"

namespace {

struct Cipher {
  const char* name;
  TARNIX_KEY_FN key;
  CIPHER_BLOCKS_FN enc, dec;
  const sorvex::PathFamily* family;
  const sorvex::BlocksPath* paths;
};

const Cipher kCiphers[] = {
    {"anubis", cipher_slot_anubis_key_setup, cipher_slot_anubis_encrypt_blocks, cipher_slot_anubis_decrypt_blocks,
     &sorvex::kAnubisBlocksFamily, sorvex::kAnubisBlocksPaths},
    {"seed", cipher_slot_seed_key_setup, cipher_slot_seed_encrypt_blocks, cipher_slot_seed_decrypt_blocks,
     &sorvex::kSeedBlocksFamily, sorvex::kSeedBlocksPaths},
    {"rc6", cipher_slot_rc6_key_setup, cipher_slot_rc6_encrypt_blocks, cipher_slot_rc6_decrypt_blocks,
     &sorvex::kRc6BlocksFamily, sorvex::kRc6BlocksPaths},
    {"camellia", cipher_slot_camellia_key_setup, cipher_slot_camellia_encrypt_blocks,
     cipher_slot_camellia_decrypt_blocks, &sorvex::kCamelliaBlocksFamily,
     sorvex::kCamelliaBlocksPaths},
    {"cast256", cipher_slot_cast256_key_setup, cipher_slot_cast256_encrypt_blocks,
     cipher_slot_cast256_decrypt_blocks, &sorvex::kCast256BlocksFamily, sorvex::kCast256BlocksPaths},
    {"serpent", cipher_slot_serpent_key_setup, cipher_slot_serpent_encrypt_blocks,
     cipher_slot_serpent_decrypt_blocks, &sorvex::kSerpentBlocksFamily, sorvex::kSerpentBlocksPaths},
    {"aes", cipher_slot_aes_key_setup, cipher_slot_aes_encrypt_blocks, cipher_slot_aes_decrypt_blocks,
     &sorvex::kAesBlocksFamily, sorvex::kAesBlocksPaths},
    {"twofish", cipher_slot_twofish_key_setup, cipher_slot_twofish_encrypt_blocks,
     cipher_slot_twofish_decrypt_blocks, &sorvex::kTwofishBlocksFamily, sorvex::kTwofishBlocksPaths},
};

void run_ours(benchmark::State& state, TARNIX_KEY_FN key, CIPHER_BLOCKS_FN fn) {
  alignas(16) uint8_t cell[TARNIX_KEY_CTX_BYTES] = {};
  key(perfblocks::kKey, cell);
  std::vector<uint8_t> data(16 * perfblocks::kPerfBlocks, 0);
  for (auto _ : state) {
    fn(cell, data.data(), data.data(), perfblocks::kPerfBlocks);
    benchmark::DoNotOptimize(data.data());
  }
  perfblocks::set_counters(state);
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
      if (c.family == nullptr) continue;
      for (int i = 0; i < c.family->count; ++i) {
        if (!sorvex::cpu_has(c.family->paths[i].needs)) continue;
        const CIPHER_BLOCKS_FN p = d ? c.paths[i].decrypt : c.paths[i].encrypt;
        benchmark::RegisterBenchmark((row + op + "path-" + c.family->paths[i].name).c_str(),
                                     [key, p](benchmark::State& s) { run_ours(s, key, p); });
      }
    }
  }
  return true;
}();

}  // namespace
