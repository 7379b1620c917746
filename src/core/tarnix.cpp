// SPDX-License-Identifier: BSD-2-Clause
// The Sorvex cipher: key schedule, fixed and variable cascades, chained cascade.
//
// The key schedule runs the primitives only through the context's slot tables
// and reads its work buffer again after every block call, so each slot's
// in-place or separate-output behaviour is part of the cipher.
#include "core/tarnix.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "cipher/aes.h"
#include "cipher/anubis.h"
#include "cipher/camellia.h"
#include "cipher/cast256.h"
#include "cipher/rc6.h"
#include "cipher/seed.h"
#include "cipher/serpent.h"
#include "cipher/twofish.h"
#include "core/tarnix_internal.h"
#include "common/bytes.h"
#include "hash/haval.h"
#include "hash/ripemd.h"
#include "hash/sha_md5.h"
#include "hash/tiger.h"
#include "hash/whirlpool.h"

namespace sorvex {

namespace {

constexpr TarnixSlots kDefaultSlots = {
    {hash_slot_whirlpool, hash_slot_haval, hash_slot_tiger, hash_slot_ripemd320, hash_slot_sha256},
    {cipher_slot_anubis_key_setup, cipher_slot_seed_key_setup, cipher_slot_rc6_key_setup,
     cipher_slot_camellia_key_setup, cipher_slot_cast256_key_setup, cipher_slot_serpent_key_setup,
     cipher_slot_aes_key_setup, cipher_slot_twofish_key_setup},
    {cipher_slot_anubis_encrypt, cipher_slot_seed_encrypt, cipher_slot_rc6_encrypt,
     cipher_slot_camellia_encrypt, cipher_slot_cast256_encrypt, cipher_slot_serpent_encrypt,
     cipher_slot_aes_encrypt, cipher_slot_twofish_encrypt},
    {cipher_slot_anubis_decrypt, cipher_slot_seed_decrypt, cipher_slot_rc6_decrypt,
     cipher_slot_camellia_decrypt, cipher_slot_cast256_decrypt, cipher_slot_serpent_decrypt,
     cipher_slot_aes_decrypt, cipher_slot_twofish_decrypt},
};

// Every cipher behind a slot keeps its key state in one key-context cell; the
// cells sit 1204 bytes apart in the arena, so they are only 4-byte aligned.
template <typename... Ctx>
constexpr bool fit_key_cells() {
  return ((sizeof(Ctx) <= TARNIX_KEY_CTX_BYTES && alignof(Ctx) <= 4) && ...);
}
static_assert(fit_key_cells<ANUBIS_CTX, SEED_CTX, RC6_CTX, CAMELLIA_KEY_TABLE, CAST256_CTX, SERPENT_CTX,
                            AES_CTX, TWOFISH_CTX>(),
              "every slot cipher's key context must fit one key-context cell");

constexpr uint32_t kWorkBytes = 512;
constexpr uint32_t kMaxKeyBits = kWorkBytes * 8 + 8;  // 4104: nb = 513 would not fit W

// D_X(n): the double lookup X[X[n & 15] & 15] inside a 16-byte block.
inline uint32_t dlook(const uint8_t* x, uint32_t n) { return x[x[n & 15] & 15]; }

// Exchanging cipher slots 0 and k exchanges all three tables together.
inline void exchange_cipher_slots(TARNIX_CTX* ctx, uint32_t k) {
  std::swap(ctx->key_slot[0], ctx->key_slot[k]);
  std::swap(ctx->encrypt_slot[0], ctx->encrypt_slot[k]);
  std::swap(ctx->decrypt_slot[0], ctx->decrypt_slot[k]);
}

inline void exchange_hash_slots(TARNIX_CTX* ctx, uint32_t k) {
  std::swap(ctx->hash_slot[0], ctx->hash_slot[k]);
}

// Test-only bookkeeping of the scratch buffer: which bytes hold digest output.
// The cipher's own key setup runs with NoScratchStats, whose calls vanish.
struct NoScratchStats {
  void pass() {}
  void complexity_step() {}
  void mixing_step() {}
  void wrote(uint32_t, int32_t) {}
  void key_taken(uint32_t) {}
};

class ScratchStats {
 public:
  explicit ScratchStats(TarnixKeyStats* stats) : stats_(stats) { *stats_ = TarnixKeyStats{}; }
  void pass() { ++stats_->passes; }
  void complexity_step() { ++stats_->cx_steps; }
  void mixing_step() { ++stats_->mix_steps; }
  void wrote(uint32_t offset, int32_t length) {
    for (int32_t i = 0; i < length && offset + i < TARNIX_SCRATCH_BYTES; ++i) written_[offset + i] = true;
  }
  void key_taken(uint32_t offset) {
    for (uint32_t i = 0; i < 16; ++i) {
      if (!written_[offset + i]) {
        ++stats_->unwritten_reads;
        return;
      }
    }
  }

