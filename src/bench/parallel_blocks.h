// SPDX-License-Identifier: BSD-2-Clause
// The cipher's multi-block operations on every core, for the bulk streams and
// the file commands. Threads only read the shared context; each writes its
// own range of the output and keeps its own copy of the chained state.
//
// `threads` 0 means the count of the one thread policy (OMP_NUM_THREADS, else
// every CPU of the affinity mask); any count gives the same
// bytes. A command resolves it once, with worker_threads, and runs with
// that count to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "bench/workloads.h"
#include "core/tarnix.h"

namespace bench {

// The cores this process may use (its CPU affinity mask).
unsigned machine_cores();

// The number of threads a request of `threads` runs on: the one thread
// policy's count (sorvex::thread_count: the request, else OMP_NUM_THREADS,
// else the CPUs of the affinity mask).
unsigned worker_threads(unsigned threads);

// Plaintext block i of a bulk stream: for the fixed and variable cascades the
// 64-bit number i, its lower half in bytes 0..3 and its upper half in bytes
// 4..7, least significant byte first, zeros after it; for the chained cascade
// all zeros. For i below 2^32 this is make_plaintext_block's block.
void bulk_plaintext_block(TARNIX_FORM form, uint64_t i, uint8_t block[16]);

// The ciphertext of blocks [first, first + blocks) of a bulk stream under the
// keyed `ctx`, into `out` (16 * blocks bytes). The fixed and variable forms
// only read `ctx` and split the range among the threads. The chained form
// continues the context's own stream, whose block counter must be `first`
// (the bench primes it with 0); each block chains to the one before, so it
// runs on one thread, with the selectors made a batch ahead.
void bulk_encrypt_blocks(TARNIX_CTX* ctx, TARNIX_FORM form, uint64_t first, uint8_t* out, size_t blocks,
                         unsigned threads);

// bulk_encrypt_blocks, while one thread first runs `alongside` (the bulk
// command writes the buffer computed before) and then joins the others; the
// chained form computes on one thread while another writes. `alongside` runs
// exactly once, also on one thread (after which the blocks are computed), and
// its result is returned.
bool bulk_encrypt_blocks_alongside(TARNIX_CTX* ctx, TARNIX_FORM form, uint64_t first, uint8_t* out, size_t blocks,
                                   unsigned threads, const std::function<bool()>& alongside);

// The next `blocks` blocks of a file's chained stream, in place in `chunk`.
// The context advances as after that many one-block calls. Encryption chains
// each block to the one before: with two threads or more, a second thread
// makes the selectors of the next stretch of blocks while the first runs the
// stages of this one. Decryption splits the chunk among the threads.
void encrypt_chunk(TARNIX_CTX* ctx, uint8_t* chunk, size_t blocks, unsigned threads);
void decrypt_chunk(TARNIX_CTX* ctx, uint8_t* chunk, size_t blocks, unsigned threads);

// decrypt_chunk, while one thread of the team first runs `alongside` (the file
// command writes its previous pass and reads its next one meanwhile) and then
// joins the others. `alongside` must not touch `chunk`; it runs exactly once,
// also on one thread, and its result is returned.
bool decrypt_chunk_alongside(TARNIX_CTX* ctx, uint8_t* chunk, size_t blocks, unsigned threads,
                             const std::function<bool()>& alongside);

}  // namespace bench
