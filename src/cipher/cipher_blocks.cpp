// SPDX-License-Identifier: BSD-2-Clause
// Many blocks per call: the portable forms of all eight ciphers, the
// families of the ciphers with hardware forms (their known answers and timing
// jobs), and the typed and slot entry points.
//
// The portable forms are loops over one-block code with the path looked up
// once per call. A hardware form's known answers are its one-block portable
// twin's published vectors, and then the hardware form agreeing with that
// twin on blocks that differ in every lane, in place and out of place, both
// ways.
#include "cipher/cipher_blocks.h"

#include <cstring>

#include "cipher/aes_impl.h"
#include "cipher/camellia_impl.h"
#include "cipher/serpent_impl.h"
#include "common/bytes.h"

namespace {

// The loop of an in-place one-block function: copy, then transform in place.
template <typename Ctx, void (*One)(const Ctx*, uint8_t*)>
void in_place_loop(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const Ctx* ctx = static_cast<const Ctx*>(key_ctx);
  if (in != out && blocks != 0) std::memcpy(out, in, 16 * blocks);
  for (size_t i = 0; i < blocks; ++i) One(ctx, out + 16 * i);
}

void twofish_enc_one(const TWOFISH_CTX* c, uint8_t* b) { twofish_encrypt(c, b); }
void twofish_dec_one(const TWOFISH_CTX* c, uint8_t* b) { twofish_decrypt(c, b); }

void twofish_enc_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const TWOFISH_CTX* ctx = static_cast<const TWOFISH_CTX*>(key_ctx);
  if (blocks >= sorvex::kTwofishTableBlocks) {
    sorvex::twofish_crypt_blocks_tables(ctx, in, out, blocks, false);
  } else {
    in_place_loop<TWOFISH_CTX, twofish_enc_one>(ctx, in, out, blocks);
  }
}

void twofish_dec_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const TWOFISH_CTX* ctx = static_cast<const TWOFISH_CTX*>(key_ctx);
  if (blocks >= sorvex::kTwofishTableBlocks) {
    sorvex::twofish_crypt_blocks_tables(ctx, in, out, blocks, true);
  } else {
    in_place_loop<TWOFISH_CTX, twofish_dec_one>(ctx, in, out, blocks);
  }
}

void cast256_enc_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  sorvex::cast256_crypt_blocks_interleaved(static_cast<const CAST256_CTX*>(key_ctx), in, out, blocks, false);
}

void cast256_dec_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  sorvex::cast256_crypt_blocks_interleaved(static_cast<const CAST256_CTX*>(key_ctx), in, out, blocks, true);
}

void rc6_enc_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const RC6_CTX* ctx = static_cast<const RC6_CTX*>(key_ctx);
  for (size_t i = 0; i < blocks; ++i) rc6_encrypt(ctx, in + 16 * i, out + 16 * i);
}

void rc6_dec_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const RC6_CTX* ctx = static_cast<const RC6_CTX*>(key_ctx);
  for (size_t i = 0; i < blocks; ++i) rc6_decrypt(ctx, in + 16 * i, out + 16 * i);
}

void seed_enc_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  sorvex::seed_crypt_blocks_interleaved(static_cast<const SEED_CTX*>(key_ctx), in, out, blocks, false);
}

void seed_dec_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  sorvex::seed_crypt_blocks_interleaved(static_cast<const SEED_CTX*>(key_ctx), in, out, blocks, true);
}

void camellia_enc_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  sorvex::camellia_crypt_blocks_interleaved(static_cast<const uint32_t*>(key_ctx), in, out, blocks, false);
}

void camellia_dec_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  sorvex::camellia_crypt_blocks_interleaved(static_cast<const uint32_t*>(key_ctx), in, out, blocks, true);
}

void anubis_enc_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(key_ctx);
  for (size_t i = 0; i < blocks; ++i) anubis_crypt(in + 16 * i, out + 16 * i, ctx->enc_round_keys, ctx->rounds);
}

