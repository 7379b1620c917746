// SPDX-License-Identifier: BSD-2-Clause
// The Sorvex cipher as one table of rows, ours and the peers' side by side.
//
// "tarnix/<form>[-dec]/ours" times one block of each form (fixed, var, cbc;
// cbc also under the file commands' complexity, "tarnix/cbc[-dec]-file/ours"),
// "tarnix/<form>[-dec]-side/ours" the form beside its stages' slot calls, ours
// and the fastest peers' (see side_by_side).
//
// "<primitive>/slot/<impl>" rows time one slot the way the key schedule uses
// it, ours and every peer's: for a cipher a key setup of a 1204-byte cell
// followed by one block (encryption and decryption in turn, each fed the
// previous result); for a hash one call on 192 to 511 bytes. They pick the
// libraries of peer::fastest_slot_table(). Every slot first has to reproduce a
// published vector in our byte order (perf/peer_vectors.h, CAST-256 with
// little-endian words; libtomcrypt's own test for its tweaked Anubis, our
// self-test for ours) and to leave its input block as our slot does.
//
// "tarnix/keysetup<c>/ours" runs the whole key schedule on our primitives,
// "tarnix/keysetup<c>/peers" on that table (the tweaked Anubis as the Anubis
// cost stand-in), "peers-ours-anubis" the same with our Anubis in its slot;
// all three take the same sequence of keys.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cascade_key.h"
#include "cipher/anubis.h"
#include "core/tarnix.h"
#include "core/tarnix_internal.h"
#include "peer_slots.h"
#include "peer_tarnix_slots.h"
#include "peer_vectors.h"

static_assert(std::is_same_v<peer::SlotHashFn, TARNIX_HASH_FN> && std::is_same_v<peer::SlotKeyFn, TARNIX_KEY_FN> &&
                  std::is_same_v<peer::SlotBlockFn, TARNIX_BLOCK_FN>,
              "peer slot types must be the key schedule's slot types");

