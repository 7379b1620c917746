// SPDX-License-Identifier: BSD-2-Clause
// Sorvex cipher, many blocks per call.
//
// The fixed and variable cascades run each stage over a whole batch before
// the next stage (the same slot function and key cell for every block of the
// batch). The chained encryption makes the selectors of a batch first, with
// the master cipher, so that only the eight stages stay on the chain. The
// chained decryption depends on no earlier result (the chain is the previous
// ciphertext, which is known), so it runs stage position by stage position
// over a batch of TARNIX_CBC_DECRYPT_BATCH_BLOCKS blocks, the blocks that chose
// the same slot and sub-key at a position going through that slot's
// many-blocks form together.
//
// Every block meets the same slot calls on the same pair of buffers as in the
// one-block operations, so in-place and separate-output slots give the same
// bytes, and the outputs and states are those of the one-block calls. Where a
// stage's slot function has a many-blocks form (looked up once per call in
// kSlotBlocks), the stage runs the whole batch through it; what that form
// leaves in its input differs from an in-place slot, but no stage reads its
// input again after it has run.
#include "core/tarnix_blocks.h"

#include <algorithm>
#include <cstring>

#include "cipher/cipher_blocks.h"
#include "core/tarnix_cells.h"
#include "core/tarnix_internal.h"
#include "common/bytes.h"

