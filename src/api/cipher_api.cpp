// SPDX-License-Identifier: BSD-2-Clause
// The C API of the cipher: the TARNIX_ operations under exported C names, and
// whole buffers on several threads.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/api_internal.h"
#include "bench/parallel_blocks.h"
#include "bench/version.h"
#include "common/bytes.h"
#include "common/threads.h"
#include "core/tarnix_blocks.h"

static_assert(SORVEX_MIN_COMPLEXITY == TARNIX_MIN_COMPLEXITY && SORVEX_MAX_COMPLEXITY == TARNIX_MAX_COMPLEXITY,
              "complexity bounds");
static_assert(sizeof(sorvex_cbc_state) == sizeof(TARNIX_CBC_STATE), "chained state layout");
static_assert(offsetof(sorvex_cbc_state, chain) == offsetof(TARNIX_CBC_STATE, chain), "chained state layout");
static_assert(offsetof(sorvex_cbc_state, selector_in) == offsetof(TARNIX_CBC_STATE, selector_in),
              "chained state layout");
static_assert(offsetof(sorvex_cbc_state, selector) == offsetof(TARNIX_CBC_STATE, selector), "chained state layout");
static_assert(sizeof(sorvex_cbc_plan) == sizeof(TARNIX_CBC_PLAN), "plan layout");
static_assert(offsetof(sorvex_cbc_plan, variant) == offsetof(TARNIX_CBC_PLAN, variant), "plan layout");

namespace {

TARNIX_CBC_STATE* tarnix(sorvex_cbc_state* s) { return reinterpret_cast<TARNIX_CBC_STATE*>(s); }
const TARNIX_CBC_STATE* tarnix(const sorvex_cbc_state* s) { return reinterpret_cast<const TARNIX_CBC_STATE*>(s); }

bool keyed(const sorvex_ctx* ctx) { return ctx != nullptr && ctx->tarnix.key_arena != nullptr; }

// 0 when the context is keyed and the buffers are there (or no block is asked for).
int check(const sorvex_ctx* ctx, const void* in, const void* out, size_t blocks) {
  if (ctx == nullptr) return SORVEX_ERR_ARGUMENT;
  if (blocks > 0 && (in == nullptr || out == nullptr)) return SORVEX_ERR_ARGUMENT;
  return keyed(ctx) ? SORVEX_OK : SORVEX_ERR_NOT_KEYED;
}

using BlocksFn = void (*)(const TARNIX_CTX*, uint8_t*, uint8_t*, size_t);

// The fixed and variable cascades over a buffer that is only read: each
// batch is copied to the stack first (the operations wipe their input), so
// `out` may also be `in`.
void run_unchained(const TARNIX_CTX* ctx, BlocksFn fn, const uint8_t* in, uint8_t* out, size_t blocks,
                   unsigned threads) {
  constexpr size_t kSpan = 1024;  // blocks one thread takes at a time
  const long long spans = static_cast<long long>((blocks + kSpan - 1) / kSpan);
  const int team = static_cast<int>(std::max<long long>(1, std::min<long long>(threads, spans)));
#pragma omp parallel for num_threads(team) schedule(static) if (team > 1)
  for (long long s = 0; s < spans; ++s) {
    uint8_t batch[16 * TARNIX_BATCH_BLOCKS];
    const size_t end = std::min(blocks, static_cast<size_t>(s + 1) * kSpan);
    for (size_t b = static_cast<size_t>(s) * kSpan; b < end; b += TARNIX_BATCH_BLOCKS) {
      const size_t n = std::min(TARNIX_BATCH_BLOCKS, end - b);
      std::memcpy(batch, in + 16 * b, 16 * n);
      fn(ctx, batch, out + 16 * b, n);
    }
    sorvex::wipe(batch, sizeof batch);
  }
}

int run_buffer(const sorvex_ctx* ctx, int form, uint64_t start, const uint8_t* in, uint8_t* out,
               size_t blocks, unsigned threads, bool encrypt) {
  if (const int status = check(ctx, in, out, blocks)) return status;
  if (blocks == 0) return SORVEX_OK;
  if (blocks > SIZE_MAX / 16) return SORVEX_ERR_ARGUMENT;
  const uint8_t* in_end = in + 16 * blocks;
  const uint8_t* out_end = out + 16 * blocks;
  if (in != out && in < out_end && out < in_end) return SORVEX_ERR_ARGUMENT;  // partial overlap
  const unsigned team = sorvex::thread_count(threads);
  switch (form) {
    case SORVEX_FORM_CASCADE:
      run_unchained(&ctx->tarnix, encrypt ? TARNIX_encrypt_cascade_blocks : TARNIX_decrypt_cascade_blocks, in, out,
                    blocks, team);
      return SORVEX_OK;
    case SORVEX_FORM_VAR:
      run_unchained(&ctx->tarnix,
                    encrypt ? TARNIX_encrypt_max_var_cascade_blocks : TARNIX_decrypt_max_var_cascade_blocks, in,
                    out, blocks, team);
      return SORVEX_OK;
    case SORVEX_FORM_CBC: {
      // The chained operations advance a context: they run on a copy of this
      // one, which shares its read-only key arena and is wiped afterwards
      // (it holds the master cipher's key).
      if (in != out) std::memcpy(out, in, 16 * blocks);
      TARNIX_CTX stream = ctx->tarnix;
      TARNIX_CBC_start(&stream, start);
      if (encrypt) bench::encrypt_chunk(&stream, out, blocks, team);
      else bench::decrypt_chunk(&stream, out, blocks, team);
      sorvex::wipe(&stream, sizeof stream);
      return SORVEX_OK;
    }
  }
  return SORVEX_ERR_ARGUMENT;
}

}  // namespace