void anubis_dec_portable(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(key_ctx);
  for (size_t i = 0; i < blocks; ++i) anubis_crypt(in + 16 * i, out + 16 * i, ctx->dec_round_keys, ctx->rounds);
}

}  // namespace

namespace sorvex {

namespace {

// The blocks of a known-answer run: a whole 64-block group and more than
// two 16-block groups, then a tail, each block different from the others in
// every word (so that a path's whole groups are checked as well as its tail).
constexpr size_t kCheckBlocks = 100;

using OneBlock = void (*)(const void* key_ctx, const uint8_t* in, uint8_t* out);

bool agrees(const BlocksPath& path, const void* key_ctx, OneBlock enc, OneBlock dec) {
  uint8_t plain[16 * kCheckBlocks], want[16 * kCheckBlocks], got[16 * kCheckBlocks];
  for (size_t i = 0; i < sizeof plain; ++i) plain[i] = static_cast<uint8_t>(i * 29 + (i >> 4) * 113 + 7);
  for (size_t i = 0; i < kCheckBlocks; ++i) enc(key_ctx, plain + 16 * i, want + 16 * i);
  path.encrypt(key_ctx, plain, got, kCheckBlocks);
  bool ok = std::memcmp(got, want, sizeof got) == 0;
  path.decrypt(key_ctx, got, got, kCheckBlocks);
  ok = ok && std::memcmp(got, plain, sizeof got) == 0;
  std::memcpy(got, plain, sizeof got);
  path.encrypt(key_ctx, got, got, kCheckBlocks);
  ok = ok && std::memcmp(got, want, sizeof got) == 0;
  for (size_t i = 0; i < kCheckBlocks; ++i) dec(key_ctx, want + 16 * i, want + 16 * i);
  path.decrypt(key_ctx, got, plain, kCheckBlocks);
  return ok && std::memcmp(plain, want, sizeof plain) == 0;
}

constexpr uint8_t kCheckKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                   0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// A timing job: 128 blocks through both directions in place, after a key
// setup at the start of the scratch room.
constexpr size_t kJobBlocks = 128;
constexpr size_t kJobData = 1024;
static_assert(kJobData + 16 * kJobBlocks <= kPathScratchBytes, "job fits its scratch");

// What the known answers and the job of a family need of its cipher: the
// key context, a 128-bit key setup, the one-block portable twin (in slot
// bytes) and that twin's published vectors.
struct AesCheck {
  using Ctx = AES_CTX;
  static bool published() { return aes_known_answers(kAesPaths[0]); }
  static void key(Ctx* c, const uint8_t* k) { aes_key_setup_portable(c, k, 128); }
  static void enc(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    aes_encrypt_portable(static_cast<const Ctx*>(c), out);
  }
  static void dec(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    aes_decrypt_portable(static_cast<const Ctx*>(c), out);
  }
};

struct SerpentCheck {
  using Ctx = SERPENT_CTX;
  static bool published() { return serpent_known_answers(kSerpentPaths[0]); }
  static void key(Ctx* c, const uint8_t* k) { serpent_key_setup(c, k, 128); }
  static void enc(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    serpent_encrypt_portable(static_cast<const Ctx*>(c), out);
  }
  static void dec(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    serpent_decrypt_portable(static_cast<const Ctx*>(c), out);
  }
};

struct Rc6Check {
  using Ctx = RC6_CTX;
  static bool published() { return rc6_self_test(); }
  static void key(Ctx* c, const uint8_t* k) { rc6_key_setup(c, k, 128); }
  static void enc(const void* c, const uint8_t* in, uint8_t* out) { rc6_encrypt(static_cast<const Ctx*>(c), in, out); }
  static void dec(const void* c, const uint8_t* in, uint8_t* out) { rc6_decrypt(static_cast<const Ctx*>(c), in, out); }
};

struct TwofishCheck {
  using Ctx = TWOFISH_CTX;
  static bool published() { return twofish_self_test(); }
  static void key(Ctx* c, const uint8_t* k) { twofish_key_setup(c, k); }
  static void enc(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    twofish_encrypt(static_cast<const Ctx*>(c), out);
  }
  static void dec(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    twofish_decrypt(static_cast<const Ctx*>(c), out);
  }
};

struct Cast256Check {
  using Ctx = CAST256_CTX;
  static bool published() { return cast256_self_test(); }
  static void key(Ctx* c, const uint8_t* k) { cast256_key_setup(c, k, 16); }
  static void enc(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    cast256_encrypt(static_cast<const Ctx*>(c), out);
  }
  static void dec(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    cast256_decrypt(static_cast<const Ctx*>(c), out);
  }
};

struct AnubisCheck {
  using Ctx = ANUBIS_CTX;
  static bool published() { return anubis_self_test(); }
  static void key(Ctx* c, const uint8_t* k) { anubis_key_setup(k, c); }
  static void enc(const void* c, const uint8_t* in, uint8_t* out) {
    const Ctx* ctx = static_cast<const Ctx*>(c);
    anubis_crypt(in, out, ctx->enc_round_keys, ctx->rounds);
  }
  static void dec(const void* c, const uint8_t* in, uint8_t* out) {
    const Ctx* ctx = static_cast<const Ctx*>(c);
    anubis_crypt(in, out, ctx->dec_round_keys, ctx->rounds);
  }
};

struct SeedCheck {
  using Ctx = SEED_CTX;
  static bool published() { return seed_self_test(); }
  static void key(Ctx* c, const uint8_t* k) { seed_key_setup(c, k); }
  static void enc(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    seed_encrypt(out, static_cast<const Ctx*>(c));
  }
  static void dec(const void* c, const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 16);
    seed_decrypt(out, static_cast<const Ctx*>(c));
  }
};

// The slot's key context (a 128-bit key's table) and its bytes, most
// significant byte of each word first, on the portable one-block path.
struct CamelliaCheck {
  struct Ctx {
    CAMELLIA_KEY_TABLE t;
  };
  static bool published() { return camellia_known_answers(kCamelliaPaths[0]); }
  static void key(Ctx* c, const uint8_t* k) { camellia_key_setup_on(kCamelliaPaths[0], 128, k, c->t); }
  static void enc(const void* c, const uint8_t* in, uint8_t* out) {
    kCamelliaPaths[0].encrypt_128_bytes(static_cast<const Ctx*>(c)->t, in, out);
  }
  static void dec(const void* c, const uint8_t* in, uint8_t* out) {
    kCamelliaPaths[0].decrypt_128_bytes(static_cast<const Ctx*>(c)->t, in, out);
  }
};

template <class C>
bool blocks_known_answers(const BlocksPath& path) {
  if (!C::published()) return false;
  typename C::Ctx ctx;
  C::key(&ctx, kCheckKey);
  const bool ok = agrees(path, &ctx, C::enc, C::dec);
  wipe(&ctx, sizeof ctx);
  return ok;
}

template <class C>
void blocks_job(const BlocksPath& path, uint8_t* scratch) {
  auto* ctx = reinterpret_cast<typename C::Ctx*>(scratch);
  C::key(ctx, scratch + kJobData);
  uint8_t* data = scratch + kJobData;
  path.encrypt(ctx, data, data, kJobBlocks);
  path.decrypt(ctx, data, data, kJobBlocks);
}

constexpr PathName kAesBlocksPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"aesni", CpuFeature::aes_ni})
    SORVEX_ON_X86_64({"vaes", CpuFeature::avx512_vaes})
    SORVEX_ON_X86_64({"vaes256", CpuFeature::avx2_vaes})
};
constexpr PathName kSerpentBlocksPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"avx512", CpuFeature::avx512_vl})
    SORVEX_ON_X86_64({"avx2", CpuFeature::avx2})
};
constexpr PathName kRc6BlocksPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"avx512", CpuFeature::avx512_vl})
    SORVEX_ON_X86_64({"avx2", CpuFeature::avx2})
};
constexpr PathName kTwofishBlocksPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"avx512", CpuFeature::avx512_vl})
    SORVEX_ON_X86_64({"vbmi", CpuFeature::avx512_vbmi_gfni})
    SORVEX_ON_X86_64({"bmi1", CpuFeature::bmi1})
};
constexpr PathName kCast256BlocksPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"avx512", CpuFeature::avx512_vl})
    SORVEX_ON_X86_64({"vbmi", CpuFeature::avx512_vbmi_gfni})
    SORVEX_ON_X86_64({"bmi1", CpuFeature::bmi1})
};
constexpr PathName kAnubisBlocksPathNames[] = {
    {"portable", CpuFeature::none},
    {"interleaved", CpuFeature::none},
    SORVEX_ON_X86_64({"avx2", CpuFeature::avx2})
    SORVEX_ON_X86_64({"avx512", CpuFeature::avx512_vbmi_gfni})
};
constexpr PathName kCamelliaBlocksPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"gfni", CpuFeature::avx512_vbmi_gfni})
    SORVEX_ON_X86_64({"aesni", CpuFeature::avx2_aes})
    SORVEX_ON_X86_64({"vaes", CpuFeature::avx2_vaes})
};
constexpr PathName kSeedBlocksPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"gfni", CpuFeature::avx512_vbmi_gfni})
    SORVEX_ON_X86_64({"aesni", CpuFeature::avx2_aes})
    SORVEX_ON_X86_64({"vaes", CpuFeature::avx2_vaes})
};

}  // namespace

