// SPDX-License-Identifier: BSD-2-Clause
// SEED as specified in RFC 4269 (KISA): a 16-round Feistel network whose round
// function F mixes the right half with two round-key words through three
// applications of the G function. G is table-driven: the four SS tables of the
// RFC combine the S-boxes S1 and S2 with the byte masks of G, so that
// G(x) = SS0[x0] ^ SS1[x1] ^ SS2[x2] ^ SS3[x3] for the bytes x0 (least
// significant) to x3 of x.
#include "cipher/seed.h"

#include <cstring>

#include "cipher/slot_adapter.h"
#include "common/bytes.h"
#include "common/compiler.h"

// ---- Constants and tables ---------------------------------------------------

namespace sorvex {
namespace {

// SS0 and SS1 of RFC 4269.
constexpr uint32_t kSS01[2][256] = {{  // SS0
    0x2989a1a8, 0x05858184, 0x16c6d2d4, 0x13c3d3d0, 0x14445054, 0x1d0d111c,
    0x2c8ca0ac, 0x25052124, 0x1d4d515c, 0x03434340, 0x18081018, 0x1e0e121c,
    0x11415150, 0x3cccf0fc, 0x0acac2c8, 0x23436360, 0x28082028, 0x04444044,
    0x20002020, 0x1d8d919c, 0x20c0e0e0, 0x22c2e2e0, 0x08c8c0c8, 0x17071314,
    0x2585a1a4, 0x0f8f838c, 0x03030300, 0x3b4b7378, 0x3b8bb3b8, 0x13031310,
    0x12c2d2d0, 0x2ecee2ec, 0x30407070, 0x0c8c808c, 0x3f0f333c, 0x2888a0a8,
    0x32023230, 0x1dcdd1dc, 0x36c6f2f4, 0x34447074, 0x2ccce0ec, 0x15859194,
    0x0b0b0308, 0x17475354, 0x1c4c505c, 0x1b4b5358, 0x3d8db1bc, 0x01010100,
    0x24042024, 0x1c0c101c, 0x33437370, 0x18889098, 0x10001010, 0x0cccc0cc,
    0x32c2f2f0, 0x19c9d1d8, 0x2c0c202c, 0x27c7e3e4, 0x32427270, 0x03838380,
    0x1b8b9398, 0x11c1d1d0, 0x06868284, 0x09c9c1c8, 0x20406060, 0x10405050,
    0x2383a3a0, 0x2bcbe3e8, 0x0d0d010c, 0x3686b2b4, 0x1e8e929c, 0x0f4f434c,
    0x3787b3b4, 0x1a4a5258, 0x06c6c2c4, 0x38487078, 0x2686a2a4, 0x12021210,
    0x2f8fa3ac, 0x15c5d1d4, 0x21416160, 0x03c3c3c0, 0x3484b0b4, 0x01414140,
    0x12425250, 0x3d4d717c, 0x0d8d818c, 0x08080008, 0x1f0f131c, 0x19899198,
    0x00000000, 0x19091118, 0x04040004, 0x13435350, 0x37c7f3f4, 0x21c1e1e0,
    0x3dcdf1fc, 0x36467274, 0x2f0f232c, 0x27072324, 0x3080b0b0, 0x0b8b8388,
    0x0e0e020c, 0x2b8ba3a8, 0x2282a2a0, 0x2e4e626c, 0x13839390, 0x0d4d414c,
    0x29496168, 0x3c4c707c, 0x09090108, 0x0a0a0208, 0x3f8fb3bc, 0x2fcfe3ec,
    0x33c3f3f0, 0x05c5c1c4, 0x07878384, 0x14041014, 0x3ecef2fc, 0x24446064,
    0x1eced2dc, 0x2e0e222c, 0x0b4b4348, 0x1a0a1218, 0x06060204, 0x21012120,
    0x2b4b6368, 0x26466264, 0x02020200, 0x35c5f1f4, 0x12829290, 0x0a8a8288,
    0x0c0c000c, 0x3383b3b0, 0x3e4e727c, 0x10c0d0d0, 0x3a4a7278, 0x07474344,
    0x16869294, 0x25c5e1e4, 0x26062224, 0x00808080, 0x2d8da1ac, 0x1fcfd3dc,
    0x2181a1a0, 0x30003030, 0x37073334, 0x2e8ea2ac, 0x36063234, 0x15051114,
    0x22022220, 0x38083038, 0x34c4f0f4, 0x2787a3a4, 0x05454144, 0x0c4c404c,
    0x01818180, 0x29c9e1e8, 0x04848084, 0x17879394, 0x35053134, 0x0bcbc3c8,
    0x0ecec2cc, 0x3c0c303c, 0x31417170, 0x11011110, 0x07c7c3c4, 0x09898188,
    0x35457174, 0x3bcbf3f8, 0x1acad2d8, 0x38c8f0f8, 0x14849094, 0x19495158,
    0x02828280, 0x04c4c0c4, 0x3fcff3fc, 0x09494148, 0x39093138, 0x27476364,
    0x00c0c0c0, 0x0fcfc3cc, 0x17c7d3d4, 0x3888b0b8, 0x0f0f030c, 0x0e8e828c,
    0x02424240, 0x23032320, 0x11819190, 0x2c4c606c, 0x1bcbd3d8, 0x2484a0a4,
    0x34043034, 0x31c1f1f0, 0x08484048, 0x02c2c2c0, 0x2f4f636c, 0x3d0d313c,
    0x2d0d212c, 0x00404040, 0x3e8eb2bc, 0x3e0e323c, 0x3c8cb0bc, 0x01c1c1c0,
    0x2a8aa2a8, 0x3a8ab2b8, 0x0e4e424c, 0x15455154, 0x3b0b3338, 0x1cccd0dc,
    0x28486068, 0x3f4f737c, 0x1c8c909c, 0x18c8d0d8, 0x0a4a4248, 0x16465254,
    0x37477374, 0x2080a0a0, 0x2dcde1ec, 0x06464244, 0x3585b1b4, 0x2b0b2328,
    0x25456164, 0x3acaf2f8, 0x23c3e3e0, 0x3989b1b8, 0x3181b1b0, 0x1f8f939c,
    0x1e4e525c, 0x39c9f1f8, 0x26c6e2e4, 0x3282b2b0, 0x31013130, 0x2acae2e8,
    0x2d4d616c, 0x1f4f535c, 0x24c4e0e4, 0x30c0f0f0, 0x0dcdc1cc, 0x08888088,
    0x16061214, 0x3a0a3238, 0x18485058, 0x14c4d0d4, 0x22426260, 0x29092128,
    0x07070304, 0x33033330, 0x28c8e0e8, 0x1b0b1318, 0x05050104, 0x39497178,
    0x10809090, 0x2a4a6268, 0x2a0a2228, 0x1a8a9298,
}, {  // SS1
    0x38380830, 0xe828c8e0, 0x2c2d0d21, 0xa42686a2, 0xcc0fcfc3, 0xdc1eced2,
    0xb03383b3, 0xb83888b0, 0xac2f8fa3, 0x60204060, 0x54154551, 0xc407c7c3,
    0x44044440, 0x6c2f4f63, 0x682b4b63, 0x581b4b53, 0xc003c3c3, 0x60224262,
    0x30330333, 0xb43585b1, 0x28290921, 0xa02080a0, 0xe022c2e2, 0xa42787a3,
    0xd013c3d3, 0x90118191, 0x10110111, 0x04060602, 0x1c1c0c10, 0xbc3c8cb0,
    0x34360632, 0x480b4b43, 0xec2fcfe3, 0x88088880, 0x6c2c4c60, 0xa82888a0,
    0x14170713, 0xc404c4c0, 0x14160612, 0xf434c4f0, 0xc002c2c2, 0x44054541,
    0xe021c1e1, 0xd416c6d2, 0x3c3f0f33, 0x3c3d0d31, 0x8c0e8e82, 0x98188890,
    0x28280820, 0x4c0e4e42, 0xf436c6f2, 0x3c3e0e32, 0xa42585a1, 0xf839c9f1,
    0x0c0d0d01, 0xdc1fcfd3, 0xd818c8d0, 0x282b0b23, 0x64264662, 0x783a4a72,
    0x24270723, 0x2c2f0f23, 0xf031c1f1, 0x70324272, 0x40024242, 0xd414c4d0,
    0x40014141, 0xc000c0c0, 0x70334373, 0x64274763, 0xac2c8ca0, 0x880b8b83,
    0xf437c7f3, 0xac2d8da1, 0x80008080, 0x1c1f0f13, 0xc80acac2, 0x2c2c0c20,
    0xa82a8aa2, 0x34340430, 0xd012c2d2, 0x080b0b03, 0xec2ecee2, 0xe829c9e1,
    0x5c1d4d51, 0x94148490, 0x18180810, 0xf838c8f0, 0x54174753, 0xac2e8ea2,
    0x08080800, 0xc405c5c1, 0x10130313, 0xcc0dcdc1, 0x84068682, 0xb83989b1,
    0xfc3fcff3, 0x7c3d4d71, 0xc001c1c1, 0x30310131, 0xf435c5f1, 0x880a8a82,
    0x682a4a62, 0xb03181b1, 0xd011c1d1, 0x20200020, 0xd417c7d3, 0x00020202,
    0x20220222, 0x04040400, 0x68284860, 0x70314171, 0x04070703, 0xd81bcbd3,
    0x9c1d8d91, 0x98198991, 0x60214161, 0xbc3e8eb2, 0xe426c6e2, 0x58194951,
    0xdc1dcdd1, 0x50114151, 0x90108090, 0xdc1cccd0, 0x981a8a92, 0xa02383a3,
    0xa82b8ba3, 0xd010c0d0, 0x80018181, 0x0c0f0f03, 0x44074743, 0x181a0a12,
    0xe023c3e3, 0xec2ccce0, 0x8c0d8d81, 0xbc3f8fb3, 0x94168692, 0x783b4b73,
    0x5c1c4c50, 0xa02282a2, 0xa02181a1, 0x60234363, 0x20230323, 0x4c0d4d41,
    0xc808c8c0, 0x9c1e8e92, 0x9c1c8c90, 0x383a0a32, 0x0c0c0c00, 0x2c2e0e22,
    0xb83a8ab2, 0x6c2e4e62, 0x9c1f8f93, 0x581a4a52, 0xf032c2f2, 0x90128292,
    0xf033c3f3, 0x48094941, 0x78384870, 0xcc0cccc0, 0x14150511, 0xf83bcbf3,
    0x70304070, 0x74354571, 0x7c3f4f73, 0x34350531, 0x10100010, 0x00030303,
    0x64244460, 0x6c2d4d61, 0xc406c6c2, 0x74344470, 0xd415c5d1, 0xb43484b0,
    0xe82acae2, 0x08090901, 0x74364672, 0x18190911, 0xfc3ecef2, 0x40004040,
    0x10120212, 0xe020c0e0, 0xbc3d8db1, 0x04050501, 0xf83acaf2, 0x00010101,
    0xf030c0f0, 0x282a0a22, 0x5c1e4e52, 0xa82989a1, 0x54164652, 0x40034343,
    0x84058581, 0x14140410, 0x88098981, 0x981b8b93, 0xb03080b0, 0xe425c5e1,
    0x48084840, 0x78394971, 0x94178793, 0xfc3cccf0, 0x1c1e0e12, 0x80028282,
    0x20210121, 0x8c0c8c80, 0x181b0b13, 0x5c1f4f53, 0x74374773, 0x54144450,
    0xb03282b2, 0x1c1d0d11, 0x24250521, 0x4c0f4f43, 0x00000000, 0x44064642,
    0xec2dcde1, 0x58184850, 0x50124252, 0xe82bcbe3, 0x7c3e4e72, 0xd81acad2,
    0xc809c9c1, 0xfc3dcdf1, 0x30300030, 0x94158591, 0x64254561, 0x3c3c0c30,
    0xb43686b2, 0xe424c4e0, 0xb83b8bb3, 0x7c3c4c70, 0x0c0e0e02, 0x50104050,
    0x38390931, 0x24260622, 0x30320232, 0x84048480, 0x68294961, 0x90138393,
    0x34370733, 0xe427c7e3, 0x24240420, 0xa42484a0, 0xc80bcbc3, 0x50134353,
    0x080a0a02, 0x84078783, 0xd819c9d1, 0x4c0c4c40, 0x80038383, 0x8c0f8f83,
    0xcc0ecec2, 0x383b0b33, 0x480a4a42, 0xb43787b3,
}};

// SS2 and SS3 of RFC 4269 are SS0 and SS1 rotated by 16 bits.
struct SSTables {
  uint32_t t[4][256];
  constexpr SSTables() : t() {
    for (int i = 0; i < 256; ++i) {
      t[0][i] = kSS01[0][i];
      t[1][i] = kSS01[1][i];
      t[2][i] = rotl32(kSS01[0][i], 16);
      t[3][i] = rotl32(kSS01[1][i], 16);
    }
  }
};
constexpr SSTables kSSTables;
constexpr const uint32_t (&kSS)[4][256] = kSSTables.t;
// First and last entries of SS2 and SS3 as the RFC prints them.
static_assert(kSS[2][0] == 0xa1a82989u && kSS[2][255] == 0x92981a8au, "SS2 of RFC 4269");
static_assert(kSS[3][0] == 0x08303838u && kSS[3][255] == 0x87b3b437u, "SS3 of RFC 4269");

// Key-schedule constants: KC0 is the golden ratio 0x9E3779B9, each next one
// is the previous one rotated left by one bit.
struct RoundConstants {
  uint32_t kc[16];
  constexpr RoundConstants() : kc() {
    uint32_t v = 0x9E3779B9u;
    for (int i = 0; i < 16; ++i) {
      kc[i] = v;
      v = rotl32(v, 1);
    }
  }
};
constexpr RoundConstants kKC;

}  // namespace
}  // namespace sorvex

