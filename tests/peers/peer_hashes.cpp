// SPDX-License-Identifier: BSD-2-Clause
#include "peer_hashes.h"

#include "peer_hash_wrappers.h"

namespace peer {

std::vector<NamedHash> hash_peers(Hash h) {
  std::vector<NamedHash> out;
  for (const wrap::HashPeer& p : wrap::kHashPeers) {
    if (p.hash == h) out.push_back({p.library, p.fn});
  }
  return out;
}

}  // namespace peer