constexpr BlocksPath kAesBlocksPaths[] = {
    {in_place_loop<AES_CTX, aes_encrypt_portable>, in_place_loop<AES_CTX, aes_decrypt_portable>},
    SORVEX_ON_X86_64({aes_encrypt_blocks_ni, aes_decrypt_blocks_ni})
    SORVEX_ON_X86_64({aes_encrypt_blocks_vaes, aes_decrypt_blocks_vaes})
    SORVEX_ON_X86_64({aes_encrypt_blocks_vaes256, aes_decrypt_blocks_vaes256})
};
constexpr BlocksPath kSerpentBlocksPaths[] = {
    {in_place_loop<SERPENT_CTX, serpent_encrypt_portable>, in_place_loop<SERPENT_CTX, serpent_decrypt_portable>},
    SORVEX_ON_X86_64({serpent_encrypt_blocks_avx512, serpent_decrypt_blocks_avx512})
    SORVEX_ON_X86_64({serpent_encrypt_blocks_avx2, serpent_decrypt_blocks_avx2})
};
constexpr BlocksPath kRc6BlocksPaths[] = {
    {rc6_enc_portable, rc6_dec_portable},
    SORVEX_ON_X86_64({rc6_encrypt_blocks_avx512, rc6_decrypt_blocks_avx512})
    SORVEX_ON_X86_64({rc6_encrypt_blocks_avx2, rc6_decrypt_blocks_avx2})
};
constexpr BlocksPath kTwofishBlocksPaths[] = {
    {twofish_enc_portable, twofish_dec_portable},
    SORVEX_ON_X86_64({twofish_encrypt_blocks_avx512, twofish_decrypt_blocks_avx512})
    SORVEX_ON_X86_64({twofish_encrypt_blocks_vbmi, twofish_decrypt_blocks_vbmi})
    SORVEX_ON_X86_64({twofish_encrypt_blocks_bmi1, twofish_decrypt_blocks_bmi1})
};
constexpr BlocksPath kCast256BlocksPaths[] = {
    {cast256_enc_portable, cast256_dec_portable},
    SORVEX_ON_X86_64({cast256_encrypt_blocks_avx512, cast256_decrypt_blocks_avx512})
    SORVEX_ON_X86_64({cast256_encrypt_blocks_vbmi, cast256_decrypt_blocks_vbmi})
    SORVEX_ON_X86_64({cast256_encrypt_blocks_bmi1, cast256_decrypt_blocks_bmi1})
};
constexpr BlocksPath kAnubisBlocksPaths[] = {
    {anubis_enc_portable, anubis_dec_portable},
    {anubis_encrypt_blocks_interleaved, anubis_decrypt_blocks_interleaved},
    SORVEX_ON_X86_64({anubis_encrypt_blocks_avx2, anubis_decrypt_blocks_avx2})
    SORVEX_ON_X86_64({anubis_encrypt_blocks_avx512, anubis_decrypt_blocks_avx512})
};
constexpr BlocksPath kSeedBlocksPaths[] = {
    {seed_enc_portable, seed_dec_portable},
    SORVEX_ON_X86_64({seed_encrypt_blocks_gfni, seed_decrypt_blocks_gfni})
    SORVEX_ON_X86_64({seed_encrypt_blocks_aesni, seed_decrypt_blocks_aesni})
    SORVEX_ON_X86_64({seed_encrypt_blocks_vaes, seed_decrypt_blocks_vaes})
};
constexpr BlocksPath kCamelliaBlocksPaths[] = {
    {camellia_enc_portable, camellia_dec_portable},
    SORVEX_ON_X86_64({camellia_encrypt_blocks_gfni, camellia_decrypt_blocks_gfni})
    SORVEX_ON_X86_64({camellia_encrypt_blocks_aesni, camellia_decrypt_blocks_aesni})
    SORVEX_ON_X86_64({camellia_encrypt_blocks_vaes, camellia_decrypt_blocks_vaes})
};

