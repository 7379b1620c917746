// SPDX-License-Identifier: BSD-2-Clause
// Ownership of the key arena.
#include <cstdlib>

#include "core/tarnix.h"
#include "common/bytes.h"

void TARNIX_release_key(TARNIX_CTX* ctx) {
  if (ctx == nullptr || ctx->key_arena == nullptr) return;
  sorvex::wipe(ctx->key_arena, TARNIX_ARENA_BYTES);
  std::free(ctx->key_arena);
  ctx->key_arena = nullptr;
}