namespace {

constexpr const uint8_t* kKey = perf::kCascadeKey;

// ---- checks of the slots

bool hash_slot_ok(int slot, TARNIX_HASH_FN fn) {
  const perf::HashVector* v = perf::hash_vector(peer::hash_slot_function(slot));
  if (v == nullptr) return false;
  uint8_t out[64];
  const int32_t n = fn(perf::message_bytes(*v), static_cast<uint32_t>(perf::message_length(*v)), out);
  return n > 0 && n <= 64 && perf::is_digest(*v, out, static_cast<size_t>(n));
}

// Slot 0: the library's or our own known-answer test, and the input block
// left as our slot leaves it.
bool anubis_slot_ok(TARNIX_KEY_FN key_fn, TARNIX_BLOCK_FN enc) {
  const sorvex::TarnixSlots& ours = sorvex::tarnix_default_slots();
  if (!(key_fn == ours.key[0] ? anubis_self_test() : peer::anubis_stand_in_self_test())) return false;
  uint32_t cell[TARNIX_KEY_CTX_BYTES / 4], our_cell[TARNIX_KEY_CTX_BYTES / 4];
  uint8_t in[16], out[16], our_in[16], our_out[16];
  for (int i = 0; i < 16; ++i) in[i] = static_cast<uint8_t>(i);
  std::memcpy(our_in, in, 16);
  key_fn(kKey, cell);
  ours.key[0](kKey, our_cell);
  enc(cell, in, out);
  ours.encrypt[0](our_cell, our_in, our_out);
  return std::memcmp(in, our_in, 16) == 0 && std::memcmp(out, in, 16) != 0;
}

// A published vector in our slot's byte order: the libraries' one, with
// CAST-256's 32-bit words reversed.
perf::Vector slot_vector(int slot) {
  perf::Vector v = *perf::cipher_vector(peer::cipher_slot_cipher(slot));
  if (peer::cipher_slot_cipher(slot) == peer::Cipher::cast256) {
    for (uint8_t* b : {v.key, v.plain, v.cipher}) {
      for (int i = 0; i < 16; i += 4) {
        std::swap(b[i], b[i + 3]);
        std::swap(b[i + 1], b[i + 2]);
      }
    }
  }
  return v;
}

// The published vector both ways, and the input block left as our slot leaves it.
bool cipher_slot_ok(int slot, TARNIX_KEY_FN key_fn, TARNIX_BLOCK_FN enc, TARNIX_BLOCK_FN dec) {
  if (slot == 0) return anubis_slot_ok(key_fn, enc);
  const sorvex::TarnixSlots& ours = sorvex::tarnix_default_slots();
  uint32_t cell[TARNIX_KEY_CTX_BYTES / 4], our_cell[TARNIX_KEY_CTX_BYTES / 4];
  uint8_t in[16], out[16], our_in[16], our_out[16];
  const perf::Vector v = slot_vector(slot);
  key_fn(v.key, cell);
  ours.key[slot](v.key, our_cell);
  std::memcpy(in, v.plain, 16);
  std::memcpy(our_in, v.plain, 16);
  enc(cell, in, out);
  ours.encrypt[slot](our_cell, our_in, our_out);
  if (std::memcmp(out, v.cipher, 16) != 0 || std::memcmp(in, our_in, 16) != 0) return false;
  std::memcpy(in, v.cipher, 16);
  std::memcpy(our_in, v.cipher, 16);
  dec(cell, in, out);
  ours.decrypt[slot](our_cell, our_in, our_out);
  return std::memcmp(out, v.plain, 16) == 0 && std::memcmp(in, our_in, 16) == 0;
}

// ---- the peers' block slots of one cipher, keyed and checked

struct PeerBlockSlot {
  const char* lib;
  TARNIX_BLOCK_FN encrypt, decrypt;
  const void* cell;  // keyed under perf::kCascadeKey
};

// Every peer slot of the cipher in initial slot `initial` that passes its
// published vector and leaves its input as our slot does; for Anubis
// libtomcrypt's tweaked cipher, as a cost stand-in. Keyed again at every
// call: the key-setup rows re-key the peers' objects.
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

// ---- one block of a form

// Initial cipher index of the cipher behind an encrypt slot, so the report can
// add up the stages a form runs.
int cipher_index(TARNIX_BLOCK_FN fn) {
  const sorvex::TarnixSlots& initial = sorvex::tarnix_default_slots();
  for (int i = 0; i < 8; ++i) if (initial.encrypt[i] == fn) return i;
  return -1;
}

template <void (*Op)(TARNIX_CTX*, uint8_t*, uint8_t*)>
void one_block(benchmark::State& state, bool chained, uint32_t complexity) {
  TARNIX_CTX ctx{};
  if (TARNIX_key_setup(perf::kCascadeKey, &ctx, perf::kCascadeKeyBits, complexity) != 0) {
    state.SkipWithError("key setup failed");
    return;
  }
  if (chained) TARNIX_CBC_start(&ctx, 0);
  // Each call is fed the previous result, so calls do not overlap; the two
  // buffers take turns, so that no copy stands between the calls.
  uint8_t buffers[2][16] = {};
  uint8_t *block = buffers[0], *out = buffers[1];
  for (auto _ : state) {
    Op(&ctx, block, out);
    std::swap(block, out);
  }
  benchmark::DoNotOptimize(buffers);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
  state.counters["master_cipher"] = cipher_index(ctx.master_encrypt_fn);
  // The variable cascade's stage list is fixed by the selector of the key.
  for (int k = 0; k < 8; ++k) {
    state.counters["stage" + std::to_string(k)] = cipher_index(ctx.encrypt_slot[(ctx.selector[k] >> 4) & 7]);
  }
  TARNIX_release_key(&ctx);
}

// "tarnix/<form>-side/ours": one block of a form and, right after it, each of
// its stages' slot calls on its own, the same number of times, in every
// iteration, so that the form and the sum of its stages are timed over the
// same stretch of time. Each side keeps its fastest run over the iterations
// ("whole_ns" for the form, and "stages_ns", the sum of every stage's fastest
// run, per block): on a shared machine a run that a neighbour slowed down
// says nothing about the code, and taking each stage's own best makes the sum
// the smallest the stages reached. The chained forms count all
// eight stages (each block runs every cipher once, in its own order) under
// the key's first variant, and the master cipher's encryption of the selector.
// "peers_ns" is the same sum over the fastest peer's slot of each stage, every
// peer timed in turn too (libtomcrypt's tweaked Anubis stands in for Anubis).
constexpr int kSideCalls = 500;

template <typename Call>
double chain_ns(Call call) {
  uint8_t buffers[2][16] = {};
  uint8_t *block = buffers[0], *out = buffers[1];
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kSideCalls; ++i) {
    call(block, out);
    std::swap(block, out);
  }
  benchmark::DoNotOptimize(buffers);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kSideCalls;
}