constexpr PathFamily kAesBlocksFamily =
    path_family<Primitive::aes_blocks, kAesBlocksPaths, kAesBlocksPathNames, blocks_known_answers<AesCheck>,
                blocks_job<AesCheck>>();
constexpr PathFamily kSerpentBlocksFamily =
    path_family<Primitive::serpent_blocks, kSerpentBlocksPaths, kSerpentBlocksPathNames,
                blocks_known_answers<SerpentCheck>, blocks_job<SerpentCheck>>();
constexpr PathFamily kRc6BlocksFamily =
    path_family<Primitive::rc6_blocks, kRc6BlocksPaths, kRc6BlocksPathNames, blocks_known_answers<Rc6Check>,
                blocks_job<Rc6Check>>();
constexpr PathFamily kTwofishBlocksFamily =
    path_family<Primitive::twofish_blocks, kTwofishBlocksPaths, kTwofishBlocksPathNames,
                blocks_known_answers<TwofishCheck>, blocks_job<TwofishCheck>>();
constexpr PathFamily kCast256BlocksFamily =
    path_family<Primitive::cast256_blocks, kCast256BlocksPaths, kCast256BlocksPathNames,
                blocks_known_answers<Cast256Check>, blocks_job<Cast256Check>>();
constexpr PathFamily kAnubisBlocksFamily =
    path_family<Primitive::anubis_blocks, kAnubisBlocksPaths, kAnubisBlocksPathNames,
                blocks_known_answers<AnubisCheck>, blocks_job<AnubisCheck>>();
