// Whirlpool, final (ISO/IEC 10118-3) version.
//
// The eight 256-entry tables C0..C7 combine the S-box (built at compile time
// from its published 4-bit components) with the diffusion matrix
// circ(1, 1, 4, 1, 8, 5, 2, 9) over GF(2^8) mod x^8 + x^4 + x^3 + x^2 + 1. All
// tables are constexpr read-only data. Where the processor has AVX-512 and
// GFNI, whole blocks go through the vector compression instead.
#include "hash/whirlpool.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "core/cpu.h"
#include "core/util.h"
#include "hash/digest_text.h"
#include "hash/whirlpool_impl.h"

namespace {

using sorvex::load_be64;
using sorvex::rotr64;

using sorvex::kWhirlpoolSbox;
using sorvex::whirlpool_gf_mul;

struct Tables {
  uint64_t c[8][256];
  uint64_t rc[11];  // rc[1..10]
};

constexpr Tables make_tables() {
  Tables t{};
  for (int x = 0; x < 256; ++x) {
    uint64_t v = 0;
    for (int j = 0; j < 8; ++j) v = (v << 8) | whirlpool_gf_mul(kWhirlpoolSbox.s[x], sorvex::kWhirlpoolRow[j]);
    for (int k = 0; k < 8; ++k) t.c[k][x] = rotr64(v, 8 * unsigned(k));
  }
  for (int r = 1; r <= 10; ++r) {
    uint64_t v = 0;
    for (int j = 0; j < 8; ++j) v = (v << 8) | kWhirlpoolSbox.s[8 * (r - 1) + j];
    t.rc[r] = v;
  }
  return t;
}

alignas(64) constexpr Tables kT = make_tables();

// The published first entries.
static_assert(kT.c[0][0] == 0x18186018C07830D8ull, "C0[0]");
static_assert(kT.rc[1] == 0x1823C6E887B8014Full, "rc[1]");
static_assert(kT.c[1][0] == 0xD818186018C07830ull, "C1[0]");

// rho(Y): word i is the XOR over t = 0..7 of C_t[byte t of Y[(i - t) mod 8]],
// byte 0 being the most significant. Seen from the input side, byte t of word
// j goes into output word (j + t) mod 8 through table C_t.

#define WP_INLINE inline __attribute__((always_inline))

#if defined(__x86_64__) && !defined(SORVEX_PORTABLE_WHIRLPOOL)
// x86-64: the ten rounds as one block of code with fixed registers. Each key
// or state word is loaded into rax and consumed from its low end two bytes at
// a time through al and ah, about 2.4 instructions per table lookup (the
// loads and the ALU ports are then about equally busy); the
// eight accumulators are r8-r13, rsi, rdi, r15 holds the table base and r14
// the round number. Left to itself the compiler spills heavily on this
// register-hungry pattern and runs some 15% slower.
#define WP_A0 "%%r8"
#define WP_A1 "%%r9"
#define WP_A2 "%%r10"
#define WP_A3 "%%r11"
#define WP_A4 "%%r12"
#define WP_A5 "%%r13"
#define WP_A6 "%%rsi"
#define WP_A7 "%%rdi"

// Bytes 7..0 (least significant first) of the word at byte offset SRC of KX
// into accumulators A7..A0.
#define WP_COL(SRC, A0, A1, A2, A3, A4, A5, A6, A7) \
  "movq " SRC "+%[kx], %%rax\n\t"                 \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "xorq 14336(%%r15,%%rcx,8), " A7 "\n\t"          \
  "xorq 12288(%%r15,%%rdx,8), " A6 "\n\t"          \
  "shrq $16, %%rax\n\t"                            \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "xorq 10240(%%r15,%%rcx,8), " A5 "\n\t"          \
  "xorq 8192(%%r15,%%rdx,8), " A4 "\n\t"           \
  "shrq $16, %%rax\n\t"                            \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "xorq 6144(%%r15,%%rcx,8), " A3 "\n\t"           \
  "xorq 4096(%%r15,%%rdx,8), " A2 "\n\t"           \
  "shrq $16, %%rax\n\t"                            \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "xorq 2048(%%r15,%%rcx,8), " A1 "\n\t"           \
  "xorq (%%r15,%%rdx,8), " A0 "\n\t"

// The same with the word read as two 32-bit halves: one load more and one
// shift less. The state pass uses this form and the key pass the one above,
// which balances the load and ALU ports best.
#define WP_COLH(SRC, A0, A1, A2, A3, A4, A5, A6, A7) \
  "movl " SRC "+%[kx], %%eax\n\t"                 \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "xorq 14336(%%r15,%%rcx,8), " A7 "\n\t"          \
  "xorq 12288(%%r15,%%rdx,8), " A6 "\n\t"          \
  "shrl $16, %%eax\n\t"                            \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "movl 4+" SRC "+%[kx], %%eax\n\t"               \
  "xorq 10240(%%r15,%%rcx,8), " A5 "\n\t"          \
  "xorq 8192(%%r15,%%rdx,8), " A4 "\n\t"           \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "xorq 6144(%%r15,%%rcx,8), " A3 "\n\t"           \
  "xorq 4096(%%r15,%%rdx,8), " A2 "\n\t"           \
  "shrl $16, %%eax\n\t"                            \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "xorq 2048(%%r15,%%rcx,8), " A1 "\n\t"           \
  "xorq (%%r15,%%rdx,8), " A0 "\n\t"

// The first column of the key pass: the accumulators are loaded rather than
// combined, which saves clearing them.
#define WP_COL_FIRST(SRC, A0, A1, A2, A3, A4, A5, A6, A7) \
  "movq " SRC "+%[kx], %%rax\n\t"                 \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "movq 14336(%%r15,%%rcx,8), " A7 "\n\t"          \
  "movq 12288(%%r15,%%rdx,8), " A6 "\n\t"          \
  "shrq $16, %%rax\n\t"                            \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "movq 10240(%%r15,%%rcx,8), " A5 "\n\t"          \
  "movq 8192(%%r15,%%rdx,8), " A4 "\n\t"           \
  "shrq $16, %%rax\n\t"                            \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "movq 6144(%%r15,%%rcx,8), " A3 "\n\t"           \
  "movq 4096(%%r15,%%rdx,8), " A2 "\n\t"           \
  "shrq $16, %%rax\n\t"                            \
  "movzbl %%al, %%ecx\n\t"                         \
  "movzbl %%ah, %%edx\n\t"                         \
  "movq 2048(%%r15,%%rcx,8), " A1 "\n\t"           \
  "movq (%%r15,%%rdx,8), " A0 "\n\t"

// Columns 1..7 of the key pass.
#define WP_RHO_TAIL(S1, S2, S3, S4, S5, S6, S7)                         \
  WP_COL(S1, WP_A1, WP_A2, WP_A3, WP_A4, WP_A5, WP_A6, WP_A7, WP_A0)   \
  WP_COL(S2, WP_A2, WP_A3, WP_A4, WP_A5, WP_A6, WP_A7, WP_A0, WP_A1)   \
  WP_COL(S3, WP_A3, WP_A4, WP_A5, WP_A6, WP_A7, WP_A0, WP_A1, WP_A2)   \
  WP_COL(S4, WP_A4, WP_A5, WP_A6, WP_A7, WP_A0, WP_A1, WP_A2, WP_A3)   \
  WP_COL(S5, WP_A5, WP_A6, WP_A7, WP_A0, WP_A1, WP_A2, WP_A3, WP_A4)   \
  WP_COL(S6, WP_A6, WP_A7, WP_A0, WP_A1, WP_A2, WP_A3, WP_A4, WP_A5)   \
  WP_COL(S7, WP_A7, WP_A0, WP_A1, WP_A2, WP_A3, WP_A4, WP_A5, WP_A6)

// Accumulators ^= rho(the eight state words at offsets S0..S7).
#define WP_RHO(S0, S1, S2, S3, S4, S5, S6, S7)                              \
  WP_COLH(S0, WP_A0, WP_A1, WP_A2, WP_A3, WP_A4, WP_A5, WP_A6, WP_A7)   \
  WP_COLH(S1, WP_A1, WP_A2, WP_A3, WP_A4, WP_A5, WP_A6, WP_A7, WP_A0)   \
  WP_COLH(S2, WP_A2, WP_A3, WP_A4, WP_A5, WP_A6, WP_A7, WP_A0, WP_A1)   \
  WP_COLH(S3, WP_A3, WP_A4, WP_A5, WP_A6, WP_A7, WP_A0, WP_A1, WP_A2)   \
  WP_COLH(S4, WP_A4, WP_A5, WP_A6, WP_A7, WP_A0, WP_A1, WP_A2, WP_A3)   \
  WP_COLH(S5, WP_A5, WP_A6, WP_A7, WP_A0, WP_A1, WP_A2, WP_A3, WP_A4)   \
  WP_COLH(S6, WP_A6, WP_A7, WP_A0, WP_A1, WP_A2, WP_A3, WP_A4, WP_A5)   \
  WP_COLH(S7, WP_A7, WP_A0, WP_A1, WP_A2, WP_A3, WP_A4, WP_A5, WP_A6)
// Accumulators = rho(the eight key words at offsets S0..S7).
#define WP_RHO_FIRST(S0, S1, S2, S3, S4, S5, S6, S7)                        \
  WP_COL_FIRST(S0, WP_A0, WP_A1, WP_A2, WP_A3, WP_A4, WP_A5, WP_A6, WP_A7) \
  WP_RHO_TAIL(S1, S2, S3, S4, S5, S6, S7)

#define WP_STORE(S0, S1, S2, S3, S4, S5, S6, S7)                                    \
  "movq " WP_A0 ", " S0 "+%[kx]\n\t" "movq " WP_A1 ", " S1 "+%[kx]\n\t"          \
  "movq " WP_A2 ", " S2 "+%[kx]\n\t" "movq " WP_A3 ", " S3 "+%[kx]\n\t"          \
  "movq " WP_A4 ", " S4 "+%[kx]\n\t" "movq " WP_A5 ", " S5 "+%[kx]\n\t"          \
  "movq " WP_A6 ", " S6 "+%[kx]\n\t" "movq " WP_A7 ", " S7 "+%[kx]\n\t"

// The ten rounds on KX = {K[0..7], X[0..7]}; on return X holds W_K(m).
WP_INLINE void rounds(uint64_t (&KX)[16]) {
  static_assert(offsetof(Tables, rc) == 16384, "round constants follow the tables");
  __asm__(
      "leaq %[tab], %%r15\n\t"
      "movl $1, %%r14d\n\t"
      "1:\n\t"
      // K = rho(K) ^ rc[r]
      WP_RHO_FIRST("0", "8", "16", "24", "32", "40", "48", "56")
      "xorq 16384(%%r15,%%r14,8), " WP_A0 "\n\t"
      WP_STORE("0", "8", "16", "24", "32", "40", "48", "56")
      // X = rho(X) ^ K, accumulated on top of the new K still in the accumulators
      WP_RHO("64", "72", "80", "88", "96", "104", "112", "120")
      WP_STORE("64", "72", "80", "88", "96", "104", "112", "120")
      "incl %%r14d\n\t"
      "cmpl $11, %%r14d\n\t"
      "jne 1b"
      : [kx] "+m"(KX)
      : [tab] "m"(kT)
      : "rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11", "r12", "r13", "r14",
        "r15", "cc");
}

#undef WP_STORE
#undef WP_RHO
#undef WP_RHO_FIRST
#undef WP_RHO_TAIL
#undef WP_COL_FIRST
#undef WP_COL
#undef WP_COLH
#undef WP_A0
#undef WP_A1
#undef WP_A2
#undef WP_A3
#undef WP_A4
#undef WP_A5
#undef WP_A6
#undef WP_A7
#else
// Portable form: row by row, word i of rho(Y) gathered from its eight sources.
#define WP_RHO_WORD(Y, i)                                                              \
  (kT.c[0][uint8_t(Y[(i) & 7] >> 56)] ^ kT.c[1][uint8_t(Y[((i) + 7) & 7] >> 48)] ^       \
   kT.c[2][uint8_t(Y[((i) + 6) & 7] >> 40)] ^ kT.c[3][uint8_t(Y[((i) + 5) & 7] >> 32)] ^ \
   kT.c[4][uint8_t(Y[((i) + 4) & 7] >> 24)] ^ kT.c[5][uint8_t(Y[((i) + 3) & 7] >> 16)] ^ \
   kT.c[6][uint8_t(Y[((i) + 2) & 7] >> 8)] ^ kT.c[7][uint8_t(Y[((i) + 1) & 7])])

WP_INLINE void round_pair(uint64_t (&K)[8], uint64_t (&X)[8], const uint64_t* rc) {
  uint64_t t[8];
  for (int i = 0; i < 8; ++i) t[i] = WP_RHO_WORD(K, i);
  t[0] ^= *rc;
  for (int i = 0; i < 8; ++i) K[i] = t[i];
  for (int i = 0; i < 8; ++i) t[i] = WP_RHO_WORD(X, i) ^ K[i];
  for (int i = 0; i < 8; ++i) X[i] = t[i];
}

WP_INLINE void rounds(uint64_t (&KX)[16]) {
  uint64_t K[8], X[8];
  for (int i = 0; i < 8; ++i) {
    K[i] = KX[i];
    X[i] = KX[8 + i];
  }
  for (int r = 1; r <= 10; ++r) round_pair(K, X, &kT.rc[r]);
  for (int i = 0; i < 8; ++i) KX[8 + i] = X[i];
}

#undef WP_RHO_WORD
#endif

// Miyaguchi-Preneel: state ^= W_state(m) ^ m, with the block cipher W keyed by
// the chaining value. Each round: K = rho(K) ^ rc[r], then X = rho(X) ^ K.
WP_INLINE void compress_portable(uint64_t* state, const uint8_t* block) {
  uint64_t m[8], KX[16];
  for (int i = 0; i < 8; ++i) {
    m[i] = load_be64(block + 8 * i);
    KX[i] = state[i];
    KX[8 + i] = m[i] ^ state[i];
  }
  rounds(KX);
  for (int i = 0; i < 8; ++i) state[i] ^= KX[8 + i] ^ m[i];
}

// Compresses `blocks` 64-byte blocks on the active path.
inline void compress(uint64_t* state, const uint8_t* data, size_t blocks = 1) {
  static const sorvex::WhirlpoolBlocksFn fn = sorvex::whirlpool_blocks_active();
  fn(state, data, blocks);
}

// bit_length += bits, as a 256-bit big-endian number.
void add_length(uint8_t* len, uint32_t bits) {
  uint32_t carry = 0;
  for (int i = 31; i >= 0 && (bits != 0 || carry != 0); --i) {
    carry += len[i] + (bits & 0xFF);
    len[i] = uint8_t(carry);
    carry >>= 8;
    bits >>= 8;
  }
}

// Whole bytes into a buffer that is on a byte boundary; whole blocks are
// compressed straight from data.
void add_bytes(const uint8_t* data, uint32_t n, WHIRLPOOL_CTX* ctx) {
  uint32_t pos = uint32_t(ctx->buffer_pos) & 63;
  if (pos + n < 64) {
    std::memcpy(ctx->buffer + pos, data, n);
    pos += n;
  } else {
    if (pos != 0) {
      const uint32_t room = 64 - pos;
      std::memcpy(ctx->buffer + pos, data, room);
      compress(ctx->state, ctx->buffer);
      data += room;
      n -= room;
    }
    if (n >= 64) {
      compress(ctx->state, data, n / 64);
      data += n & ~63u;
      n &= 63;
    }
    if (n != 0) std::memcpy(ctx->buffer, data, n);
    pos = n;
  }
  ctx->buffer[pos] = 0;  // pos < 64: the next byte to be ORed into starts empty
  ctx->buffer_pos = int32_t(pos);
  ctx->buffer_bits = int32_t(pos * 8);
}

// General bit string: each source byte is split across the current buffer
// byte (its top 8 - rem bits free) and the next one.
void add_bits(const uint8_t* data, uint32_t bits, WHIRLPOOL_CTX* ctx) {
  const unsigned rem = unsigned(ctx->buffer_bits) & 7;
  int pos = ctx->buffer_pos;
  int filled = ctx->buffer_bits;
  for (; bits > 0; ++data) {
    const unsigned take = bits >= 8 ? 8 : bits;
    const uint8_t b = uint8_t(*data & (0xFF00u >> take));
    ctx->buffer[pos] |= uint8_t(b >> rem);
    if (rem + take < 8) {  // still inside the current byte
      filled += int(take);
      break;
    }
    ++pos;
    filled += int(8 - rem);
    if (filled == 512) {
      compress(ctx->state, ctx->buffer);
      filled = 0;
      pos = 0;
    }
    ctx->buffer[pos] = uint8_t(b << (8 - rem));
    filled += int(take - (8 - rem));
    bits -= take;
  }
  ctx->buffer_pos = pos;
  ctx->buffer_bits = filled;
}

bool digest_is(const uint8_t* msg, uint32_t len, const char* expected,
               bool million_a = false) {
  WHIRLPOOL_CTX ctx;
  whirlpool_init(&ctx);
  if (million_a) {
    uint8_t run[1000];
    std::memset(run, 'a', sizeof run);
    for (int i = 0; i < 1000; ++i) whirlpool_add(run, 8000, &ctx);
  } else {
    whirlpool_add(msg, len * 8, &ctx);
  }
  uint8_t digest[64];
  whirlpool_finalize(&ctx, digest);
  return sorvex::digest_text_is(digest, 64, expected);
}

}  // namespace