namespace {

constexpr size_t kBatch = TARNIX_BATCH_BLOCKS;
// The chained forms make the selectors of this many blocks at a time, so that
// the one-block master-cipher call each such group ends with, and the setup
// of a many-blocks call, weigh little per block.
constexpr size_t kSelectorBatch = 256;

// Each slot adapter beside its many-blocks form.
struct SlotBlocks {
  TARNIX_BLOCK_FN one;
  CIPHER_BLOCKS_FN many;
};

constexpr SlotBlocks kSlotBlocks[] = {
    {cipher_slot_anubis_encrypt, cipher_slot_anubis_encrypt_blocks},
    {cipher_slot_anubis_decrypt, cipher_slot_anubis_decrypt_blocks},
    {cipher_slot_seed_encrypt, cipher_slot_seed_encrypt_blocks},
    {cipher_slot_seed_decrypt, cipher_slot_seed_decrypt_blocks},
    {cipher_slot_rc6_encrypt, cipher_slot_rc6_encrypt_blocks},
    {cipher_slot_rc6_decrypt, cipher_slot_rc6_decrypt_blocks},
    {cipher_slot_camellia_encrypt, cipher_slot_camellia_encrypt_blocks},
    {cipher_slot_camellia_decrypt, cipher_slot_camellia_decrypt_blocks},
    {cipher_slot_cast256_encrypt, cipher_slot_cast256_encrypt_blocks},
    {cipher_slot_cast256_decrypt, cipher_slot_cast256_decrypt_blocks},
    {cipher_slot_serpent_encrypt, cipher_slot_serpent_encrypt_blocks},
    {cipher_slot_serpent_decrypt, cipher_slot_serpent_decrypt_blocks},
    {cipher_slot_aes_encrypt, cipher_slot_aes_encrypt_blocks},
    {cipher_slot_aes_decrypt, cipher_slot_aes_decrypt_blocks},
    {cipher_slot_twofish_encrypt, cipher_slot_twofish_encrypt_blocks},
    {cipher_slot_twofish_decrypt, cipher_slot_twofish_decrypt_blocks},
};

// The many-blocks form of a slot function; null for one not in the table.
CIPHER_BLOCKS_FN blocks_form(TARNIX_BLOCK_FN one) {
  for (const SlotBlocks& e : kSlotBlocks) {
    if (e.one == one) return e.many;
  }
  return nullptr;
}

// One stage over n blocks: the many-blocks form, or the slot block by block.
inline void run_stage(TARNIX_BLOCK_FN one, CIPHER_BLOCKS_FN many, const uint8_t* cell, uint8_t* src, uint8_t* dst,
                      size_t n) {
  if (many != nullptr) {
    many(cell, src, dst, n);
  } else {
    for (size_t j = 0; j < n; ++j) one(cell, src + 16 * j, dst + 16 * j);
  }
}

// The slot functions of a stage list in the order they run, with their forms.
struct StageFns {
  TARNIX_BLOCK_FN one[8];
  CIPHER_BLOCKS_FN many[8];
  uint32_t slot[8];
};

StageFns stage_fns(const TARNIX_CTX* ctx, const uint32_t d[8], bool decrypt) {
  StageFns f;
  for (uint32_t t = 0; t < 8; ++t) {
    f.slot[t] = decrypt ? d[7 - t] : d[t];
    f.one[t] = decrypt ? ctx->decrypt_slot[f.slot[t]] : ctx->encrypt_slot[f.slot[t]];
    f.many[t] = blocks_form(f.one[t]);
  }
  return f;
}

inline const uint8_t* arena_cell(const TARNIX_CTX* ctx, uint32_t slot, uint32_t variant) {
  return ctx->key_arena + TARNIX_KEY_CTX_BYTES * (16 * slot + variant);
}

// One batch of `n` blocks through the stage list d (slot numbers) with variant
// v, stage after stage; `decrypt` runs the decrypt slots from d[7] down to
// d[0]. Stage t reads `a` and writes `b` for even t and the reverse for odd t,
// so the result ends in `a`; it is copied to `b` and `a` is wiped.
void ecb_batch(const TARNIX_CTX* ctx, const StageFns& f, uint32_t v, uint8_t* a, uint8_t* b, size_t n) {
  for (uint32_t t = 0; t < 8; ++t) {
    uint8_t* const src = (t & 1) ? b : a;
    uint8_t* const dst = (t & 1) ? a : b;
    run_stage(f.one[t], f.many[t], arena_cell(ctx, f.slot[t], v), src, dst, n);
  }
  std::memcpy(b, a, 16 * n);
  sorvex::wipe(a, 16 * n);
}

void ecb_blocks(const TARNIX_CTX* ctx, const uint32_t d[8], uint32_t v, bool decrypt, uint8_t* in, uint8_t* out,
                size_t blocks) {
  if (blocks == 0) return;
  const StageFns f = stage_fns(ctx, d, decrypt);
  for (size_t first = 0; first < blocks; first += kBatch) {
    ecb_batch(ctx, f, v, in + 16 * first, out + 16 * first, std::min(kBatch, blocks - first));
  }
}

constexpr uint32_t kFixedStages[8] = {0, 1, 2, 3, 4, 5, 6, 7};

uint32_t var_stages(const uint8_t* selector, uint32_t d[8]) {
  for (uint32_t k = 0; k < 8; ++k) d[k] = (selector[k] >> 4) & 7;
  return selector[selector[0] & 15] & 15;
}

using BlockPlan = TARNIX_CBC_PLAN;

// Selectors of the next n blocks from `state`'s counter (n at most kSelectorBatch), as the one-block
// operations make them; `state` keeps the last block's selector_in and
// selector and the advanced counter. The master cipher's many-blocks form
// `many` (if any) makes all but the last selector of the batch; the last one
// goes through the slot itself, so that selector_in is left as the slot
// leaves it (an in-place master cipher leaves the selector there). The
// selectors Y[0..n) go to `use` before they are wiped.
template <typename Use>
void make_selectors(const TARNIX_CTX* ctx, CIPHER_BLOCKS_FN many, TARNIX_CBC_STATE* state, size_t n, Use use) {
  if (n == 0) return;
  uint8_t si[kSelectorBatch][16], Y[kSelectorBatch][16];
  for (size_t j = 0; j < n; ++j) sorvex::chained_selector_input(ctx->selector_seed, state->block_counter++, si[j]);
  if (many != nullptr) {
    many(ctx->master_key_ctx, si[0], Y[0], n - 1);
  } else {
    for (size_t j = 0; j + 1 < n; ++j) ctx->master_encrypt_fn(ctx->master_key_ctx, si[j], Y[j]);
  }
  ctx->master_encrypt_fn(ctx->master_key_ctx, si[n - 1], Y[n - 1]);
  use(static_cast<const uint8_t(*)[16]>(Y), n);
  std::memcpy(state->selector_in, si[n - 1], 16);
  std::memcpy(state->selector, Y[n - 1], 16);
  sorvex::wipe(si, 16 * n);
  sorvex::wipe(Y, 16 * n);
}

// The plans of the next n blocks (n at most kSelectorBatch).
void make_plans(const TARNIX_CTX* ctx, CIPHER_BLOCKS_FN many, TARNIX_CBC_STATE* state, BlockPlan* plan, size_t n) {
  make_selectors(ctx, many, state, n, [plan](const uint8_t (*Y)[16], size_t m) {
    for (size_t j = 0; j < m; ++j) {
      uint32_t c[8];
      plan[j].variant = static_cast<uint8_t>(sorvex::chained_stages(Y[j], c));
      for (uint32_t k = 0; k < 8; ++k) plan[j].stage[k] = static_cast<uint8_t>(c[k]);
    }
  });
}

}  // namespace

