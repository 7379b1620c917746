// SPDX-License-Identifier: BSD-2-Clause
// SHA-1 (FIPS 180-1), SHA-256 (FIPS 180-2) and MD5 (RFC 1321), portable code,
// and the named paths of SHA-1 and SHA-256 (portable, SHA extensions).
#include "hash/sha_md5.h"

#include <cstring>

#include "common/bytes.h"
#include "common/digest_text.h"
#include "hash/sha_impl.h"

using sorvex::load_be32;
using sorvex::load_le32;
using sorvex::rotl32;
using sorvex::rotr32;
using sorvex::store_be32;
using sorvex::store_be64;
using sorvex::store_le32;

// ---- Constants and tables ---------------------------------------------------

namespace {

// The round constants of SHA-256 are in sha_impl.h, shared with the "shani" path.

// Sine-derived constants T1..T64 of RFC 1321, section 3.4.
constexpr uint32_t kMd5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

}  // namespace

// ---- Compression functions --------------------------------------------------

namespace sorvex {

// SHA-256.

namespace {

inline uint32_t big_sigma0(uint32_t x) { return rotr32(x, 2) ^ rotr32(x, 13) ^ rotr32(x, 22); }
inline uint32_t big_sigma1(uint32_t x) { return rotr32(x, 6) ^ rotr32(x, 11) ^ rotr32(x, 25); }
inline uint32_t small_sigma0(uint32_t x) { return rotr32(x, 7) ^ rotr32(x, 18) ^ (x >> 3); }
inline uint32_t small_sigma1(uint32_t x) { return rotr32(x, 17) ^ rotr32(x, 19) ^ (x >> 10); }

}  // namespace

// One round: h takes T1 + T2 and d takes d + T1; the caller rotates the names.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, i)                                       \
  do {                                                                                \
    const uint32_t t1 = h + big_sigma1(e) + (g ^ (e & (f ^ g))) + kSha256K[i] + w[(i) & 15]; \
    const uint32_t t2 = big_sigma0(a) + ((a & b) | (c & (a | b)));                    \
    d += t1;                                                                          \
    h = t1 + t2;                                                                      \
  } while (0)

// Message schedule W[i] for i >= 16, kept in a ring of 16 words.
#define SHA256_EXPAND(i)                                                              \
  (w[(i) & 15] += small_sigma1(w[((i) - 2) & 15]) + w[((i) - 7) & 15] +               \
                  small_sigma0(w[((i) - 15) & 15]))

#define SHA256_EIGHT(i)                          \
  SHA256_ROUND(a, b, c, d, e, f, g, h, (i) + 0); \
  SHA256_ROUND(h, a, b, c, d, e, f, g, (i) + 1); \
  SHA256_ROUND(g, h, a, b, c, d, e, f, (i) + 2); \
  SHA256_ROUND(f, g, h, a, b, c, d, e, (i) + 3); \
  SHA256_ROUND(e, f, g, h, a, b, c, d, (i) + 4); \
  SHA256_ROUND(d, e, f, g, h, a, b, c, (i) + 5); \
  SHA256_ROUND(c, d, e, f, g, h, a, b, (i) + 6); \
  SHA256_ROUND(b, c, d, e, f, g, h, a, (i) + 7)

#define SHA256_EXPAND_EIGHT(i)                                                        \
  SHA256_EXPAND((i) + 0); SHA256_EXPAND((i) + 1); SHA256_EXPAND((i) + 2);             \
  SHA256_EXPAND((i) + 3); SHA256_EXPAND((i) + 4); SHA256_EXPAND((i) + 5);             \
  SHA256_EXPAND((i) + 6); SHA256_EXPAND((i) + 7)

void sha256_blocks_portable(uint32_t state[8], const uint8_t* data, size_t blocks) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  for (; blocks; --blocks, data += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
    SHA256_EIGHT(0);
    SHA256_EIGHT(8);
    for (int i = 16; i < 64; i += 16) {
      SHA256_EXPAND_EIGHT(i);
      SHA256_EIGHT(i);
      SHA256_EXPAND_EIGHT(i + 8);
      SHA256_EIGHT(i + 8);
    }
    a = state[0] += a; b = state[1] += b; c = state[2] += c; d = state[3] += d;
    e = state[4] += e; f = state[5] += f; g = state[6] += g; h = state[7] += h;
  }
}

#undef SHA256_ROUND
#undef SHA256_EXPAND
#undef SHA256_EIGHT
#undef SHA256_EXPAND_EIGHT