constexpr PathFamily kSeedBlocksFamily =
    path_family<Primitive::seed_blocks, kSeedBlocksPaths, kSeedBlocksPathNames, blocks_known_answers<SeedCheck>,
                blocks_job<SeedCheck>>();
constexpr PathFamily kCamelliaBlocksFamily =
    path_family<Primitive::camellia_blocks, kCamelliaBlocksPaths, kCamelliaBlocksPathNames,
                blocks_known_answers<CamelliaCheck>, blocks_job<CamelliaCheck>>();

}  // namespace sorvex

namespace {

const sorvex::BlocksPath& aes_path() { return sorvex::kAesBlocksPaths[sorvex::path_index(sorvex::kAesBlocksFamily)]; }
const sorvex::BlocksPath& serpent_path() {
  return sorvex::kSerpentBlocksPaths[sorvex::path_index(sorvex::kSerpentBlocksFamily)];
}
const sorvex::BlocksPath& rc6_path() { return sorvex::kRc6BlocksPaths[sorvex::path_index(sorvex::kRc6BlocksFamily)]; }
const sorvex::BlocksPath& twofish_path() {
  return sorvex::kTwofishBlocksPaths[sorvex::path_index(sorvex::kTwofishBlocksFamily)];
}
const sorvex::BlocksPath& cast256_path() {
  return sorvex::kCast256BlocksPaths[sorvex::path_index(sorvex::kCast256BlocksFamily)];
}
const sorvex::BlocksPath& seed_path() {
  return sorvex::kSeedBlocksPaths[sorvex::path_index(sorvex::kSeedBlocksFamily)];
}
const sorvex::BlocksPath& camellia_path() {
  return sorvex::kCamelliaBlocksPaths[sorvex::path_index(sorvex::kCamelliaBlocksFamily)];
}
const sorvex::BlocksPath& anubis_path() {
  return sorvex::kAnubisBlocksPaths[sorvex::path_index(sorvex::kAnubisBlocksFamily)];
}

}  // namespace