void TARNIX_encrypt_cascade_blocks(const TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  ecb_blocks(ctx, kFixedStages, ctx->selector[0] & 15, false, in, out, blocks);
}

void TARNIX_decrypt_cascade_blocks(const TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  ecb_blocks(ctx, kFixedStages, ctx->selector[0] & 15, true, in, out, blocks);
}

void TARNIX_encrypt_max_var_cascade_blocks(const TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  uint32_t d[8];
  const uint32_t v = var_stages(ctx->selector, d);
  ecb_blocks(ctx, d, v, false, in, out, blocks);
}

void TARNIX_decrypt_max_var_cascade_blocks(const TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  uint32_t d[8];
  const uint32_t v = var_stages(ctx->selector, d);
  ecb_blocks(ctx, d, v, true, in, out, blocks);
}

void TARNIX_CBC_get_state(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state) {
  state->block_counter = ctx->block_counter;
  std::memcpy(state->chain, ctx->chain, 16);
  std::memcpy(state->selector_in, ctx->selector_in, 16);
  std::memcpy(state->selector, ctx->selector, 16);
}

void TARNIX_CBC_set_state(TARNIX_CTX* ctx, const TARNIX_CBC_STATE* state) {
  ctx->block_counter = state->block_counter;
  std::memcpy(ctx->chain, state->chain, 16);
  std::memcpy(ctx->selector_in, state->selector_in, 16);
  std::memcpy(ctx->selector, state->selector, 16);
}

void TARNIX_CBC_encrypt_planned(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state, const TARNIX_CBC_PLAN* plans,
                                uint8_t* in, uint8_t* out, size_t blocks) {
  for (size_t j = 0; j < blocks; ++j) {
    uint8_t* const a = in + 16 * j;
    uint8_t* const b = out + 16 * j;
    sorvex::xor_block_words(a, a, state->chain);
    const uint8_t* const c = plans[j].stage;
    const uint32_t v = plans[j].variant;
#pragma GCC unroll 4
    for (uint32_t k = 0; k < 8; k += 2) {
      ctx->encrypt_slot[c[k]](arena_cell(ctx, c[k], v), a, b);
      ctx->encrypt_slot[c[k + 1]](arena_cell(ctx, c[k + 1], v), b, a);
    }
    sorvex::copy_block_words(b, a);
    sorvex::copy_block_words(state->chain, b);
    sorvex::wipe(a, 16);
  }
}

