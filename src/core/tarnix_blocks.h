// SPDX-License-Identifier: BSD-2-Clause
// Sorvex cipher: many blocks per call. Each operation gives the same output
// blocks, leaves the same context state and wipes the same input blocks as the
// same number of calls of its one-block twin in core/tarnix.h, in order.
//
// `in` and `out` are arrays of `blocks` 16-byte blocks that do not overlap;
// every input block is left as sixteen 0xAA bytes. Nothing is allocated: the
// work runs over batches of TARNIX_BATCH_BLOCKS blocks on the stack.
//
// Which functions write the context:
// - the fixed and variable cascades only read it (a keyed context may be
//   shared by threads that each pass their own blocks);
// - TARNIX_CBC_encrypt_cascade_blocks and TARNIX_CBC_decrypt_cascade_blocks
//   advance `block_counter` and replace `chain`, `selector_in` and `selector`;
// - the *_range forms of the chained cascade only read the context and
//   advance a TARNIX_CBC_STATE of the caller instead, so threads can each
//   work through their own range of a stream on one shared context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/tarnix.h"

// The fixed and variable cascades run each stage over this many blocks at a
// time (8 KiB of stack): enough that a stage's per-call setup (Twofish's
// tables, the broadcast round keys) weighs little per block.
constexpr size_t TARNIX_BATCH_BLOCKS = 256;
// The chained decryption works through batches of at most this many blocks,
// so that at each stage position the blocks that chose the same cipher and
// sub-key (one of 128 key cells) run through its many-blocks form together:
// a call of fewer blocks leaves the cells thinly filled and runs slower per
// block. It takes about 200 KiB of stack.
constexpr size_t TARNIX_CBC_DECRYPT_BATCH_BLOCKS = 16384;

// The fields of TARNIX_CTX that the chained operations write.
struct TARNIX_CBC_STATE {
  uint64_t block_counter;  // number of the next block
  uint8_t chain[16];       // previous ciphertext block (or the initial chain)
  uint8_t selector_in[16]; // as the last block's master-cipher call left it
  uint8_t selector[16];    // the last block's selector
};

// Fixed and variable cascades over `blocks` blocks; read-only on `ctx`.
void TARNIX_encrypt_cascade_blocks(const TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks);
void TARNIX_decrypt_cascade_blocks(const TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks);
void TARNIX_encrypt_max_var_cascade_blocks(const TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks);
void TARNIX_decrypt_max_var_cascade_blocks(const TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks);

// Chained cascade over the next `blocks` blocks of the context's stream.
// Given a null context they return at once.
void TARNIX_CBC_encrypt_cascade_blocks(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks);
void TARNIX_CBC_decrypt_cascade_blocks(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks);

// The chained state of a context, and back.
void TARNIX_CBC_get_state(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state);
void TARNIX_CBC_set_state(TARNIX_CTX* ctx, const TARNIX_CBC_STATE* state);

// The chained cascade on the keyed context `ctx` (only read) from `state`,
// which is advanced as the context would be. A range of a stream starts from
// the block counter of its first block and the ciphertext block before it as
// the chain (`selector_in` and `selector` are only written).
void TARNIX_CBC_encrypt_cascade_range(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state, uint8_t* in, uint8_t* out,
                                      size_t blocks);
void TARNIX_CBC_decrypt_cascade_range(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state, uint8_t* in, uint8_t* out,
                                      size_t blocks);

// The chained encryption in two parts that may run on two threads, one a
// stretch of the stream ahead of the other. A block's plan is what its
// selector chooses: the shuffled stage list and the sub-key variant.
struct TARNIX_CBC_PLAN {
  uint8_t stage[8];
  uint8_t variant;
};

// The plans of the next `blocks` blocks from `state`'s block counter, made
// as the one-block operations make their selectors; `state` gets the advanced
// counter and the last block's `selector_in` and `selector` (its chain is
// neither read nor written).
void TARNIX_CBC_plan_range(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state, TARNIX_CBC_PLAN* plans, size_t blocks);

// Encrypts `blocks` blocks by their plans from `state`'s chain, which ends as
// the last ciphertext block (the other fields of `state` are left alone).
// TARNIX_CBC_plan_range and then this on the same blocks is
// TARNIX_CBC_encrypt_cascade_range.
void TARNIX_CBC_encrypt_planned(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state, const TARNIX_CBC_PLAN* plans,
                                uint8_t* in, uint8_t* out, size_t blocks);
