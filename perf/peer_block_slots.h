// SPDX-License-Identifier: BSD-2-Clause
// The peers' block slots of one cipher, keyed and checked, for timing the
// cascade's stages on the peers beside the cascade itself.
#pragma once

#include <vector>

#include "core/tarnix.h"

namespace perf {

struct PeerBlockSlot {
  const char* lib;
  TARNIX_BLOCK_FN encrypt, decrypt;
  const void* cell;  // keyed under perf::kCascadeKey
};

// Every peer slot of the cipher in initial slot `initial` (Anubis, SEED, RC6,
// Camellia, CAST-256, Serpent, AES, Twofish) that passes its published vector
// and leaves its input as our slot does; for Anubis libtomcrypt's tweaked
// cipher, as a cost stand-in. Defined in bench_tarnix_peers.cpp.
std::vector<PeerBlockSlot> peer_block_slots(int initial);

}  // namespace perf