void aes_encrypt_blocks(const AES_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  aes_path().encrypt(ctx, in, out, blocks);
}
void aes_decrypt_blocks(const AES_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  aes_path().decrypt(ctx, in, out, blocks);
}
void serpent_encrypt_blocks(const SERPENT_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  serpent_path().encrypt(ctx, in, out, blocks);
}
void serpent_decrypt_blocks(const SERPENT_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  serpent_path().decrypt(ctx, in, out, blocks);
}
void rc6_encrypt_blocks(const RC6_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  rc6_path().encrypt(ctx, in, out, blocks);
}
void rc6_decrypt_blocks(const RC6_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  rc6_path().decrypt(ctx, in, out, blocks);
}
void twofish_encrypt_blocks(const TWOFISH_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  twofish_path().encrypt(ctx, in, out, blocks);
}
void twofish_decrypt_blocks(const TWOFISH_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  twofish_path().decrypt(ctx, in, out, blocks);
}
void seed_encrypt_blocks(const SEED_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  seed_path().encrypt(ctx, in, out, blocks);
}
void seed_decrypt_blocks(const SEED_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  seed_path().decrypt(ctx, in, out, blocks);
}
void cast256_encrypt_blocks(const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  cast256_path().encrypt(ctx, in, out, blocks);
}
void cast256_decrypt_blocks(const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  cast256_path().decrypt(ctx, in, out, blocks);
}
void anubis_encrypt_blocks(const ANUBIS_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  anubis_path().encrypt(ctx, in, out, blocks);
}
void anubis_decrypt_blocks(const ANUBIS_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  anubis_path().decrypt(ctx, in, out, blocks);
}
void camellia_encrypt_blocks(const CAMELLIA_KEY_TABLE table, const uint8_t* in, uint8_t* out, size_t blocks) {
  camellia_path().encrypt(table, in, out, blocks);
}
void camellia_decrypt_blocks(const CAMELLIA_KEY_TABLE table, const uint8_t* in, uint8_t* out, size_t blocks) {
  camellia_path().decrypt(table, in, out, blocks);
}

// The slot forms: the key context is the cipher's own record.
#define SORVEX_SLOT_BLOCKS(name, Ctx)                                                                      \
  void cipher_slot_##name##_encrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out,         \
                                           size_t blocks) {                                              \
    name##_encrypt_blocks(static_cast<const Ctx*>(key_ctx), in, out, blocks);                            \
  }                                                                                                      \
  void cipher_slot_##name##_decrypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out,         \
                                           size_t blocks) {                                              \
    name##_decrypt_blocks(static_cast<const Ctx*>(key_ctx), in, out, blocks);                            \
  }

SORVEX_SLOT_BLOCKS(aes, AES_CTX)
SORVEX_SLOT_BLOCKS(twofish, TWOFISH_CTX)
SORVEX_SLOT_BLOCKS(serpent, SERPENT_CTX)
SORVEX_SLOT_BLOCKS(camellia, uint32_t)
SORVEX_SLOT_BLOCKS(rc6, RC6_CTX)
SORVEX_SLOT_BLOCKS(seed, SEED_CTX)
SORVEX_SLOT_BLOCKS(anubis, ANUBIS_CTX)
SORVEX_SLOT_BLOCKS(cast256, CAST256_CTX)

#undef SORVEX_SLOT_BLOCKS
