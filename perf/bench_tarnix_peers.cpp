// SPDX-License-Identifier: BSD-2-Clause
// The Sorvex key schedule on the fastest peers' primitives, beside ours.
//
// "<primitive>/slot/<impl>" rows time one slot the way the key schedule uses
// it, ours and every peer's: for a cipher a key setup of a 1204-byte cell
// followed by one block (encryption and decryption in turn, each fed the
// previous result); for a hash one call on 192 to 511 bytes. They pick the
// libraries of peer::fastest_slot_table(). Every slot first has to reproduce a
// published vector in our byte order (FIPS 197 C.1, Twofish ECB_TBL, NESSIE
// Serpent set 1 vector 0, RFC 3713, RFC 4269 B.4, the RC6 submission, RFC 2612
// with little-endian words, the hash authors' vectors; libtomcrypt's own test
// for its tweaked Anubis, our self-test for ours) and to leave its input block as our slot does.
//
// "tarnix/keysetup<c>/ours" runs the whole key schedule on our primitives,
// "tarnix/keysetup<c>/peers" on that table (the tweaked Anubis as the Anubis
// cost stand-in), "peers-ours-anubis" the same with our Anubis in its slot;
// all three take the same sequence of keys.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "cascade_key.h"
#include "cipher/anubis.h"
#include "core/tarnix.h"
#include "core/tarnix_internal.h"
#include "peer_block_slots.h"
#include "peer_slots.h"
#include "peer_tarnix_slots.h"

static_assert(std::is_same_v<peer::SlotHashFn, TARNIX_HASH_FN> && std::is_same_v<peer::SlotKeyFn, TARNIX_KEY_FN> &&
                  std::is_same_v<peer::SlotBlockFn, TARNIX_BLOCK_FN>,
              "peer slot types must be the key schedule's slot types");

