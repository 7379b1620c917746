// SPDX-License-Identifier: BSD-2-Clause
// The eight block ciphers, many blocks per call.
//
// Each function runs `blocks` consecutive 16-byte blocks from `in` to `out`
// with the bytes the cipher's one-block slot adapter gives for each block (so
// Camellia reads and writes its words most significant byte first, as its
// slot does). `out` may equal `in` (in place); otherwise the two must not
// overlap, and `in` is left unchanged. Nothing is allocated.
//
// Every cipher has named paths of its own for these forms (families
// aes_blocks, serpent_blocks, rc6_blocks, twofish_blocks, cast256_blocks,
// anubis_blocks, seed_blocks and camellia_blocks, chosen by measurement apart
// from the one-block paths); Twofish builds its key-dependent g tables once
// per call of enough blocks on every path; portable SEED and CAST-256 run four
// blocks at a time so that their table lookups overlap, and so does portable
// Camellia on its portable F function; portable Anubis runs a loop over its
// one-block code (its path "interleaved" two blocks at a time).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/aes.h"
#include "cipher/anubis.h"
#include "cipher/camellia.h"
#include "cipher/cast256.h"
#include "cipher/rc6.h"
#include "cipher/seed.h"
#include "cipher/serpent.h"
#include "cipher/twofish.h"
#include "common/paths.h"

void aes_encrypt_blocks(const AES_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void aes_decrypt_blocks(const AES_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void twofish_encrypt_blocks(const TWOFISH_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void twofish_decrypt_blocks(const TWOFISH_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void serpent_encrypt_blocks(const SERPENT_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void serpent_decrypt_blocks(const SERPENT_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
// 128-bit key tables; words most significant byte first, as the slot.
void camellia_encrypt_blocks(const CAMELLIA_KEY_TABLE table, const uint8_t* in, uint8_t* out, size_t blocks);
void camellia_decrypt_blocks(const CAMELLIA_KEY_TABLE table, const uint8_t* in, uint8_t* out, size_t blocks);
void rc6_encrypt_blocks(const RC6_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void rc6_decrypt_blocks(const RC6_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void seed_encrypt_blocks(const SEED_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void seed_decrypt_blocks(const SEED_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void anubis_encrypt_blocks(const ANUBIS_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void anubis_decrypt_blocks(const ANUBIS_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cast256_encrypt_blocks(const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cast256_decrypt_blocks(const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks);

// The same on a slot's key context (a cell of the cascade's key arena).
typedef void (*CIPHER_BLOCKS_FN)(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);

void cipher_slot_aes_encrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_aes_decrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_twofish_encrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_twofish_decrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_serpent_encrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_serpent_decrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_camellia_encrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_camellia_decrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_rc6_encrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_rc6_decrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_seed_encrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_seed_decrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_anubis_encrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_anubis_decrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_cast256_encrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cipher_slot_cast256_decrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);

namespace sorvex {

// One path of a many-blocks family: both directions on a slot key context.
struct BlocksPath {
  CIPHER_BLOCKS_FN encrypt;
  CIPHER_BLOCKS_FN decrypt;
};

extern const BlocksPath kAesBlocksPaths[];
extern const BlocksPath kSerpentBlocksPaths[];
extern const BlocksPath kRc6BlocksPaths[];
extern const BlocksPath kTwofishBlocksPaths[];
extern const BlocksPath kCast256BlocksPaths[];
extern const BlocksPath kAnubisBlocksPaths[];
extern const BlocksPath kSeedBlocksPaths[];
extern const BlocksPath kCamelliaBlocksPaths[];

// The hardware forms, each only to be run where its family's PathInfo says.
void aes_encrypt_blocks_ni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void aes_decrypt_blocks_ni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void aes_encrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void aes_decrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void aes_encrypt_blocks_vaes256(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void aes_decrypt_blocks_vaes256(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void serpent_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void serpent_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void serpent_encrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void serpent_decrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void rc6_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void rc6_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void rc6_encrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void rc6_decrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void twofish_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void twofish_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cast256_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cast256_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void twofish_encrypt_blocks_vbmi(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void twofish_decrypt_blocks_vbmi(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cast256_encrypt_blocks_vbmi(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cast256_decrypt_blocks_vbmi(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void anubis_encrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void anubis_decrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void twofish_encrypt_blocks_bmi1(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void twofish_decrypt_blocks_bmi1(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cast256_encrypt_blocks_bmi1(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void cast256_decrypt_blocks_bmi1(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void anubis_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void anubis_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void seed_encrypt_blocks_gfni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void seed_decrypt_blocks_gfni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
// S1 and S2 of SEED for every byte as the gfni path computes them (for tests).
void seed_sboxes_gfni(uint8_t s1[256], uint8_t s2[256]);
void seed_encrypt_blocks_aesni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void seed_decrypt_blocks_aesni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void seed_encrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void seed_decrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
// The same as the aesni and vaes paths compute them.
void seed_sboxes_aesni(uint8_t s1[256], uint8_t s2[256]);
void seed_sboxes_vaes(uint8_t s1[256], uint8_t s2[256]);
void camellia_encrypt_blocks_gfni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void camellia_decrypt_blocks_gfni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
// SBOX1 to SBOX4 of Camellia for every byte as the gfni path computes them.
void camellia_sboxes_gfni(uint8_t s[4][256]);
void camellia_encrypt_blocks_aesni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void camellia_decrypt_blocks_aesni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void camellia_encrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void camellia_decrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
// The same as the aesni and vaes paths compute them, through AESENCLAST (the
// rounds from the left half) or AESDECLAST (those from the right half).
void camellia_sboxes_aesni(uint8_t s[4][256], bool aesdeclast);
void camellia_sboxes_vaes(uint8_t s[4][256], bool aesdeclast);

// Twofish's key-dependent g tables (4 KiB of key material: wipe after use).
void twofish_fill_g_tables(const TWOFISH_CTX* ctx, uint32_t table[4][256]);
// Twofish's q0 and q1 (read-only constants).
const uint8_t (&twofish_q_tables())[2][256];
// SEED's SS0 to SS3 (read-only constants).
const uint32_t (&seed_ss_tables())[4][256];
// SEED with four blocks in flight, so that their table lookups overlap.
void seed_crypt_blocks_interleaved(const SEED_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks,
                                   bool decrypt);
// CAST-256's S1 to S4 (read-only constants), and CAST-256 with four blocks
// in flight.
const uint32_t (&cast256_sboxes())[4][256];
void cast256_crypt_blocks_interleaved(const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks,
                                      bool decrypt);
// Camellia (128-bit key tables) with four blocks in flight.
void camellia_crypt_blocks_interleaved(const uint32_t* table, const uint8_t* in, uint8_t* out, size_t blocks,
                                       bool decrypt);
// Anubis two blocks at a time on the one-block table rounds (path
// "interleaved" of anubis_blocks, any machine).
void anubis_encrypt_blocks_interleaved(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
void anubis_decrypt_blocks_interleaved(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks);
// From this many blocks a call builds the tables (fewer run block by block).
constexpr size_t kTwofishTableBlocks = 16;
void twofish_crypt_blocks_tables(const TWOFISH_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks,
                                 bool decrypt);
// Twofish's one-block code over `blocks` blocks, in place in `out`: for calls
// too short to pay for building tables.
void twofish_crypt_blocks_one_by_one(const TWOFISH_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks,
                                     bool decrypt);

}  // namespace sorvex
