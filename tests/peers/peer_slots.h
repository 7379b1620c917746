// SPDX-License-Identifier: BSD-2-Clause
// Slot functions of the Sorvex key schedule backed by peer libraries, so the
// same schedule can run on other libraries' primitives. Each function has the
// exact signature of the corresponding slot type and reproduces our adapter's
// byte order, digest length and in-place or separate-output behaviour:
//
//   hash slots   0 Whirlpool (64)  1 HAVAL 3 passes, 256 bits (32)  2 Tiger/192 (24,
//                words a, b, c most significant byte first)  3 RIPEMD-320 (40)  4 SHA-256 (32)
//   cipher slots 0 Anubis (separate)  1 SEED (in place)  2 RC6 (separate)
//                3 Camellia (separate)  4 CAST-256 (in place, 32-bit words least
//                significant byte first)  5 Serpent (in place, NESSIE order)
//                6 AES (in place)  7 Twofish (in place)
//
// Key state. A peer's key object is often bigger than a 1204-byte cell or keeps
// its round keys on the heap, so each thread keeps, per cipher and library, a
// ring of 256 objects constructed (and keyed once) when the thread first keys
// that cipher. A key-setup slot keys the next object of the ring and stores
// only its address in the cell; the block slots read the address back. The key schedule's live
// cells are its last 130 key setups (master cipher, 128 arena cells, the final
// one), so no live object is re-keyed within one key setup; a context keyed
// through these slots stays usable until the next key setup through them on
// the same thread.
//
// Anubis: no installed library has the original S-box. The slot offered here
// is libtomcrypt's tweaked Anubis, a cost stand-in only (it gives other
// results); a caller that needs the real cipher puts its own Anubis adapters
// into cipher slot 0.
//
// The slots call the same wrappers of the peer libraries as peer_hashes.h and
// peer_block_ciphers.h serve, directly rather than through a virtual call.
// This header includes no peer library header and none of the project's.
#pragma once

#include <cstdint>
#include <vector>

#include "peer_block_ciphers.h"
#include "peer_hashes.h"

namespace peer {

// Identical to the key schedule's slot types.
typedef int32_t (*SlotHashFn)(const uint8_t* data, uint32_t length, uint8_t* output);
typedef int32_t (*SlotKeyFn)(const uint8_t* key16, void* key_ctx);
typedef int32_t (*SlotBlockFn)(const void* key_ctx, uint8_t* in16, uint8_t* out16);

// Slot tables in the schedule's initial order, with the library behind each slot.
struct SlotTable {
  SlotHashFn hash[5];
  SlotKeyFn key[8];
  SlotBlockFn encrypt[8];
  SlotBlockFn decrypt[8];
  const char* hash_lib[5];
  const char* cipher_lib[8];
};

struct HashSlotPeer {
  const char* lib;  // "openssl", "cryptopp", "botan", "gcrypt", "tomcrypt", "mhash"
  SlotHashFn fn;
};

struct CipherSlotPeer {
  const char* lib;  // as above; "tomcrypt-tweaked" for the Anubis stand-in
  SlotKeyFn key;
  SlotBlockFn encrypt;
  SlotBlockFn decrypt;
};

// "whirlpool", "haval", "tiger", "ripemd320", "sha256".
const char* hash_slot_name(int slot);
// "anubis", "seed", "rc6", "camellia", "cast256", "serpent", "aes", "twofish".
const char* cipher_slot_name(int slot);

// The function of an initial hash slot and the cipher of an initial cipher
// slot (Cipher::anubis_tweaked for slot 0).
Hash hash_slot_function(int slot);
Cipher cipher_slot_cipher(int slot);

// Every library that offers the primitive of that initial slot, as slot functions.
std::vector<HashSlotPeer> hash_slot_peers(int slot);
std::vector<CipherSlotPeer> cipher_slot_peers(int slot);

// The fastest library per slot, as measured by the slot cost rows of
// sorvex-perf (cipher: key setup plus one block; hash: one call on 192 to
// 511 bytes). Cipher slot 0 holds the tweaked Anubis stand-in.
SlotTable fastest_slot_table();

// libtomcrypt's own known-answer test of its (tweaked) Anubis, the check of
// the stand-in before it is timed.
bool anubis_stand_in_self_test();

}  // namespace peer
