// SPDX-License-Identifier: BSD-2-Clause
// Whirlpool's table-lookup rounds as hand-scheduled x86-64 assembly; the
// tables and the results are those of the portable rounds.
#include "hash/whirlpool_impl.h"

#if defined(__x86_64__)

namespace sorvex {

namespace {

// rho(Y): word i is the XOR over t = 0..7 of C_t[byte t of Y[(i - t) mod 8]],
// byte 0 being the most significant. Seen from the input side, byte t of word
// j goes into output word (j + t) mod 8 through table C_t.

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
SORVEX_INLINE void rounds(uint64_t (&KX)[16]) {
  static_assert(offsetof(WhirlpoolTables, rc) == 16384, "round constants follow the tables");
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
      : [tab] "m"(kWhirlpoolTables)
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
}  // namespace

void whirlpool_blocks_x86_64(uint64_t state[8], const uint8_t* data, size_t blocks) {
  whirlpool_mp_blocks(state, data, blocks, [](uint64_t (&kx)[16]) { rounds(kx); });
}

}  // namespace sorvex

#endif  // __x86_64__