// ---- Rounds -----------------------------------------------------------------

namespace sorvex {
namespace {

SORVEX_INLINE uint32_t G(uint32_t x) {
  const uint64_t w = x;
  const uint64_t x0 = w & 0xff, x1 = (w >> 8) & 0xff, x2 = (w >> 16) & 0xff, x3 = w >> 24;
  return (kSS[0][x0] ^ kSS[1][x1]) ^ (kSS[2][x2] ^ kSS[3][x3]);
}

// The function F of one round with the right half (r0, r1) entering as
// c = r0 ^ K(i,0) and x = c ^ r1 ^ K(i,1); returns (C, D) in (c, x).
SORVEX_INLINE void F(uint32_t& c, uint32_t& x) {
  uint32_t d = G(x);
  c = G(c + d);
  d = G(d + c);
  c += d;
  x = d;
}

// One Feistel round (l0, l1) ^= F(r0, r1), with the right half given as
// (c, x) above. Besides the new left half it leaves in (c, x) the input of the
// next round, whose right half is that new left half, under the next round keys
// kn: everything but the last output word C is folded in beforehand, so the
// next round starts one XOR after C instead of three.
SORVEX_INLINE void feistel_round(uint32_t& l0, uint32_t& l1, uint32_t& c, uint32_t& x, const uint32_t* kn) {
  uint32_t d = G(x);
  c = G(c + d);
  d = G(d + c);
  const uint32_t p = l0 ^ kn[0];
  const uint32_t q = (p ^ l1 ^ kn[1]) ^ d;
  c += d;
  l0 ^= c;
  l1 ^= d;
  x = q ^ c;
  c = p ^ c;
}

// The last round: no next round to prepare.
SORVEX_INLINE void last_round(uint32_t& l0, uint32_t& l1, uint32_t c, uint32_t x) {
  F(c, x);
  l0 ^= c;
  l1 ^= x;
}

}  // namespace
}  // namespace sorvex