void TARNIX_CBC_encrypt_cascade_range(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state, uint8_t* in, uint8_t* out,
                                      size_t blocks) {
  BlockPlan plan[kSelectorBatch];
  const CIPHER_BLOCKS_FN master = blocks_form(ctx->master_encrypt_fn);
  for (size_t first = 0; first < blocks; first += kSelectorBatch) {
    const size_t n = std::min(kSelectorBatch, blocks - first);
    make_plans(ctx, master, state, plan, n);
    TARNIX_CBC_encrypt_planned(ctx, state, plan, in + 16 * first, out + 16 * first, n);
  }
  sorvex::wipe(plan, sizeof plan);
}

namespace {

// The next `n` plans of a chained stream, `kSelectorBatch` at a time.
void make_plans_many(const TARNIX_CTX* ctx, CIPHER_BLOCKS_FN master, TARNIX_CBC_STATE* state, BlockPlan* plan,
                     size_t n) {
  for (size_t done = 0; done < n; done += kSelectorBatch) {
    make_plans(ctx, master, state, plan + done, std::min(kSelectorBatch, n - done));
  }
}

constexpr size_t kCells = 8 * 16;  // key cells of the arena: slot * 16 + variant

// The key cells of the next `n` blocks of a chained stream, stage position
// by stage position: cells[k * stride + j] (see core/tarnix_cells.h).
void make_cells(const TARNIX_CTX* ctx, CIPHER_BLOCKS_FN master, TARNIX_CBC_STATE* state, uint8_t* cells,
                size_t stride, size_t n) {
  for (size_t done = 0; done < n; done += kSelectorBatch) {
    make_selectors(ctx, master, state, std::min(kSelectorBatch, n - done), [&](const uint8_t (*Y)[16], size_t m) {
      sorvex::chained_cells(Y, m, cells + done, stride);
    });
  }
}

// A cell's blocks go through its many-blocks form this many at a time.
constexpr size_t kGroup = 256;

// The decrypt slot of one key cell on the blocks `order[0..count)` of
// `data`, in place: gathered `kGroup` at a time into `work` for the
// many-blocks form, or one by one through the slot itself when the slot has
// no such form or a group holds a single block.
void decrypt_cell(const TARNIX_CTX* ctx, CIPHER_BLOCKS_FN many, uint32_t c, const uint16_t* order, size_t count,
                  uint8_t* data, uint8_t* work) {
  const uint32_t slot = c / 16;
  const uint8_t* const cell = arena_cell(ctx, slot, c % 16);
  for (size_t first = 0; first < count; first += kGroup) {
    const size_t m = std::min(kGroup, count - first);
    const uint16_t* const idx = order + first;
    if (many != nullptr && m > 1) {
      for (size_t i = 0; i < m; ++i) std::memcpy(work + 16 * i, data + 16 * idx[i], 16);
      many(cell, work, work, m);
      for (size_t i = 0; i < m; ++i) std::memcpy(data + 16 * idx[i], work + 16 * i, 16);
    } else {
      const TARNIX_BLOCK_FN fn = ctx->decrypt_slot[slot];
      for (size_t i = 0; i < m; ++i) {
        fn(cell, data + 16 * idx[i], work);
        std::memcpy(data + 16 * idx[i], work, 16);
      }
    }
  }
}

// Block numbers of one stage position, a bucket of up to kGroup per key cell.
struct CellBuckets {
  uint16_t block[kCells][kGroup];
  uint16_t count[kCells];
};

// One stage position of a chained decryption batch, in place on `data`: the
// blocks go into the bucket of the key cell they use there (`cells`, one per
// block), a full bucket runs through its slot at once and the rest at the end.
void decrypt_position(const TARNIX_CTX* ctx, const CIPHER_BLOCKS_FN many[8], const uint8_t* cells, size_t n,
                      uint8_t* data, CellBuckets* b, uint8_t* work) {
  std::memset(b->count, 0, sizeof b->count);
  for (size_t j = 0; j < n; ++j) {
    const uint32_t c = cells[j];
    b->block[c][b->count[c]++] = static_cast<uint16_t>(j);
    if (b->count[c] == kGroup) {
      decrypt_cell(ctx, many[c / 16], c, b->block[c], kGroup, data, work);
      b->count[c] = 0;
    }
  }
  for (uint32_t c = 0; c < kCells; ++c) {
    if (b->count[c] != 0) decrypt_cell(ctx, many[c / 16], c, b->block[c], b->count[c], data, work);
  }
}

// Batches of at most TARNIX_CBC_DECRYPT_BATCH_BLOCKS blocks, as even as the
// count allows (a short last batch would fill its cells poorly).
size_t decrypt_batch_size(size_t blocks) {
  constexpr size_t kMost = TARNIX_CBC_DECRYPT_BATCH_BLOCKS;
  const size_t batches = (blocks + kMost - 1) / kMost;
  return batches == 0 ? 0 : (blocks + batches - 1) / batches;
}

}  // namespace

