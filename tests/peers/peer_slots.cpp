// SPDX-License-Identifier: BSD-2-Clause
#include "peer_slots.h"

#include <cstring>
#include <memory>
#include <utility>

#include "peer_cipher_wrappers.h"
#include "peer_hash_wrappers.h"

namespace peer {
namespace {

constexpr unsigned kRingSize = 256;  // > 130 live key setups of one schedule

// The primitive of each initial slot; slot 0 is the tweaked Anubis stand-in.
constexpr Cipher kSlotCipher[8] = {Cipher::anubis_tweaked, Cipher::seed,    Cipher::rc6, Cipher::camellia,
                                   Cipher::cast256,        Cipher::serpent, Cipher::aes, Cipher::twofish};
constexpr Hash kSlotHash[5] = {Hash::whirlpool, Hash::haval256, Hash::tiger, Hash::ripemd320, Hash::sha256};

// How our adapter of a slot treats its blocks: a separate output, in place,
// or in place with 32-bit words least significant byte first (our CAST-256;
// the libraries follow RFC 2612).
enum class Shape { separate, in_place, in_place_swapped };
constexpr Shape kSlotShape[8] = {Shape::separate, Shape::in_place, Shape::separate, Shape::separate,
                                 Shape::in_place_swapped, Shape::in_place, Shape::in_place, Shape::in_place};

// Reverses the bytes of each 4-byte group.
void swap_words(uint8_t* out, const uint8_t* in) {
  for (int i = 0; i < 16; i += 4) {
    const uint8_t a = in[i], b = in[i + 1], c = in[i + 2], d = in[i + 3];
    out[i] = d;
    out[i + 1] = c;
    out[i + 2] = b;
    out[i + 3] = a;
  }
}

// ---- the ring of key objects and the three slot functions over it

// Each object is keyed once when the ring is made, so that the library's
// one-time work per object (a fetched cipher, an opened handle, a created
// object) is not part of a timed key setup.
template <class W>
W* next_object() {
  struct Ring {
    std::unique_ptr<W[]> objects{new W[kRingSize]};
    unsigned next = 0;
    Ring() {
      static const uint8_t kZero[16] = {};
      for (unsigned i = 0; i < kRingSize; ++i) objects[i].set_key(kZero, 16);
    }
  };
  thread_local Ring ring;
  W* p = &ring.objects[ring.next];
  ring.next = (ring.next + 1) % kRingSize;
  return p;
}

template <class W>
W* object_in(const void* cell) {
  W* p;
  std::memcpy(&p, cell, sizeof p);
  return p;
}

template <class W, Shape S>
int32_t key_slot(const uint8_t* key16, void* cell) {
  W* p = next_object<W>();
  if constexpr (S == Shape::in_place_swapped) {
    uint8_t k[16];
    swap_words(k, key16);
    p->set_key(k, 16);
  } else {
    p->set_key(key16, 16);
  }
  std::memcpy(cell, &p, sizeof p);
  return 0;
}

template <class W, Shape S, bool Encrypt>
int32_t block_slot(const void* cell, uint8_t* in16, uint8_t* out16) {
  W* p = object_in<W>(cell);
  if constexpr (S == Shape::separate) {
    if (Encrypt) p->encrypt(in16, out16);
    else p->decrypt(in16, out16);
  } else if constexpr (S == Shape::in_place) {
    if (Encrypt) p->encrypt(in16, in16);
    else p->decrypt(in16, in16);
    std::memcpy(out16, in16, 16);
  } else {
    uint8_t b[16];
    swap_words(b, in16);
    if (Encrypt) p->encrypt(b, b);
    else p->decrypt(b, b);
    swap_words(in16, b);
    std::memcpy(out16, in16, 16);
  }
  return 0;
}

template <class W, Shape S>
CipherSlotPeer cipher_peer(const char* lib) {
  return {lib, key_slot<W, S>, block_slot<W, S, true>, block_slot<W, S, false>};
}

std::vector<CipherSlotPeer> make_cipher_peers(int slot) {
  std::vector<CipherSlotPeer> out;
  if (slot < 0 || slot >= 8) return out;
  const Shape shape = kSlotShape[slot];
  wrap::for_each_cipher_wrapper([&](Cipher c, const char* lib, auto tag) {
    using W = typename decltype(tag)::type;
    if (c != kSlotCipher[slot]) return;
    switch (shape) {
      case Shape::separate: out.push_back(cipher_peer<W, Shape::separate>(lib)); break;
      case Shape::in_place: out.push_back(cipher_peer<W, Shape::in_place>(lib)); break;
      case Shape::in_place_swapped: out.push_back(cipher_peer<W, Shape::in_place_swapped>(lib)); break;
    }
  });
  return out;
}

// ---- hashes: entry I of the peers' hash table as a slot function

template <size_t I>
int32_t hash_slot(const uint8_t* data, uint32_t length, uint8_t* out) {
  constexpr HashFn fn = wrap::kHashPeers[I].fn;
  fn(data, length, out);
  return static_cast<int32_t>(digest_bytes(wrap::kHashPeers[I].hash));
}

template <size_t... I>
std::vector<HashSlotPeer> hash_slots_of(Hash h, std::index_sequence<I...>) {
  std::vector<HashSlotPeer> out;
  const auto add = [&](size_t i, SlotHashFn fn) {
    if (wrap::kHashPeers[i].hash == h && wrap::kHashPeers[i].slot) out.push_back({wrap::kHashPeers[i].library, fn});
  };
  (add(I, hash_slot<I>), ...);
  return out;
}

std::vector<HashSlotPeer> make_hash_peers(int slot) {
  if (slot < 0 || slot >= 5) return {};
  constexpr size_t kCount = sizeof wrap::kHashPeers / sizeof wrap::kHashPeers[0];
  return hash_slots_of(kSlotHash[slot], std::make_index_sequence<kCount>{});
}

// Winners of the "<primitive>/slot/<lib>" rows of sorvex-perf (best of 3 to
// 10 rounds, ns per call; close calls re-run): Whirlpool gcrypt 1878, cryptopp
// 2295; HAVAL mhash only; Tiger cryptopp 720, gcrypt 733; RIPEMD-320 tomcrypt
// 1304, cryptopp 1458; SHA-256 openssl 354, gcrypt 362. SEED openssl 256,
// tomcrypt 256 (openssl ahead in two runs of three); RC6 tomcrypt 334,
// cryptopp 1591; Camellia openssl 129, botan 186; CAST-256 botan 1453,
// cryptopp 1970; Serpent gcrypt 452, botan 660; AES botan 69, gcrypt 92,
// openssl EVP 313; Twofish gcrypt 1058, botan 1239.
constexpr const char* kFastestHash[5] = {"gcrypt", "mhash", "cryptopp", "tomcrypt", "openssl"};
constexpr const char* kFastestCipher[8] = {"tomcrypt-tweaked", "openssl", "tomcrypt", "openssl",
                                           "botan",            "gcrypt",  "botan",    "gcrypt"};

}  // namespace

const char* hash_slot_name(int slot) {
  static const char* const kNames[5] = {"whirlpool", "haval", "tiger", "ripemd320", "sha256"};
  return slot >= 0 && slot < 5 ? kNames[slot] : "?";
}

const char* cipher_slot_name(int slot) {
  static const char* const kNames[8] = {"anubis", "seed", "rc6", "camellia", "cast256", "serpent", "aes", "twofish"};
  return slot >= 0 && slot < 8 ? kNames[slot] : "?";
}

Hash hash_slot_function(int slot) { return kSlotHash[slot >= 0 && slot < 5 ? slot : 0]; }
Cipher cipher_slot_cipher(int slot) { return kSlotCipher[slot >= 0 && slot < 8 ? slot : 0]; }

std::vector<HashSlotPeer> hash_slot_peers(int slot) { return make_hash_peers(slot); }
std::vector<CipherSlotPeer> cipher_slot_peers(int slot) { return make_cipher_peers(slot); }

SlotTable fastest_slot_table() {
  SlotTable t{};
  for (int i = 0; i < 5; ++i) {
    for (const HashSlotPeer& p : make_hash_peers(i)) {
      if (std::strcmp(p.lib, kFastestHash[i]) == 0) {
        t.hash[i] = p.fn;
        t.hash_lib[i] = p.lib;
      }
    }
  }
  for (int i = 0; i < 8; ++i) {
    for (const CipherSlotPeer& p : make_cipher_peers(i)) {
      if (std::strcmp(p.lib, kFastestCipher[i]) == 0) {
        t.key[i] = p.key;
        t.encrypt[i] = p.encrypt;
        t.decrypt[i] = p.decrypt;
        t.cipher_lib[i] = p.lib;
      }
    }
  }
  return t;
}

bool anubis_stand_in_self_test() { return anubis_test() == CRYPT_OK; }

}  // namespace peer