// The two halves are updated alternately instead of being swapped; after the
// 16th round (which has no swap) the block is R || L in these names.
void seed_encrypt(uint8_t* block, const SEED_CTX* ctx) {
  using sorvex::feistel_round;
  using sorvex::last_round;
  const uint32_t* k = ctx->round_keys;
  uint32_t l0 = sorvex::load_be32(block);
  uint32_t l1 = sorvex::load_be32(block + 4);
  uint32_t r0 = sorvex::load_be32(block + 8);
  uint32_t r1 = sorvex::load_be32(block + 12);
  uint32_t c = r0 ^ k[0];
  uint32_t x = c ^ r1 ^ k[1];
  feistel_round(l0, l1, c, x, k + 2);
  feistel_round(r0, r1, c, x, k + 4);
  feistel_round(l0, l1, c, x, k + 6);
  feistel_round(r0, r1, c, x, k + 8);
  feistel_round(l0, l1, c, x, k + 10);
  feistel_round(r0, r1, c, x, k + 12);
  feistel_round(l0, l1, c, x, k + 14);
  feistel_round(r0, r1, c, x, k + 16);
  feistel_round(l0, l1, c, x, k + 18);
  feistel_round(r0, r1, c, x, k + 20);
  feistel_round(l0, l1, c, x, k + 22);
  feistel_round(r0, r1, c, x, k + 24);
  feistel_round(l0, l1, c, x, k + 26);
  feistel_round(r0, r1, c, x, k + 28);
  feistel_round(l0, l1, c, x, k + 30);
  last_round(r0, r1, c, x);
  sorvex::store4_be32(block, r0, r1, l0, l1);
}