 private:
  TarnixKeyStats* stats_;
  bool written_[TARNIX_SCRATCH_BYTES] = {};
};

void release_scratch(TARNIX_CTX* ctx) {
  wipe(ctx->scratch, TARNIX_SCRATCH_BYTES);
  std::free(ctx->scratch);
  ctx->scratch = nullptr;
}

inline uint8_t* arena_cell(const TARNIX_CTX* ctx, uint32_t slot, uint32_t variant) {
  return ctx->key_arena + TARNIX_KEY_CTX_BYTES * (16 * slot + variant);
}

// ---- The key schedule, one function per phase --------------------------------
//
// The record carries what passes from phase to phase: the inputs, the work
// buffer W, the temporary key context T, the result block B (never reset), the
// state word z, the current hash function h and the hash slot index idx.
struct KeySchedule {
  TARNIX_CTX* ctx;
  const uint8_t* key;
  uint32_t L;   // key length in bits
  uint32_t nb;  // whole key bytes
  uint32_t C;   // clamped complexity
  uint8_t* S;   // the context's scratch buffer
  uint32_t z;
  TARNIX_HASH_FN h;
  uint32_t idx;
  alignas(16) uint8_t W[kWorkBytes];
  alignas(16) uint8_t T[TARNIX_KEY_CTX_BYTES];
  uint8_t B[16];
};

// Phase 1: set-up. Obtains S and the arena, clamps the complexity, fills W and
// stores the slot tables in their initial order. Returns 0 or -1.
int32_t setup_phase(KeySchedule& ks, const TarnixSlots& slots) {
  TARNIX_CTX* const ctx = ks.ctx;
  ctx->scratch = static_cast<uint8_t*>(std::malloc(TARNIX_SCRATCH_BYTES));
  if (ctx->scratch == nullptr) return -1;
  wipe(ctx->scratch, TARNIX_SCRATCH_BYTES);
  ctx->key_arena = static_cast<uint8_t*>(std::malloc(TARNIX_ARENA_BYTES));
  if (ctx->key_arena == nullptr) {
    release_scratch(ctx);
    return -1;
  }
  ks.S = ctx->scratch;
  if (ks.C > TARNIX_MAX_COMPLEXITY) ks.C = TARNIX_MAX_COMPLEXITY;
  if (ks.C < TARNIX_MIN_COMPLEXITY) ks.C = TARNIX_MIN_COMPLEXITY;
  for (uint32_t i = 0; i < kWorkBytes; ++i) ks.W[i] = static_cast<uint8_t>(i + ks.L + ks.C);
  std::memcpy(ctx->hash_slot, slots.hash, sizeof ctx->hash_slot);
  std::memcpy(ctx->key_slot, slots.key, sizeof ctx->key_slot);
  std::memcpy(ctx->encrypt_slot, slots.encrypt, sizeof ctx->encrypt_slot);
  std::memcpy(ctx->decrypt_slot, slots.decrypt, sizeof ctx->decrypt_slot);
  return 0;
}

// Phase 2: shuffle the hash slots under W, hash the key into W + 128, add the
// key onto W and take the first state word.
void first_hash_phase(KeySchedule& ks) {
  uint8_t* const W = ks.W;
  ks.h = ks.ctx->hash_slot[0];
  uint32_t e = ks.L & 255;
  uint32_t j = 0;
  while (j < kWorkBytes) {
    W[j] = static_cast<uint8_t>(7 * (W[j] + e));
    e = ((7 * static_cast<uint32_t>(W[j])) >> 3) & 7;
    if (e < 5) {
      ks.h = ks.ctx->hash_slot[0];
      exchange_hash_slots(ks.ctx, e);
      ++j;
    }
  }
  ks.h(ks.key, ks.nb, W + 128);
  for (uint32_t k = 0; k < ks.nb; ++k) W[k] = static_cast<uint8_t>(W[k] + ks.key[k]);
  ks.z = (uint32_t{W[129]} << 24) | (uint32_t{W[135]} << 16) | (uint32_t{W[137]} << 8) | W[143];
}

// Keys T from the 16 bytes at `key` by cipher slot k, then encrypts the block
// at W + 128 or decrypts the one at W + 129 (one byte further on) into B.
inline void steered_block(KeySchedule& ks, uint32_t k, const uint8_t* key, bool encrypt) {
  ks.ctx->key_slot[k](key, ks.T);
  if (encrypt) {
    ks.ctx->encrypt_slot[k](ks.T, ks.W + 128, ks.B);
  } else {
    ks.ctx->decrypt_slot[k](ks.T, ks.W + 129, ks.B);
  }
}

// One step of the complexity loop at n = u + v; returns the advance of v.
template <typename Stats>
uint32_t complexity_step(KeySchedule& ks, uint32_t u, uint32_t v, Stats& stats) {
  TARNIX_CTX* const ctx = ks.ctx;
  uint8_t* const W = ks.W;
  uint8_t* const B = ks.B;
  const uint32_t z0 = ks.z;
  const uint32_t n = u + v;
  uint8_t* const digest = ks.S + 16 * v;
  const int32_t w = ctx->hash_slot[ks.idx](W, n, digest);
  stats.wrote(16 * v, w);
  ks.idx = ks.idx + 1 == 5 ? 0 : ks.idx + 1;
  const uint32_t q = static_cast<uint32_t>(w) / ((z0 & 63) + 17);
  W[n] = static_cast<uint8_t>(W[n] + digest[(z0 >> 3) & 15]);
  uint32_t z = z0 ^ W[n];
  ks.h = ctx->hash_slot[0];
  if ((z & 31) < 5) ks.idx = z & 31;
  exchange_hash_slots(ctx, ks.idx);
  const uint32_t k = z & 7;
  exchange_cipher_slots(ctx, k);
  stats.key_taken(16 * v);
  steered_block(ks, k, digest, (z & 0x8000000u) != 0);
  W[(z >> 22) & 511] ^= 0x55;
  const uint32_t F = dlook(B, B[10]), G = dlook(B, B[1]), H = dlook(B, B[3]), I = dlook(B, B[13]);
  ks.z = (((z + (F << 23)) * 2) ^ (G << 16)) - (H << 8) + I;
  stats.complexity_step();
  return q + 1;
}

// Phase 3: the complexity loop, passes of up to 32 steps until t reaches C.
template <typename Stats>
void complexity_phase(KeySchedule& ks, Stats& stats) {
  ks.idx = 0;
  uint32_t t = ks.z & 15;
  while (t < ks.C) {
    const uint32_t u = 192 + ((t >> 3) & 255);
    stats.pass();
    for (uint32_t v = 0; v < 32;) v += complexity_step(ks, u, v, stats);
    t = t + ((ks.z >> 5) & 255);
  }
}

// One step of the mixing loop; returns the advance of sum.
template <typename Stats>
uint32_t mixing_step(KeySchedule& ks, uint32_t sum, Stats& stats) {
  TARNIX_CTX* const ctx = ks.ctx;
  uint8_t* const W = ks.W;
  uint8_t* const B = ks.B;
  const uint32_t z0 = ks.z;
  if ((z0 & 7) < 5) {
    ks.h = ctx->hash_slot[0];
    exchange_hash_slots(ctx, z0 & 7);
  }
  const uint32_t offset = 16 * (sum & 31);
  uint8_t* const p = ks.S + offset;
  const uint32_t k = (z0 >> 15) & 7;
  stats.key_taken(offset);
  ctx->key_slot[k](p, ks.T);
  ctx->decrypt_slot[k](ks.T, W + 128, B);
  const uint32_t z1 = z0 + (dlook(B, B[3]) << 24) + (dlook(B, B[7]) << 16) - (dlook(B, B[9]) << 8) -
                      dlook(B, B[14]);
  std::memcpy(W + 147 + ((z1 >> 7) & 127), B, 16);
  const int32_t w = ks.h(W, 256 + (z1 & 255), p);
  stats.wrote(offset, w);
  const uint32_t q = static_cast<uint32_t>(w) / ((z1 & 63) + 27);
  exchange_cipher_slots(ctx, z1 & 7);
  const uint32_t k3 = (z1 >> 25) & 7;
  stats.key_taken(offset);
  steered_block(ks, k3, p, (z1 & 0x80000000u) != 0);
  W[(z1 >> 21) & 511] ^= 0xA5;
  ks.z = z1 + dlook(B, B[11] >> 3) + (dlook(B, B[8] >> 2) << 8) - (dlook(B, B[6] >> 3) << 16) -
         (dlook(B, B[2] >> 4) << 24);
  stats.mixing_step();
  return q + 1;
}

// Phase 4: the mixing loop. h starts as the function the complexity loop last
// took from hash slot 0.
template <typename Stats>
void mixing_phase(KeySchedule& ks, Stats& stats) {
  for (uint32_t sum = 0; sum < 1024;) sum += mixing_step(ks, sum, stats);
}

// Phase 5: the master cipher, keyed from B, and the first selector.
void master_phase(KeySchedule& ks) {
  TARNIX_CTX* const ctx = ks.ctx;
  uint8_t* const B = ks.B;
  const uint32_t z = ks.z;
  const uint32_t m = z & 7;
  ctx->master_key_fn = ctx->key_slot[m];
  for (uint32_t i = 0; i < 16; ++i) B[i] = static_cast<uint8_t>(B[i] + ks.W[((z >> 9) & 255) + i]);
  ctx->master_key_fn(B, ctx->master_key_ctx);
  ctx->master_encrypt_fn = ctx->encrypt_slot[m];
  ctx->master_decrypt_fn = ctx->decrypt_slot[m];
  for (uint32_t i = 0; i < 16; ++i) ctx->selector_in[i] = ks.W[((z >> 17) & 255) + i];
  if (z & 1) {
    ctx->master_encrypt_fn(ctx->master_key_ctx, ctx->selector_in, ctx->selector);
  } else {
    ctx->master_decrypt_fn(ctx->master_key_ctx, ctx->selector_in, ctx->selector);
  }
  std::memcpy(ctx->selector_in, ctx->selector, 16);
  const uint8_t* X = ctx->selector;
  ks.z = z + dlook(X, B[13] >> 3) + (dlook(X, B[9] >> 2) << 8) - (dlook(X, B[5] >> 3) << 16) -
         (dlook(X, B[1] >> 4) << 24);
}

// Phase 6: the key arena, cell 16 * s + v keyed by cipher slot s.
template <typename Stats>
void arena_phase(KeySchedule& ks, Stats& stats) {
  TARNIX_CTX* const ctx = ks.ctx;
  for (uint32_t s = 0; s < 8; ++s) {
    for (uint32_t v = 0; v < 16; ++v) {
      const uint32_t z = ks.z;
      const uint32_t offset = 16 * (z & 31);
      uint8_t* const p = ks.S + offset;
      stats.key_taken(offset);
      ctx->key_slot[s](p, arena_cell(ctx, s, v));
      p[0] ^= static_cast<uint8_t>(z);
      p[1] ^= static_cast<uint8_t>(z >> 8);
      p[2] ^= static_cast<uint8_t>(z >> 16);
      p[3] ^= static_cast<uint8_t>(z >> 24);
      ctx->master_encrypt_fn(ctx->master_key_ctx, ctx->selector_in, ctx->selector);
      std::memcpy(ctx->selector_in, ctx->selector, 16);
      const uint8_t* X = ctx->selector;
      ks.z = z + (dlook(X, X[1] >> 4) << 24) + (dlook(X, X[5] >> 3) << 16) + (dlook(X, X[9] >> 2) << 8) +
             dlook(X, X[13] >> 3);
    }
  }
}

// Phase 7: the final selector block and the initial chain; S is wiped and
// released.
template <typename Stats>
void final_phase(KeySchedule& ks, Stats& stats) {
  TARNIX_CTX* const ctx = ks.ctx;
  ctx->master_encrypt_fn(ctx->master_key_ctx, ctx->selector_in, ctx->selector);
  const uint32_t k4 = (ks.z >> 23) & 7;
  const uint32_t offset = 16 * ((ks.z >> 7) & 31);
  stats.key_taken(offset);
  ctx->key_slot[k4](ks.S + offset, ks.T);
  ctx->encrypt_slot[k4](ks.T, ctx->selector, ctx->initial_chain);
  release_scratch(ctx);
  ks.S = nullptr;
  std::memcpy(ctx->selector_seed, ctx->selector_in, 16);
}

template <typename Stats>
int32_t run_key_schedule(KeySchedule& ks, const TarnixSlots& slots, Stats& stats) {
  if (setup_phase(ks, slots) != 0) return -1;
  first_hash_phase(ks);
  complexity_phase(ks, stats);
  mixing_phase(ks, stats);
  master_phase(ks);
  arena_phase(ks, stats);
  final_phase(ks, stats);
  return 0;
}

}  // namespace

const TarnixSlots& tarnix_default_slots() { return kDefaultSlots; }

int32_t tarnix_key_setup_with_slots(const uint8_t* key, TARNIX_CTX* ctx, uint32_t key_bits,
                                    uint32_t complexity, const TarnixSlots& slots,
                                    TarnixKeyStats* stats) {
  ctx->scratch = nullptr;
  ctx->key_arena = nullptr;
  // A key longer than the work buffer cannot be added into it: refuse it.
  if (key_bits >= kMaxKeyBits) return -2;

  KeySchedule ks;
  ks.ctx = ctx;
  ks.key = key;
  ks.L = key_bits;
  ks.nb = key_bits >> 3;
  ks.C = complexity;
  ks.S = nullptr;
  ks.z = 0;
  ks.h = nullptr;
  ks.idx = 0;
  std::memset(ks.B, 0, sizeof ks.B);
  int32_t result;
  if (stats == nullptr) {
    NoScratchStats none;
    result = run_key_schedule(ks, slots, none);
  } else {
    ScratchStats tracked(stats);
    result = run_key_schedule(ks, slots, tracked);
  }
  wipe(&ks, sizeof ks);
  return result;
}

}  // namespace sorvex