namespace sorvex {

void whirlpool_blocks_portable(uint64_t state[8], const uint8_t* data, size_t blocks) {
  for (; blocks > 0; --blocks, data += 64) compress_portable(state, data);
}

bool whirlpool_avx512_supported() {
#if defined(__x86_64__)
  return cpu_has_avx512(bit_AVX512F | bit_AVX512BW, bit_AVX512VBMI | bit_GFNI);
#else
  return false;
#endif
}

WhirlpoolBlocksFn whirlpool_blocks_active() {
#if defined(__x86_64__)
  static const bool hw = whirlpool_avx512_supported() && !hardware_disabled_by_environment();
  if (hw) return whirlpool_blocks_avx512;
#endif
  return whirlpool_blocks_portable;
}

}  // namespace sorvex

void whirlpool_init(WHIRLPOOL_CTX* ctx) {
  std::memset(ctx->bit_length, 0, sizeof ctx->bit_length);
  std::memset(ctx->state, 0, sizeof ctx->state);
  ctx->buffer_bits = 0;
  ctx->buffer_pos = 0;
  ctx->buffer[0] = 0;
}

void whirlpool_process(WHIRLPOOL_CTX* ctx) { compress(ctx->state, ctx->buffer); }

void whirlpool_add(const uint8_t* data, uint32_t bits, WHIRLPOOL_CTX* ctx) {
  if (bits == 0) return;
  add_length(ctx->bit_length, bits);
  if ((bits & 7) == 0 && (ctx->buffer_bits & 7) == 0)
    add_bytes(data, bits / 8, ctx);
  else
    add_bits(data, bits, ctx);
}