void seed_decrypt(uint8_t* block, const SEED_CTX* ctx) {
  using sorvex::feistel_round;
  using sorvex::last_round;
  const uint32_t* k = ctx->round_keys;
  uint32_t l0 = sorvex::load_be32(block);
  uint32_t l1 = sorvex::load_be32(block + 4);
  uint32_t r0 = sorvex::load_be32(block + 8);
  uint32_t r1 = sorvex::load_be32(block + 12);
  uint32_t c = r0 ^ k[30];
  uint32_t x = c ^ r1 ^ k[31];
  feistel_round(l0, l1, c, x, k + 28);
  feistel_round(r0, r1, c, x, k + 26);
  feistel_round(l0, l1, c, x, k + 24);
  feistel_round(r0, r1, c, x, k + 22);
  feistel_round(l0, l1, c, x, k + 20);
  feistel_round(r0, r1, c, x, k + 18);
  feistel_round(l0, l1, c, x, k + 16);
  feistel_round(r0, r1, c, x, k + 14);
  feistel_round(l0, l1, c, x, k + 12);
  feistel_round(r0, r1, c, x, k + 10);
  feistel_round(l0, l1, c, x, k + 8);
  feistel_round(r0, r1, c, x, k + 6);
  feistel_round(l0, l1, c, x, k + 4);
  feistel_round(r0, r1, c, x, k + 2);
  feistel_round(l0, l1, c, x, k + 0);
  last_round(r0, r1, c, x);
  sorvex::store4_be32(block, r0, r1, l0, l1);
}