namespace {

constexpr const uint8_t* kKey = perf::kCascadeKey;

std::vector<uint8_t> unhex(const char* s) {
  std::vector<uint8_t> v;
  for (size_t i = 0; s[i] && s[i + 1]; i += 2) v.push_back(static_cast<uint8_t>(std::stoi(std::string(s + i, 2), nullptr, 16)));
  return v;
}

struct HashVector {
  const char* message;
  const char* digest;
};

const HashVector kHashVectors[5] = {
    {"abc",
     "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
     "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5"},
    {"abcdefghijklmnopqrstuvwxyz", "72fad4bde1da8c8332fb60561a780e7f504f21547b98686824fc33fc796afa76"},
    {"abc", "f258c1e88414ab2a527ab541ffc5b8bf935f7b951c132951"},
    {"abc", "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
};

struct CipherVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// Cipher slots 1..7 in our slot byte order (slot 0 is checked separately).
const CipherVector kCipherVectors[8] = {
    {nullptr, nullptr, nullptr},
    {"28dbc3bc49ffd87dcfa509b11d422be7", "b41e6be2eba84a148e2eed84593c5ec7", "9b9b7bfcd1813cb95d0b3618f40f5122"},
    {"0123456789abcdef0112233445566778", "02132435465768798a9bacbdcedfe0f1", "524e192f4715c6231f51f6367ea43f18"},
    {"0123456789abcdeffedcba9876543210", "0123456789abcdeffedcba9876543210", "67673138549669730857065648eabe43"},
    // RFC 2612 128-bit key 2342bb9e fa38542c 0af75647 f29f615d, zero block,
    // ciphertext c842a089 72b43d20 836c91d1 b7530f6b, each word reversed.
    {"9ebb42232c5438fa4756f70a5d619ff2", "00000000000000000000000000000000", "89a042c8203db472d1916c836b0f53b7"},
    {"80000000000000000000000000000000", "00000000000000000000000000000000", "264e5481eff42a4606abda06c0bfda3d"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"00000000000000000000000000000000", "00000000000000000000000000000000", "9f589f5cf6122c32b6bfec2f2ae8c35a"},
};

bool hash_slot_ok(int slot, TARNIX_HASH_FN fn) {
  const HashVector& v = kHashVectors[slot];
  const std::vector<uint8_t> expect = unhex(v.digest);
  uint8_t out[64];
  const int32_t n = fn(reinterpret_cast<const uint8_t*>(v.message), static_cast<uint32_t>(std::strlen(v.message)), out);
  return n == static_cast<int32_t>(expect.size()) && std::memcmp(out, expect.data(), expect.size()) == 0;
}

// The published vector both ways, and the input block left as our slot leaves it.
bool cipher_slot_ok(int slot, TARNIX_KEY_FN key_fn, TARNIX_BLOCK_FN enc, TARNIX_BLOCK_FN dec) {
  const sorvex::TarnixSlots& ours = sorvex::tarnix_default_slots();
  uint32_t cell[TARNIX_KEY_CTX_BYTES / 4], our_cell[TARNIX_KEY_CTX_BYTES / 4];
  uint8_t in[16], out[16], our_in[16], our_out[16];
  if (slot == 0) {
    if (!(key_fn == ours.key[0] ? anubis_self_test() : peer::anubis_stand_in_self_test())) return false;
    for (int i = 0; i < 16; ++i) in[i] = static_cast<uint8_t>(i);
    std::memcpy(our_in, in, 16);
    key_fn(kKey, cell);
    ours.key[0](kKey, our_cell);
    enc(cell, in, out);
    ours.encrypt[0](our_cell, our_in, our_out);
    return std::memcmp(in, our_in, 16) == 0 && std::memcmp(out, in, 16) != 0;
  }
  const CipherVector& v = kCipherVectors[slot];
  const std::vector<uint8_t> key = unhex(v.key), plain = unhex(v.plain), cipher = unhex(v.cipher);
  key_fn(key.data(), cell);
  ours.key[slot](key.data(), our_cell);
  std::memcpy(in, plain.data(), 16);
  std::memcpy(our_in, plain.data(), 16);
  enc(cell, in, out);
  ours.encrypt[slot](our_cell, our_in, our_out);
  if (std::memcmp(out, cipher.data(), 16) != 0 || std::memcmp(in, our_in, 16) != 0) return false;
  std::memcpy(in, cipher.data(), 16);
  std::memcpy(our_in, cipher.data(), 16);
  dec(cell, in, out);
  ours.decrypt[slot](our_cell, our_in, our_out);
  return std::memcmp(out, plain.data(), 16) == 0 && std::memcmp(in, our_in, 16) == 0;
}

struct CipherCase {
  int slot;
  TARNIX_KEY_FN key;
  TARNIX_BLOCK_FN encrypt, decrypt;
};

void run_cipher_slot(benchmark::State& state, CipherCase c) {
  if (!cipher_slot_ok(c.slot, c.key, c.encrypt, c.decrypt)) {
    state.SkipWithError("slot fails its published vector or in-place behaviour");
    return;
  }
  uint32_t cell[TARNIX_KEY_CTX_BYTES / 4];  // 4-byte aligned, as the arena's cells
  uint8_t key[16], block[16] = {0}, out[16];
  std::memcpy(key, kKey, 16);
  uint32_t n = 0;
  for (auto _ : state) {
    key[0] = static_cast<uint8_t>(n);
    c.key(key, cell);
    (n & 1 ? c.decrypt : c.encrypt)(cell, block, out);
    std::memcpy(block, out, 16);
    ++n;
  }
  benchmark::DoNotOptimize(block);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

struct HashCase {
  int slot;
  TARNIX_HASH_FN fn;
};

void run_hash_slot(benchmark::State& state, HashCase c) {
  if (!hash_slot_ok(c.slot, c.fn)) {
    state.SkipWithError("slot fails its published vector");
    return;
  }
  uint8_t data[512], out[64] = {0};
  for (int i = 0; i < 512; ++i) data[i] = static_cast<uint8_t>(i * 7);
  uint32_t n = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const uint32_t len = 192 + (n * 97) % 320;  // the schedule's 192..511 bytes
    c.fn(data, len, out);
    data[n & 511] ^= out[0];
    bytes += len;
    ++n;
  }
  benchmark::DoNotOptimize(out);
  state.SetBytesProcessed(bytes);
}

void key_setup(benchmark::State& state, const sorvex::TarnixSlots& slots) {
  const uint32_t complexity = static_cast<uint32_t>(state.range(0));
  uint8_t key[16];
  std::memcpy(key, kKey, 16);
  {
    // Constructs this thread's peer key objects (if any) before the timing.
    TARNIX_CTX warm{};
    if (sorvex::tarnix_key_setup_with_slots(key, &warm, perf::kCascadeKeyBits, 256, slots) != 0) {
      state.SkipWithError("key setup failed");
      return;
    }
    TARNIX_release_key(&warm);
  }
  uint32_t n = 0;
  for (auto _ : state) {
    key[0] = static_cast<uint8_t>(n++);
    TARNIX_CTX ctx{};
    if (sorvex::tarnix_key_setup_with_slots(key, &ctx, perf::kCascadeKeyBits, complexity, slots) != 0) {
      state.SkipWithError("key setup failed");
      break;
    }
    TARNIX_release_key(&ctx);
  }
}

bool table_complete(const peer::SlotTable& t) {
  for (int i = 0; i < 5; ++i) if (!t.hash[i] || !hash_slot_ok(i, t.hash[i])) return false;
  for (int i = 0; i < 8; ++i) {
    if (!t.key[i] || !t.encrypt[i] || !t.decrypt[i]) return false;
    if (!cipher_slot_ok(i, t.key[i], t.encrypt[i], t.decrypt[i])) return false;
  }
  return true;
}

void keysetup_on_peers(benchmark::State& state, bool our_anubis) {
  const peer::SlotTable t = peer::fastest_slot_table();
  if (!table_complete(t)) {
    state.SkipWithError("a peer slot fails its published vector");
    return;
  }
  key_setup(state, peer_tarnix_slots(t, our_anubis));
}

void BM_keysetup_ours(benchmark::State& state) { key_setup(state, sorvex::tarnix_default_slots()); }
void BM_keysetup_peers(benchmark::State& state) { keysetup_on_peers(state, false); }
void BM_keysetup_peers_ours_anubis(benchmark::State& state) { keysetup_on_peers(state, true); }

BENCHMARK(BM_keysetup_ours)->Name("tarnix/keysetup256/ours")->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_keysetup_ours)->Name("tarnix/keysetup65535/ours")->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_keysetup_peers)->Name("tarnix/keysetup256/peers")->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_keysetup_peers)->Name("tarnix/keysetup65535/peers")->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_keysetup_peers_ours_anubis)
    ->Name("tarnix/keysetup256/peers-ours-anubis")
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_keysetup_peers_ours_anubis)
    ->Name("tarnix/keysetup65535/peers-ours-anubis")
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond);