// SHA-1.

#define SHA1_F0(b, c, d) (d ^ (b & (c ^ d)))
#define SHA1_F1(b, c, d) (b ^ c ^ d)
#define SHA1_F2(b, c, d) ((b & c) | (d & (b | c)))
#define SHA1_F3(b, c, d) (b ^ c ^ d)

#define SHA1_EXPAND(i) \
  (w[(i) & 15] = rotl32(w[((i) - 3) & 15] ^ w[((i) - 8) & 15] ^ w[((i) - 14) & 15] ^ w[(i) & 15], 1))

#define SHA1_STEP(F, K, a, b, c, d, e, wi)          \
  do {                                             \
    e += rotl32(a, 5) + F(b, c, d) + (K) + (wi);   \
    b = rotl32(b, 30);                             \
  } while (0)

#define SHA1_FIVE(F, K, i, W)                                   \
  SHA1_STEP(F, K, a, b, c, d, e, W((i) + 0));                   \
  SHA1_STEP(F, K, e, a, b, c, d, W((i) + 1));                   \
  SHA1_STEP(F, K, d, e, a, b, c, W((i) + 2));                   \
  SHA1_STEP(F, K, c, d, e, a, b, W((i) + 3));                   \
  SHA1_STEP(F, K, b, c, d, e, a, W((i) + 4))

#define SHA1_W_PLAIN(i) w[(i) & 15]

void sha1_blocks_portable(uint32_t state[5], const uint8_t* data, size_t blocks) {
  constexpr uint32_t k0 = 0x5A827999, k1 = 0x6ED9EBA1, k2 = 0x8F1BBCDC, k3 = 0xCA62C1D6;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (; blocks; --blocks, data += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
    SHA1_FIVE(SHA1_F0, k0, 0, SHA1_W_PLAIN);
    SHA1_FIVE(SHA1_F0, k0, 5, SHA1_W_PLAIN);
    SHA1_FIVE(SHA1_F0, k0, 10, SHA1_W_PLAIN);
    SHA1_STEP(SHA1_F0, k0, a, b, c, d, e, w[15]);
    SHA1_STEP(SHA1_F0, k0, e, a, b, c, d, SHA1_EXPAND(16));
    SHA1_STEP(SHA1_F0, k0, d, e, a, b, c, SHA1_EXPAND(17));
    SHA1_STEP(SHA1_F0, k0, c, d, e, a, b, SHA1_EXPAND(18));
    SHA1_STEP(SHA1_F0, k0, b, c, d, e, a, SHA1_EXPAND(19));
    SHA1_FIVE(SHA1_F1, k1, 20, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F1, k1, 25, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F1, k1, 30, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F1, k1, 35, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F2, k2, 40, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F2, k2, 45, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F2, k2, 50, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F2, k2, 55, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F3, k3, 60, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F3, k3, 65, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F3, k3, 70, SHA1_EXPAND);
    SHA1_FIVE(SHA1_F3, k3, 75, SHA1_EXPAND);
    a = state[0] += a; b = state[1] += b; c = state[2] += c; d = state[3] += d; e = state[4] += e;
  }
}

#undef SHA1_F0
#undef SHA1_F1
#undef SHA1_F2
#undef SHA1_F3
#undef SHA1_EXPAND
#undef SHA1_STEP
#undef SHA1_FIVE
#undef SHA1_W_PLAIN

}  // namespace sorvex

// MD5.

namespace {

// Round 2's G(b,c,d) = (b & d) | (c & ~d) as a sum of its two disjoint terms,
// so that the term without b can be computed before b is known.
#define MD5_STEP_F(a, b, c, d, k, s, i) \
  a = b + rotl32(a + (d ^ (b & (c ^ d))) + x[k] + kMd5T[i], s)
#define MD5_STEP_G(a, b, c, d, k, s, i) \
  a = b + rotl32(a + (c & ~d) + x[k] + kMd5T[i] + (b & d), s)
#define MD5_STEP_H(a, b, c, d, k, s, i) \
  a = b + rotl32(a + (b ^ c ^ d) + x[k] + kMd5T[i], s)
#define MD5_STEP_I(a, b, c, d, k, s, i) \
  a = b + rotl32(a + (c ^ (b | ~d)) + x[k] + kMd5T[i], s)

void md5_blocks(uint32_t state[4], const uint8_t* data, size_t blocks) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (; blocks; --blocks, data += 64) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = load_le32(data + 4 * i);