// ---- Key setup --------------------------------------------------------------

void seed_key_setup(SEED_CTX* ctx, const uint8_t* key16) {
  using sorvex::G;
  uint32_t a = sorvex::load_be32(key16);
  uint32_t b = sorvex::load_be32(key16 + 4);
  uint32_t c = sorvex::load_be32(key16 + 8);
  uint32_t d = sorvex::load_be32(key16 + 12);
  uint32_t* k = ctx->round_keys;
#pragma GCC unroll 16
  for (int i = 0; i < 16; i += 2) {
    // Round i + 1 (odd): afterwards A||B is rotated right by 8 bits.
    k[2 * i] = G(a + c - sorvex::kKC.kc[i]);
    k[2 * i + 1] = G(b - d + sorvex::kKC.kc[i]);
    const uint32_t t = a;
    a = (a >> 8) | (b << 24);
    b = (b >> 8) | (t << 24);
    // Round i + 2 (even): afterwards C||D is rotated left by 8 bits.
    k[2 * i + 2] = G(a + c - sorvex::kKC.kc[i + 1]);
    k[2 * i + 3] = G(b - d + sorvex::kKC.kc[i + 1]);
    const uint32_t u = c;
    c = (c << 8) | (d >> 24);
    d = (d << 8) | (u >> 24);
  }
}