void whirlpool_finalize(WHIRLPOOL_CTX* ctx, uint8_t* digest64) {
  uint8_t* b = ctx->buffer;
  uint32_t pos = uint32_t(ctx->buffer_pos) & 63;
  b[pos] |= uint8_t(0x80u >> (ctx->buffer_bits & 7));
  ++pos;
  if (pos > 32) {
    std::memset(b + pos, 0, 64 - pos);
    compress(ctx->state, b);
    pos = 0;
  }
  std::memset(b + pos, 0, 32 - pos);
  std::memcpy(b + 32, ctx->bit_length, 32);
  compress(ctx->state, b);
  for (int i = 0; i < 8; ++i) sorvex::store_be64(digest64 + 8 * i, ctx->state[i]);
}

int32_t hash_slot_whirlpool(const uint8_t* data, uint32_t length, uint8_t* output) {
  WHIRLPOOL_CTX ctx;
  whirlpool_init(&ctx);
  whirlpool_add(data, length * 8, &ctx);
  whirlpool_finalize(&ctx, output);
  return 64;
}

bool whirlpool_self_test() {
  static const char* const kMessages[8] = {
      "",
      "a",
      "abc",
      "message digest",
      "abcdefghijklmnopqrstuvwxyz",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
      "abcdbcdecdefdefgefghfghighijhijk"};
  static const char* const kExpected[9] = {
      "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a7"
      "3e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3",
      "8aca2602792aec6f11a67206531fb7d7f0dff59413145e6973c45001d0087b42"
      "d11bc645413aeff63a42391a39145a591a92200d560195e53b478584fdae231a",
      "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
      "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5",
      "378c84a4126e2dc6e56dcc7458377aac838d00032230f53ce1f5700c0ffb4d3b"
      "8421557659ef55c106b4b52ac5a4aaa692ed920052838f3362e86dbd37a8903e",
      "f1d754662636ffe92c82ebb9212a484a8d38631ead4238f5442ee13b8054e41b"
      "08bf2a9251c30b6a0b8aae86177ab4a6f68f673e7207865d5d9819a3dba4eb3b",
      "dc37e008cf9ee69bf11f00ed9aba26901dd7c28cdec066cc6af42e40f82f3a1e"
      "08eba26629129d8fb7cb57211b9281a65517cc879d7b962142c65f5a7af01467",
      "466ef18babb0154d25b9d38a6414f5c08784372bccb204d6549c4afadb601429"
      "4d5bd8df2a6c44e538cd047b2681a51a2c60481e88c5a20b2c2a80cf3a9a083b",
      "2a987ea40f917061f5d6f0a0e4644f488a7a5a52deee656207c562f988e95c69"
      "16bdc8031bc5be1b7b947639fe050b56939baaa0adff9ae6745b7b181c3be3fd",
      "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af5"
      "1fc15490eddc47af32bb2b66c34ff9ad8c6008ad677f77126953b226e4ed8b01"};
  for (int i = 0; i < 8; ++i) {
    const char* m = kMessages[i];
    if (!digest_is(reinterpret_cast<const uint8_t*>(m), uint32_t(std::strlen(m)), kExpected[i]))
      return false;
  }
  return digest_is(nullptr, 0, kExpected[8], true);
}