    MD5_STEP_F(a, b, c, d, 0, 7, 0);   MD5_STEP_F(d, a, b, c, 1, 12, 1);
    MD5_STEP_F(c, d, a, b, 2, 17, 2);  MD5_STEP_F(b, c, d, a, 3, 22, 3);
    MD5_STEP_F(a, b, c, d, 4, 7, 4);   MD5_STEP_F(d, a, b, c, 5, 12, 5);
    MD5_STEP_F(c, d, a, b, 6, 17, 6);  MD5_STEP_F(b, c, d, a, 7, 22, 7);
    MD5_STEP_F(a, b, c, d, 8, 7, 8);   MD5_STEP_F(d, a, b, c, 9, 12, 9);
    MD5_STEP_F(c, d, a, b, 10, 17, 10); MD5_STEP_F(b, c, d, a, 11, 22, 11);
    MD5_STEP_F(a, b, c, d, 12, 7, 12); MD5_STEP_F(d, a, b, c, 13, 12, 13);
    MD5_STEP_F(c, d, a, b, 14, 17, 14); MD5_STEP_F(b, c, d, a, 15, 22, 15);

    MD5_STEP_G(a, b, c, d, 1, 5, 16);  MD5_STEP_G(d, a, b, c, 6, 9, 17);
    MD5_STEP_G(c, d, a, b, 11, 14, 18); MD5_STEP_G(b, c, d, a, 0, 20, 19);
    MD5_STEP_G(a, b, c, d, 5, 5, 20);  MD5_STEP_G(d, a, b, c, 10, 9, 21);
    MD5_STEP_G(c, d, a, b, 15, 14, 22); MD5_STEP_G(b, c, d, a, 4, 20, 23);
    MD5_STEP_G(a, b, c, d, 9, 5, 24);  MD5_STEP_G(d, a, b, c, 14, 9, 25);
    MD5_STEP_G(c, d, a, b, 3, 14, 26); MD5_STEP_G(b, c, d, a, 8, 20, 27);
    MD5_STEP_G(a, b, c, d, 13, 5, 28); MD5_STEP_G(d, a, b, c, 2, 9, 29);
    MD5_STEP_G(c, d, a, b, 7, 14, 30); MD5_STEP_G(b, c, d, a, 12, 20, 31);

    MD5_STEP_H(a, b, c, d, 5, 4, 32);  MD5_STEP_H(d, a, b, c, 8, 11, 33);
    MD5_STEP_H(c, d, a, b, 11, 16, 34); MD5_STEP_H(b, c, d, a, 14, 23, 35);
    MD5_STEP_H(a, b, c, d, 1, 4, 36);  MD5_STEP_H(d, a, b, c, 4, 11, 37);
    MD5_STEP_H(c, d, a, b, 7, 16, 38); MD5_STEP_H(b, c, d, a, 10, 23, 39);
    MD5_STEP_H(a, b, c, d, 13, 4, 40); MD5_STEP_H(d, a, b, c, 0, 11, 41);
    MD5_STEP_H(c, d, a, b, 3, 16, 42); MD5_STEP_H(b, c, d, a, 6, 23, 43);
    MD5_STEP_H(a, b, c, d, 9, 4, 44);  MD5_STEP_H(d, a, b, c, 12, 11, 45);
    MD5_STEP_H(c, d, a, b, 15, 16, 46); MD5_STEP_H(b, c, d, a, 2, 23, 47);

    MD5_STEP_I(a, b, c, d, 0, 6, 48);  MD5_STEP_I(d, a, b, c, 7, 10, 49);
    MD5_STEP_I(c, d, a, b, 14, 15, 50); MD5_STEP_I(b, c, d, a, 5, 21, 51);
    MD5_STEP_I(a, b, c, d, 12, 6, 52); MD5_STEP_I(d, a, b, c, 3, 10, 53);
    MD5_STEP_I(c, d, a, b, 10, 15, 54); MD5_STEP_I(b, c, d, a, 1, 21, 55);
    MD5_STEP_I(a, b, c, d, 8, 6, 56);  MD5_STEP_I(d, a, b, c, 15, 10, 57);
    MD5_STEP_I(c, d, a, b, 6, 15, 58); MD5_STEP_I(b, c, d, a, 13, 21, 59);
    MD5_STEP_I(a, b, c, d, 4, 6, 60);  MD5_STEP_I(d, a, b, c, 11, 10, 61);
    MD5_STEP_I(c, d, a, b, 2, 15, 62); MD5_STEP_I(b, c, d, a, 9, 21, 63);