// ---- Slot adapters ----------------------------------------------------------

int32_t cipher_slot_seed_key_setup(const uint8_t* key16, void* key_ctx) {
  seed_key_setup(static_cast<SEED_CTX*>(key_ctx), key16);
  return 0;
}

namespace {
// SEED's block functions take the block first; the shared slot form takes the key first.
void seed_encrypt_block(const SEED_CTX* ctx, uint8_t* block) { seed_encrypt(block, ctx); }
void seed_decrypt_block(const SEED_CTX* ctx, uint8_t* block) { seed_decrypt(block, ctx); }
}  // namespace

int32_t cipher_slot_seed_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  return in_place_block_slot<SEED_CTX, seed_encrypt_block>(key_ctx, in16, out16);
}

int32_t cipher_slot_seed_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  return in_place_block_slot<SEED_CTX, seed_decrypt_block>(key_ctx, in16, out16);
}

// ---- Self-test --------------------------------------------------------------

bool seed_self_test() { return seed_self_test_with(nullptr); }

bool seed_self_test_with(sorvex::SelfTestTamper tamper) {
  // RFC 4269 Appendix B, examples B.1 to B.3.
  struct Vector {
    uint8_t key[16], plain[16], cipher[16];
  };
  static const Vector kVectors[3] = {
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f},
       {0x5e, 0xba, 0xc6, 0xe0, 0x05, 0x4e, 0x16, 0x68, 0x19, 0xaf, 0xf1, 0xcc, 0x6d, 0x34, 0x6c, 0xdb}},
      {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f},
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       {0xc1, 0x1f, 0x22, 0xf2, 0x01, 0x40, 0x50, 0x50, 0x84, 0x48, 0x35, 0x97, 0xe4, 0x37, 0x0f, 0x43}},
      {{0x47, 0x06, 0x48, 0x08, 0x51, 0xe6, 0x1b, 0xe8, 0x5d, 0x74, 0xbf, 0xb3, 0xfd, 0x95, 0x61, 0x85},
       {0x83, 0xa2, 0xf8, 0xa2, 0x88, 0x64, 0x1f, 0xb9, 0xa4, 0xe9, 0xa5, 0xcc, 0x2f, 0x13, 0x1c, 0x7d},
       {0xee, 0x54, 0xd1, 0x3e, 0xbc, 0xae, 0x70, 0x6d, 0x22, 0x6b, 0xc3, 0x14, 0x2c, 0xd4, 0x0d, 0x4a}}};

  SEED_CTX ctx;
  uint8_t buf[16];
  for (const Vector& v : kVectors) {
    seed_key_setup(&ctx, v.key);
    if (tamper) tamper(&ctx);
    std::memcpy(buf, v.plain, 16);
    seed_encrypt(buf, &ctx);
    if (std::memcmp(buf, v.cipher, 16) != 0) return false;
  }
  for (const Vector& v : kVectors) {
    seed_key_setup(&ctx, v.key);
    if (tamper) tamper(&ctx);
    std::memcpy(buf, v.cipher, 16);
    seed_decrypt(buf, &ctx);
    if (std::memcmp(buf, v.plain, 16) != 0) return false;
  }
  return true;
}

// ---- Tables for the many-blocks form ---------------------------------------

namespace sorvex {

// The SS tables, for the many-blocks form.
const uint32_t (&seed_ss_tables())[4][256] { return kSS; }

}  // namespace sorvex