void TARNIX_CBC_decrypt_cascade_range(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state, uint8_t* in, uint8_t* out,
                                      size_t blocks) {
  static_assert(TARNIX_CBC_DECRYPT_BATCH_BLOCKS <= 65536, "block numbers of a batch are 16-bit");
  if (blocks == 0) return;
  uint8_t cells[8 * TARNIX_CBC_DECRYPT_BATCH_BLOCKS];
  CellBuckets buckets;
  uint8_t work[16 * kGroup];
  const CIPHER_BLOCKS_FN master = blocks_form(ctx->master_encrypt_fn);
  CIPHER_BLOCKS_FN many[8];
  for (uint32_t s = 0; s < 8; ++s) many[s] = blocks_form(ctx->decrypt_slot[s]);
  const size_t batch = decrypt_batch_size(blocks);
  for (size_t first = 0; first < blocks; first += batch) {
    const size_t n = std::min(batch, blocks - first);
    const uint8_t* const c = in + 16 * first;  // ciphertext, read until the end
    uint8_t* const b = out + 16 * first;
    make_cells(ctx, master, state, cells, batch, n);
    std::memcpy(b, c, 16 * n);
    for (uint32_t k = 8; k-- > 0;) decrypt_position(ctx, many, cells + k * batch, n, b, &buckets, work);
    // The chain of block j is the ciphertext of block j - 1.
    sorvex::xor_block_words(b, b, state->chain);
    for (size_t j = 1; j < n; ++j) sorvex::xor_block_words(b + 16 * j, b + 16 * j, c + 16 * (j - 1));
    std::memcpy(state->chain, c + 16 * (n - 1), 16);
  }
  sorvex::wipe(in, 16 * blocks);
  sorvex::wipe(cells, sizeof cells);
  sorvex::wipe(work, sizeof work);
}

namespace {

// A range form on the context's own chained state.
void on_own_state(TARNIX_CTX* ctx, decltype(&TARNIX_CBC_encrypt_cascade_range) range, uint8_t* in, uint8_t* out,
                  size_t blocks) {
  if (ctx == nullptr || blocks == 0) return;
  TARNIX_CBC_STATE state;
  TARNIX_CBC_get_state(ctx, &state);
  range(ctx, &state, in, out, blocks);
  TARNIX_CBC_set_state(ctx, &state);
}

}  // namespace

void TARNIX_CBC_encrypt_cascade_blocks(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  on_own_state(ctx, TARNIX_CBC_encrypt_cascade_range, in, out, blocks);
}

void TARNIX_CBC_decrypt_cascade_blocks(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  on_own_state(ctx, TARNIX_CBC_decrypt_cascade_range, in, out, blocks);
}

void TARNIX_CBC_plan_range(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state, TARNIX_CBC_PLAN* plans, size_t blocks) {
  make_plans_many(ctx, blocks_form(ctx->master_encrypt_fn), state, plans, blocks);
}