extern "C" {

const char* sorvex_version(void) { return bench::version_string(); }

sorvex_ctx* sorvex_ctx_new(void) {
  sorvex_ctx* ctx = static_cast<sorvex_ctx*>(std::calloc(1, sizeof(sorvex_ctx)));
  return ctx;
}

void sorvex_ctx_free(sorvex_ctx* ctx) {
  if (ctx == nullptr) return;
  TARNIX_release_key(&ctx->tarnix);
  sorvex::wipe(ctx, sizeof *ctx);
  std::free(ctx);
}

int sorvex_key_setup(sorvex_ctx* ctx, const uint8_t* key, uint32_t key_bits, uint32_t complexity) {
  if (ctx == nullptr || (key == nullptr && key_bits >= 8)) return SORVEX_ERR_ARGUMENT;
  TARNIX_release_key(&ctx->tarnix);
  const uint8_t none = 0;
  const int32_t status = TARNIX_key_setup(key ? key : &none, &ctx->tarnix, key_bits, complexity);
  if (status != 0) {
    TARNIX_release_key(&ctx->tarnix);
    return status == -2 ? SORVEX_ERR_KEY_TOO_LONG : SORVEX_ERR_MEMORY;
  }
  TARNIX_CBC_start(&ctx->tarnix, 0);
  return SORVEX_OK;
}

void sorvex_release_key(sorvex_ctx* ctx) {
  if (ctx != nullptr) TARNIX_release_key(&ctx->tarnix);
}

int sorvex_is_keyed(const sorvex_ctx* ctx) { return keyed(ctx) ? 1 : 0; }

int sorvex_self_test(void) { return TARNIX_self_test() ? 1 : 0; }

// The one-block operations take a non-const context in the crypto code; the
// fixed and variable cascades only read it.
#define SORVEX_ONE_BLOCK(name, op)                                        \
  int name(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out) {           \
    if (const int status = check(ctx, in, out, 1)) return status;         \
    op(const_cast<TARNIX_CTX*>(&ctx->tarnix), in, out);                   \
    return SORVEX_OK;                                                     \
  }
SORVEX_ONE_BLOCK(sorvex_encrypt_cascade, TARNIX_encrypt_cascade)
SORVEX_ONE_BLOCK(sorvex_decrypt_cascade, TARNIX_decrypt_cascade)
SORVEX_ONE_BLOCK(sorvex_encrypt_max_var_cascade, TARNIX_encrypt_max_var_cascade)
SORVEX_ONE_BLOCK(sorvex_decrypt_max_var_cascade, TARNIX_decrypt_max_var_cascade)
#undef SORVEX_ONE_BLOCK

int sorvex_cbc_start(sorvex_ctx* ctx, uint64_t start) {
  if (const int status = check(ctx, nullptr, nullptr, 0)) return status;
  TARNIX_CBC_start(&ctx->tarnix, start);
  return SORVEX_OK;
}

int sorvex_cbc_encrypt_cascade(sorvex_ctx* ctx, uint8_t* in, uint8_t* out) {
  if (const int status = check(ctx, in, out, 1)) return status;
  TARNIX_CBC_encrypt_cascade(&ctx->tarnix, in, out);
  return SORVEX_OK;
}

int sorvex_cbc_decrypt_cascade(sorvex_ctx* ctx, uint8_t* in, uint8_t* out) {
  if (const int status = check(ctx, in, out, 1)) return status;
  TARNIX_CBC_decrypt_cascade(&ctx->tarnix, in, out);
  return SORVEX_OK;
}

#define SORVEX_BLOCKS(name, op)                                                   \
  int name(const sorvex_ctx* ctx, uint8_t* in, uint8_t* out, size_t blocks) {     \
    if (const int status = check(ctx, in, out, blocks)) return status;            \
    op(&ctx->tarnix, in, out, blocks);                                            \
    return SORVEX_OK;                                                             \
  }
SORVEX_BLOCKS(sorvex_encrypt_cascade_blocks, TARNIX_encrypt_cascade_blocks)
SORVEX_BLOCKS(sorvex_decrypt_cascade_blocks, TARNIX_decrypt_cascade_blocks)
SORVEX_BLOCKS(sorvex_encrypt_max_var_cascade_blocks, TARNIX_encrypt_max_var_cascade_blocks)
SORVEX_BLOCKS(sorvex_decrypt_max_var_cascade_blocks, TARNIX_decrypt_max_var_cascade_blocks)
#undef SORVEX_BLOCKS

int sorvex_cbc_encrypt_cascade_blocks(sorvex_ctx* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  if (const int status = check(ctx, in, out, blocks)) return status;
  TARNIX_CBC_encrypt_cascade_blocks(&ctx->tarnix, in, out, blocks);
  return SORVEX_OK;
}

int sorvex_cbc_decrypt_cascade_blocks(sorvex_ctx* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  if (const int status = check(ctx, in, out, blocks)) return status;
  TARNIX_CBC_decrypt_cascade_blocks(&ctx->tarnix, in, out, blocks);
  return SORVEX_OK;
}

int sorvex_cbc_get_state(const sorvex_ctx* ctx, sorvex_cbc_state* state) {
  if (state == nullptr) return SORVEX_ERR_ARGUMENT;
  if (const int status = check(ctx, nullptr, nullptr, 0)) return status;
  TARNIX_CBC_get_state(&ctx->tarnix, tarnix(state));
  return SORVEX_OK;
}

int sorvex_cbc_set_state(sorvex_ctx* ctx, const sorvex_cbc_state* state) {
  if (state == nullptr) return SORVEX_ERR_ARGUMENT;
  if (const int status = check(ctx, nullptr, nullptr, 0)) return status;
  TARNIX_CBC_set_state(&ctx->tarnix, tarnix(state));
  return SORVEX_OK;
}

int sorvex_cbc_initial_state(const sorvex_ctx* ctx, uint64_t start, sorvex_cbc_state* state) {
  if (state == nullptr) return SORVEX_ERR_ARGUMENT;
  if (const int status = check(ctx, nullptr, nullptr, 0)) return status;
  TARNIX_CBC_get_state(&ctx->tarnix, tarnix(state));
  state->block_counter = start;
  std::memcpy(state->chain, ctx->tarnix.initial_chain, 16);
  return SORVEX_OK;
}

#define SORVEX_CBC_RANGE(name, op)                                                                     \
  int name(const sorvex_ctx* ctx, sorvex_cbc_state* state, uint8_t* in, uint8_t* out, size_t blocks) {   \
    if (state == nullptr) return SORVEX_ERR_ARGUMENT;                                                    \
    if (const int status = check(ctx, in, out, blocks)) return status;                                   \
    op(&ctx->tarnix, tarnix(state), in, out, blocks);                                                    \
    return SORVEX_OK;                                                                                    \
  }
SORVEX_CBC_RANGE(sorvex_cbc_encrypt_cascade_range, TARNIX_CBC_encrypt_cascade_range)
SORVEX_CBC_RANGE(sorvex_cbc_decrypt_cascade_range, TARNIX_CBC_decrypt_cascade_range)
#undef SORVEX_CBC_RANGE

int sorvex_cbc_plan_range(const sorvex_ctx* ctx, sorvex_cbc_state* state, sorvex_cbc_plan* plans, size_t blocks) {
  if (state == nullptr || (plans == nullptr && blocks > 0)) return SORVEX_ERR_ARGUMENT;
  if (const int status = check(ctx, nullptr, nullptr, 0)) return status;
  TARNIX_CBC_plan_range(&ctx->tarnix, tarnix(state), reinterpret_cast<TARNIX_CBC_PLAN*>(plans), blocks);
  return SORVEX_OK;
}

int sorvex_cbc_encrypt_planned(const sorvex_ctx* ctx, sorvex_cbc_state* state, const sorvex_cbc_plan* plans,
                               uint8_t* in, uint8_t* out, size_t blocks) {
  if (state == nullptr || (plans == nullptr && blocks > 0)) return SORVEX_ERR_ARGUMENT;
  if (const int status = check(ctx, in, out, blocks)) return status;
  TARNIX_CBC_encrypt_planned(&ctx->tarnix, tarnix(state), reinterpret_cast<const TARNIX_CBC_PLAN*>(plans), in, out,
                             blocks);
  return SORVEX_OK;
}

int sorvex_encrypt(const sorvex_ctx* ctx, int form, uint64_t start, const uint8_t* in, uint8_t* out,
                   size_t blocks, unsigned threads) {
  return run_buffer(ctx, form, start, in, out, blocks, threads, true);
}

int sorvex_decrypt(const sorvex_ctx* ctx, int form, uint64_t start, const uint8_t* in, uint8_t* out,
                   size_t blocks, unsigned threads) {
  return run_buffer(ctx, form, start, in, out, blocks, threads, false);
}

void sorvex_free(void* memory) { std::free(memory); }

}  // extern "C"