const bool registered = [] {
  const sorvex::TarnixSlots& ours = sorvex::tarnix_default_slots();
  for (int i = 0; i < 5; ++i) {
    const std::string prefix = std::string(peer::hash_slot_name(i)) + "/slot/";
    benchmark::RegisterBenchmark((prefix + "ours").c_str(), run_hash_slot, HashCase{i, ours.hash[i]});
    for (const peer::HashSlotPeer& p : peer::hash_slot_peers(i))
      benchmark::RegisterBenchmark((prefix + p.lib).c_str(), run_hash_slot, HashCase{i, p.fn});
  }
  for (int i = 0; i < 8; ++i) {
    const std::string prefix = std::string(peer::cipher_slot_name(i)) + "/slot/";
    benchmark::RegisterBenchmark((prefix + "ours").c_str(), run_cipher_slot,
                                 CipherCase{i, ours.key[i], ours.encrypt[i], ours.decrypt[i]});
    for (const peer::CipherSlotPeer& p : peer::cipher_slot_peers(i))
      benchmark::RegisterBenchmark((prefix + p.lib).c_str(), run_cipher_slot,
                                   CipherCase{i, p.key, p.encrypt, p.decrypt});
  }
  return true;
}();

}  // namespace

namespace perf {

// Keyed again at every call: the key-setup rows re-key the peers' objects.
std::vector<PeerBlockSlot> peer_block_slots(int initial) {
  static uint32_t cells[8][8][TARNIX_KEY_CTX_BYTES / 4];
  std::vector<PeerBlockSlot> out;
  const std::vector<peer::CipherSlotPeer> peers = peer::cipher_slot_peers(initial);
  for (size_t i = 0; i < peers.size() && i < 8; ++i) {
    const peer::CipherSlotPeer& p = peers[i];
    if (!cipher_slot_ok(initial, p.key, p.encrypt, p.decrypt)) continue;
    p.key(kKey, cells[initial][i]);
    out.push_back({p.lib, p.encrypt, p.decrypt, cells[initial][i]});
  }
  return out;
}

}  // namespace perf