int32_t TARNIX_key_setup(const uint8_t* key, TARNIX_CTX* ctx, uint32_t key_bits, uint32_t complexity) {
  return sorvex::tarnix_key_setup_with_slots(key, ctx, key_bits, complexity, sorvex::kDefaultSlots);
}

// ---- Fixed and variable cascades -------------------------------------------

namespace {

using sorvex::arena_cell;

// Eight encrypting stages over the stage list d with variant v: even stages
// read `in` and write `out`, odd stages the reverse, so the result ends in `in`.
inline void encrypt_stages(const TARNIX_CTX* ctx, const uint32_t d[8], uint32_t v, uint8_t* in, uint8_t* out) {
#pragma GCC unroll 4
  for (uint32_t k = 0; k < 8; k += 2) {
    ctx->encrypt_slot[d[k]](arena_cell(ctx, d[k], v), in, out);
    ctx->encrypt_slot[d[k + 1]](arena_cell(ctx, d[k + 1], v), out, in);
  }
}

// The inverse: stage 7 reads `in`, stage 6 reads `out`, ..., stage 0 writes `in`.
inline void decrypt_stages(const TARNIX_CTX* ctx, const uint32_t d[8], uint32_t v, uint8_t* in, uint8_t* out) {
#pragma GCC unroll 4
  for (int k = 7; k > 0; k -= 2) {
    ctx->decrypt_slot[d[k]](arena_cell(ctx, d[k], v), in, out);
    ctx->decrypt_slot[d[k - 1]](arena_cell(ctx, d[k - 1], v), out, in);
  }
}

// The last stage has just stored its result in `in` word by word, so it is
// read back by words (see copy_block_words).
inline void finish_block(uint8_t* in, uint8_t* out) {
  sorvex::copy_block_words(out, in);
  sorvex::wipe(in, 16);
}

constexpr uint32_t kFixedStages[8] = {0, 1, 2, 3, 4, 5, 6, 7};

inline uint32_t var_stages(const uint8_t* selector, uint32_t d[8]) {
  for (uint32_t k = 0; k < 8; ++k) d[k] = (selector[k] >> 4) & 7;
  return selector[selector[0] & 15] & 15;
}

}  // namespace