enum class Form { fixed, var, chained };

template <void (*Op)(TARNIX_CTX*, uint8_t*, uint8_t*)>
void side_by_side(benchmark::State& state, Form form, bool decrypt) {
  TARNIX_CTX ctx{};
  if (TARNIX_key_setup(perf::kCascadeKey, &ctx, perf::kCascadeKeyBits, perf::kBlockComplexity) != 0) {
    state.SkipWithError("key setup failed");
    return;
  }
  if (form == Form::chained) TARNIX_CBC_start(&ctx, 0);
  uint32_t slots[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  uint32_t variant = ctx.selector[0] & 15;
  if (form == Form::var) {
    for (int k = 0; k < 8; ++k) slots[k] = (ctx.selector[k] >> 4) & 7;
    variant = ctx.selector[ctx.selector[0] & 15] & 15;
  }
  // The cipher behind each stage (and the master cipher), by initial index,
  // and the peers of each.
  std::vector<int> ciphers;
  for (uint32_t slot : slots) ciphers.push_back(cipher_index(ctx.encrypt_slot[slot]));
  const int master = cipher_index(ctx.master_encrypt_fn);
  std::vector<PeerBlockSlot> peers[8];
  for (int i = 0; i < 8; ++i) peers[i] = peer_block_slots(i);
  const auto fastest_peer = [&](int cipher, bool dec) {
    double best = 0;
    for (const PeerBlockSlot& p : peers[cipher]) {
      const TARNIX_BLOCK_FN fn = dec ? p.decrypt : p.encrypt;
      const double ns = chain_ns([&](uint8_t* in, uint8_t* out) { fn(p.cell, in, out); });
      if (best == 0 || ns < best) best = ns;
    }
    return best;
  };
  // Fastest run so far of the form, of each stage (the chained forms' master
  // cipher as a ninth) and of each stage's fastest peer; 0 before the first.
  double whole_best = 0, stage_best[9] = {}, peer_best[9] = {};
  const auto keep_fastest = [](double& best, double ns) {
    if (best == 0 || ns < best) best = ns;
  };
  bool peers_complete = master >= 0;
  for (auto _ : state) {
    const double whole = chain_ns([&](uint8_t* in, uint8_t* out) { Op(&ctx, in, out); });
    keep_fastest(whole_best, whole);
    for (size_t k = 0; k < 8; ++k) {
      const uint32_t slot = slots[k];
      const TARNIX_BLOCK_FN fn = decrypt ? ctx.decrypt_slot[slot] : ctx.encrypt_slot[slot];
      const uint8_t* cell = ctx.key_arena + TARNIX_KEY_CTX_BYTES * (16 * slot + variant);
      keep_fastest(stage_best[k], chain_ns([&](uint8_t* in, uint8_t* out) { fn(cell, in, out); }));
      const double peer = ciphers[k] >= 0 ? fastest_peer(ciphers[k], decrypt) : 0;
      peers_complete = peers_complete && peer > 0;
      if (peer > 0) keep_fastest(peer_best[k], peer);
    }
    if (form == Form::chained) {
      keep_fastest(stage_best[8], chain_ns([&](uint8_t* in, uint8_t* out) {
                     ctx.master_encrypt_fn(ctx.master_key_ctx, in, out);
                   }));
      const double peer = master >= 0 ? fastest_peer(master, false) : 0;
      peers_complete = peers_complete && peer > 0;
      if (peer > 0) keep_fastest(peer_best[8], peer);
    }
    state.SetIterationTime(whole * 1e-9 * kSideCalls);
  }
  double stages_ns = 0, peers_ns = 0;
  for (int k = 0; k < 9; ++k) {
    stages_ns += stage_best[k];
    peers_ns += peer_best[k];
  }
  state.counters["whole_ns"] = whole_best;
  state.counters["stages_ns"] = stages_ns;
  if (peers_complete) state.counters["peers_ns"] = peers_ns;
  state.counters["blocks"] = kSideCalls;
  TARNIX_release_key(&ctx);
}

// ---- the table of the forms

using TarnixOp = void (*)(TARNIX_CTX*, uint8_t*, uint8_t*);
using OneBlockFn = void (*)(benchmark::State&, bool chained, uint32_t complexity);
using SideFn = void (*)(benchmark::State&, Form, bool decrypt);

// A form, its encryption and decryption ([0], [1]) compiled into each timing.
struct FormRow {
  const char* name;
  Form form;
  OneBlockFn one[2];
  SideFn side[2];
};

template <TarnixOp Enc, TarnixOp Dec>
constexpr FormRow form_row(const char* name, Form form) {
  return {name, form, {one_block<Enc>, one_block<Dec>}, {side_by_side<Enc>, side_by_side<Dec>}};
}

const FormRow kForms[] = {
    form_row<TARNIX_encrypt_cascade, TARNIX_decrypt_cascade>("fixed", Form::fixed),
    form_row<TARNIX_encrypt_max_var_cascade, TARNIX_decrypt_max_var_cascade>("var", Form::var),
    form_row<TARNIX_CBC_encrypt_cascade, TARNIX_CBC_decrypt_cascade>("cbc", Form::chained),
};

// ---- the slot rows, and the key schedule on ours and on the peers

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

// A column of the key-setup rows: the slot tables it runs on.
struct KeySetupImpl {
  const char* name;
  void (*run)(benchmark::State&);
};

const KeySetupImpl kKeySetupImpls[] = {
    {"ours", [](benchmark::State& s) { key_setup(s, sorvex::tarnix_default_slots()); }},
    {"peers", [](benchmark::State& s) { keysetup_on_peers(s, false); }},
    {"peers-ours-anubis", [](benchmark::State& s) { keysetup_on_peers(s, true); }},
};

void register_forms() {
  for (const FormRow& r : kForms) {
    for (int dec = 0; dec < 2; ++dec) {
      const std::string form = std::string("tarnix/") + r.name + (dec ? "-dec" : "");
      const bool chained = r.form == Form::chained;
      benchmark::RegisterBenchmark((form + "/ours").c_str(), r.one[dec], chained, perf::kBlockComplexity);
      benchmark::RegisterBenchmark((form + "-side/ours").c_str(), r.side[dec], r.form, dec == 1)->UseManualTime();
      // The chained form under the file commands' key and complexity, for the
      // "file-vs-cbc" rows.
      if (chained)
        benchmark::RegisterBenchmark((form + "-file/ours").c_str(), r.one[dec], true, perf::kFileComplexity);
    }
  }
}

void register_key_setups() {
  const std::pair<int, benchmark::TimeUnit> complexities[] = {{256, benchmark::kMicrosecond},
                                                              {65535, benchmark::kMillisecond}};
  for (const KeySetupImpl& impl : kKeySetupImpls) {
    for (const auto& [complexity, unit] : complexities) {
      const std::string name = "tarnix/keysetup" + std::to_string(complexity) + "/" + impl.name;
      benchmark::RegisterBenchmark(name.c_str(), impl.run)->Arg(complexity)->Unit(unit);
    }
  }
}

void register_slots() {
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
}

const bool kRegistered = [] {
  register_forms();
  register_key_setups();
  register_slots();
  return true;
}();

}  // namespace