    a = state[0] += a; b = state[1] += b; c = state[2] += c; d = state[3] += d;
  }
}

#undef MD5_STEP_F
#undef MD5_STEP_G
#undef MD5_STEP_H
#undef MD5_STEP_I

}  // namespace

// ---- Buffering and padding --------------------------------------------------

namespace {

// Copies the bytes of an incomplete block into the buffer in 16-byte pieces
// where it can, so that the final step's 16-byte loads of the buffer are each
// served by one earlier store instead of waiting for a mix of narrow ones.
inline void copy_tail(uint8_t* dst, const uint8_t* src, uint32_t n) {
  for (; n >= 16; n -= 16, dst += 16, src += 16) std::memcpy(dst, src, 16);
  if (n) std::memcpy(dst, src, n);
}

using BlocksFn = void (*)(uint32_t* state, const uint8_t* data, size_t blocks);

// The 64-byte-block buffering of SHA-1, SHA-256 and MD5, with r bytes already
// in the buffer: completes the buffered block, compresses whole blocks
// straight from the caller's data and keeps the rest.
inline void absorb_blocks(BlocksFn blocks, uint32_t* state, uint8_t* buffer, uint32_t r, const uint8_t* data,
                          uint32_t length) {
  if (r != 0 && length >= 64 - r) {
    std::memcpy(buffer + r, data, 64 - r);
    blocks(state, buffer, 1);
    data += 64 - r;
    length -= 64 - r;
    r = 0;
  }
  if (length >= 64) {
    blocks(state, data, length / 64);
    data += length & ~63u;
    length &= 63;
  }
  copy_tail(buffer + r, data, length);
}

// Padding 0x80 and zeros after the r message bytes in the buffer; when they
// leave no room for the 8-byte length (56 or more) that block is compressed
// and a block of zeros follows. The caller writes bytes 56..63 and compresses.
inline void pad_blocks(BlocksFn blocks, uint32_t* state, uint8_t* buffer, uint32_t r) {
  buffer[r] = 0x80;
  if (r >= 56) {
    std::memset(buffer + r + 1, 0, 63 - r);
    blocks(state, buffer, 1);
    std::memset(buffer, 0, 56);
  } else {
    std::memset(buffer + r + 1, 0, 55 - r);
  }
}

}  // namespace

namespace sorvex {

void sha256_update_with(const Sha256Path& path, SHA256_CTX* ctx, const uint8_t* data, uint32_t length) {
  const uint32_t r = ctx->total[0] & 63;
  ctx->total[0] += length;
  if (ctx->total[0] < length) ctx->total[1] += 1;
  absorb_blocks(path.blocks, ctx->state, ctx->buffer, r, data, length);
}

void sha256_final_with(const Sha256Path& path, SHA256_CTX* ctx, uint8_t* digest32) {
  const uint64_t bits = ((static_cast<uint64_t>(ctx->total[1]) << 32) | ctx->total[0]) << 3;
  path.final(ctx->state, ctx->buffer, ctx->total[0] & 63, bits);
  for (int i = 0; i < 8; ++i) store_be32(digest32 + 4 * i, ctx->state[i]);
}

// Padding 0x80, zeros and the 64-bit big-endian bit count, built in the
// buffer: the block that holds the last message bytes when they leave room
// for the count (fewer than 56), else that block and one more.
void sha256_final_portable(uint32_t state[8], uint8_t* buffer, uint32_t r, uint64_t bits) {
  pad_blocks(sha256_blocks_portable, state, buffer, r);
  store_be64(buffer + 56, bits);
  sha256_blocks_portable(state, buffer, 1);
}

void sha1_update_with(const Sha1Path& path, SHA1_CTX* ctx, const uint8_t* data, uint32_t length) {
  const uint32_t r = ctx->total[0] & 63;
  ctx->total[0] += length;
  if (ctx->total[0] < length) ctx->total[1] += 1;
  absorb_blocks(path.blocks, ctx->state, ctx->buffer, r, data, length);
}

void sha1_final_with(const Sha1Path& path, SHA1_CTX* ctx, uint8_t* digest20) {
  const uint64_t bits = ((static_cast<uint64_t>(ctx->total[1]) << 32) | ctx->total[0]) << 3;
  path.final(ctx->state, ctx->buffer, ctx->total[0] & 63, bits);
  for (int i = 0; i < 5; ++i) store_be32(digest20 + 4 * i, ctx->state[i]);
}

void sha1_final_portable(uint32_t state[5], uint8_t* buffer, uint32_t r, uint64_t bits) {
  pad_blocks(sha1_blocks_portable, state, buffer, r);
  store_be64(buffer + 56, bits);
  sha1_blocks_portable(state, buffer, 1);
}

}  // namespace sorvex