void TARNIX_encrypt_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out) {
  encrypt_stages(ctx, kFixedStages, ctx->selector[0] & 15, in, out);
  finish_block(in, out);
}

void TARNIX_decrypt_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out) {
  decrypt_stages(ctx, kFixedStages, ctx->selector[0] & 15, in, out);
  finish_block(in, out);
}

void TARNIX_encrypt_max_var_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out) {
  uint32_t d[8];
  const uint32_t v = var_stages(ctx->selector, d);
  encrypt_stages(ctx, d, v, in, out);
  finish_block(in, out);
}

void TARNIX_decrypt_max_var_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out) {
  uint32_t d[8];
  const uint32_t v = var_stages(ctx->selector, d);
  decrypt_stages(ctx, d, v, in, out);
  finish_block(in, out);
}

// ---- Chained cascade -------------------------------------------------------

namespace {

// Makes the next block's selector from the seed and the block counter, and
// from it the shuffled stage list; returns the variant.
uint32_t next_chained_selector(TARNIX_CTX* ctx, uint32_t c[8]) {
  sorvex::chained_selector_input(ctx->selector_seed, ctx->block_counter++, ctx->selector_in);
  ctx->master_encrypt_fn(ctx->master_key_ctx, ctx->selector_in, ctx->selector);
  return sorvex::chained_stages(ctx->selector, c);
}

}  // namespace

void TARNIX_CBC_start(TARNIX_CTX* ctx, uint64_t start) {
  if (ctx == nullptr) return;
  ctx->block_counter = start;
  std::memcpy(ctx->chain, ctx->initial_chain, 16);
}

void TARNIX_CBC_encrypt_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out) {
  if (ctx == nullptr) return;
  uint32_t c[8];
  const uint32_t v = next_chained_selector(ctx, c);
  sorvex::xor_block_words(in, in, ctx->chain);
  encrypt_stages(ctx, c, v, in, out);
  sorvex::copy_block_words(out, in);
  sorvex::copy_block_words(ctx->chain, out);
  sorvex::wipe(in, 16);
}

void TARNIX_CBC_decrypt_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out) {
  if (ctx == nullptr) return;
  uint32_t c[8];
  const uint32_t v = next_chained_selector(ctx, c);
  uint8_t saved[16];
  std::memcpy(saved, in, 16);
  decrypt_stages(ctx, c, v, in, out);
  sorvex::xor_block_words(out, in, ctx->chain);
  std::memcpy(ctx->chain, saved, 16);
  sorvex::wipe(in, 16);
}