// ---- Paths and the operations -----------------------------------------------

namespace {

struct TextVector {
  const char* message;  // nullptr: one million bytes "a"
  const char* digest;
};

// Absorbs a vector's message the way the self-tests do: short messages in one
// update, the million "a" as 1000 updates of the same 1000-byte run.
template <typename Ctx, typename Update>
void absorb_vector(Ctx* ctx, const TextVector& v, Update update) {
  if (v.message) {
    update(ctx, reinterpret_cast<const uint8_t*>(v.message),
           static_cast<uint32_t>(std::strlen(v.message)));
    return;
  }
  uint8_t run[1000];
  std::memset(run, 'a', sizeof run);
  for (int i = 0; i < 1000; ++i) update(ctx, run, sizeof run);
}

constexpr TextVector kSha256Vectors[] = {
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {nullptr, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};
constexpr TextVector kSha1Vectors[] = {
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {nullptr, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

// The first `count` vectors on one path of SHA-1 or SHA-256.
template <typename Ctx, size_t DigestBytes, typename Path, typename Init, typename Update, typename Final>
bool vectors_pass(const Path& path, const TextVector* vectors, int count, Init init, Update update, Final final,
                  sorvex::SelfTestTamper tamper) {
  for (int i = 0; i < count; ++i) {
    Ctx ctx;
    uint8_t digest[DigestBytes];
    init(&ctx);
    if (tamper) tamper(&ctx);
    absorb_vector(&ctx, vectors[i], [&path, update](Ctx* c, const uint8_t* d, uint32_t n) { update(path, c, d, n); });
    final(path, &ctx, digest);
    if (!sorvex::digest_text_is(digest, sizeof digest, vectors[i].digest)) return false;
  }
  return true;
}

bool sha256_vectors_pass(const sorvex::Sha256Path& path, int count, sorvex::SelfTestTamper tamper = nullptr) {
  return vectors_pass<SHA256_CTX, 32>(path, kSha256Vectors, count, sha256_init, sorvex::sha256_update_with,
                                      sorvex::sha256_final_with, tamper);
}

bool sha1_vectors_pass(const sorvex::Sha1Path& path, int count, sorvex::SelfTestTamper tamper = nullptr) {
  return vectors_pass<SHA1_CTX, 20>(path, kSha1Vectors, count, sha1_init, sorvex::sha1_update_with,
                                    sorvex::sha1_final_with, tamper);
}

// Short typical jobs for the timing: a 1 KiB message.
void sha256_job(const sorvex::Sha256Path& path, uint8_t* scratch) {
  uint32_t state[8] = {};
  path.blocks(state, scratch, 16);
  std::memcpy(scratch, state, sizeof state);
}

void sha1_job(const sorvex::Sha1Path& path, uint8_t* scratch) {
  uint32_t state[5] = {};
  path.blocks(state, scratch, 16);
  std::memcpy(scratch, state, sizeof state);
}

// SHA-1 and SHA-256 have the same two paths.
constexpr sorvex::PathName kShaPathNames[] = {
    {"portable", sorvex::CpuFeature::none},
    SORVEX_ON_X86_64({"shani", sorvex::CpuFeature::sha_ni})
};

}  // namespace

namespace sorvex {

constexpr Sha1Path kSha1Paths[] = {
    {sha1_blocks_portable, sha1_final_portable},
    SORVEX_ON_X86_64({sha1_blocks_ni, sha1_final_ni})
};
constexpr Sha256Path kSha256Paths[] = {
    {sha256_blocks_portable, sha256_final_portable},
    SORVEX_ON_X86_64({sha256_blocks_ni, sha256_final_ni})
};
constexpr PathFamily kSha1Family =
    path_family<Primitive::sha1, kSha1Paths, kShaPathNames, sha1_known_answers, sha1_job>();
constexpr PathFamily kSha256Family =
    path_family<Primitive::sha256, kSha256Paths, kShaPathNames, sha256_known_answers, sha256_job>();

bool sha1_known_answers(const Sha1Path& path) { return sha1_vectors_pass(path, 2); }
bool sha256_known_answers(const Sha256Path& path) { return sha256_vectors_pass(path, 2); }

}  // namespace sorvex

namespace {

inline const sorvex::Sha1Path& sha1_active() { return sorvex::kSha1Paths[sorvex::path_index(sorvex::kSha1Family)]; }
inline const sorvex::Sha256Path& sha256_active() {
  return sorvex::kSha256Paths[sorvex::path_index(sorvex::kSha256Family)];
}

}  // namespace

void sha256_init(SHA256_CTX* ctx) {
  static constexpr uint32_t kH0[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  ctx->total[0] = ctx->total[1] = 0;
  std::memcpy(ctx->state, kH0, sizeof kH0);
}

void sha256_update(SHA256_CTX* ctx, const uint8_t* data, uint32_t length) {
  sorvex::sha256_update_with(sha256_active(), ctx, data, length);
}

void sha256_final(SHA256_CTX* ctx, uint8_t* digest32) { sorvex::sha256_final_with(sha256_active(), ctx, digest32); }

void sha256_process(SHA256_CTX* ctx, const uint8_t* block64) { sha256_active().blocks(ctx->state, block64, 1); }

// The start states are copied as whole arrays, so that the compression that
// reads them next receives them through the same wide stores it loads with.
void sha1_init(SHA1_CTX* ctx) {
  static constexpr uint32_t kH0[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  ctx->total[0] = ctx->total[1] = 0;
  std::memcpy(ctx->state, kH0, sizeof kH0);
}

void sha1_update(SHA1_CTX* ctx, const uint8_t* data, uint32_t length) {
  sorvex::sha1_update_with(sha1_active(), ctx, data, length);
}

void sha1_final(SHA1_CTX* ctx, uint8_t* digest20) { sorvex::sha1_final_with(sha1_active(), ctx, digest20); }

void sha1_process(SHA1_CTX* ctx, const uint8_t* block64) { sha1_active().blocks(ctx->state, block64, 1); }

void md5_init(MD5_CTX* ctx) {
  ctx->count[0] = ctx->count[1] = 0;
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
}

void md5_transform(MD5_CTX* ctx, const uint8_t* block64) { md5_blocks(ctx->state, block64, 1); }

void md5_update(MD5_CTX* ctx, const uint8_t* data, uint32_t length) {
  const uint32_t r = (ctx->count[0] >> 3) & 63;
  const uint32_t bits = length << 3;
  ctx->count[0] += bits;
  if (ctx->count[0] < bits) ctx->count[1] += 1;
  ctx->count[1] += length >> 29;
  absorb_blocks(md5_blocks, ctx->state, ctx->buffer, r, data, length);
}

void md5_final(MD5_CTX* ctx, uint8_t* digest16) {
  const uint32_t r = (ctx->count[0] >> 3) & 63;
  pad_blocks(md5_blocks, ctx->state, ctx->buffer, r);
  store_le32(ctx->buffer + 56, ctx->count[0]);
  store_le32(ctx->buffer + 60, ctx->count[1]);
  md5_blocks(ctx->state, ctx->buffer, 1);
  for (int i = 0; i < 4; ++i) store_le32(digest16 + 4 * i, ctx->state[i]);
}

// ---- Slot adapters ----------------------------------------------------------

int32_t hash_slot_sha256(const uint8_t* data, uint32_t length, uint8_t* output) {
  const sorvex::Sha256Path& path = sha256_active();
  SHA256_CTX ctx;
  sha256_init(&ctx);
  sorvex::sha256_update_with(path, &ctx, data, length);
  sorvex::sha256_final_with(path, &ctx, output);
  return 32;
}

// ---- Self-test --------------------------------------------------------------

bool sha256_self_test() { return sha256_self_test_with(nullptr); }
bool sha256_self_test_with(sorvex::SelfTestTamper tamper) { return sha256_vectors_pass(sha256_active(), 3, tamper); }

bool sha1_self_test() { return sha1_self_test_with(nullptr); }
bool sha1_self_test_with(sorvex::SelfTestTamper tamper) { return sha1_vectors_pass(sha1_active(), 3, tamper); }

bool md5_self_test() { return md5_self_test_with(nullptr); }

bool md5_self_test_with(sorvex::SelfTestTamper tamper) {
  static constexpr TextVector kVectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const TextVector& v : kVectors) {
    MD5_CTX ctx;
    uint8_t digest[16];
    md5_init(&ctx);
    if (tamper) tamper(&ctx);
    absorb_vector(&ctx, v, md5_update);
    md5_final(&ctx, digest);
    if (!sorvex::digest_text_is(digest, sizeof digest, v.digest)) return false;
  }
  return true;
}
