// SPDX-License-Identifier: BSD-2-Clause
// Camellia with the F function's byte extraction laid out by hand in x86-64
// assembly; the tables, rounds and key schedule are those of the portable
// path (camellia_rounds.h), and so are the results.
#include "cipher/camellia_impl.h"

#if defined(__x86_64__)

#include "cipher/camellia_rounds.h"

namespace sorvex {

namespace {

using namespace camellia_rounds;

// The same on x86-64 with the byte extraction laid out by hand: the keyed
// words sit in registers with an addressable second byte (a, b, c or d), so
// bytes 1 and 0 are read directly and bytes 3 and 2 after one 16-bit shift,
// without the register copies a compiler inserts. D and U are each one chain
// of XORs that takes the lookups in the order their indices become ready:
// the low byte, the low byte after the shift, then the two reads of a second
// byte (ah, bh, ...), which cost extra cycles on recent Intel cores. Table
// offsets: sp1110 0, sp0222 1024, sp3033 2048, sp4404 3072.
struct FX86 {
  SORVEX_INLINE static void apply(uint32_t x0, uint32_t x1, uint32_t& y0, uint32_t& y1) {
    uint32_t d, u;
    uint64_t i0, i1, i2, i3;
    __asm__(
        "movzbl %b[x0], %k[i0]\n\t"
        "movzbl %h[x0], %k[i2]\n\t"
        "movzbl %b[x1], %k[i1]\n\t"
        "movzbl %h[x1], %k[i3]\n\t"
        "movl 3072(%[t],%[i0],4), %[d]\n\t"
        "movl (%[t],%[i1],4), %[u]\n\t"
        "shrl $16, %[x0]\n\t"
        "shrl $16, %[x1]\n\t"
        "movzbl %b[x0], %k[i0]\n\t"
        "movzbl %b[x1], %k[i1]\n\t"
        "xorl 1024(%[t],%[i0],4), %[d]\n\t"
        "xorl 2048(%[t],%[i1],4), %[u]\n\t"
        "xorl 2048(%[t],%[i2],4), %[d]\n\t"
        "xorl 3072(%[t],%[i3],4), %[u]\n\t"
        "movzbl %h[x0], %k[i0]\n\t"
        "movzbl %h[x1], %k[i1]\n\t"
        "xorl (%[t],%[i0],4), %[d]\n\t"
        "xorl 1024(%[t],%[i1],4), %[u]"
        : [d] "=&r"(d), [u] "=&r"(u), [i0] "=&R"(i0), [i1] "=&R"(i1), [i2] "=&R"(i2), [i3] "=&R"(i3),
          [x0] "+Q"(x0), [x1] "+Q"(x1)
        : [t] "r"(&kCamelliaSp), "m"(kCamelliaSp));
    y0 = d ^ u;
    y1 = y0 ^ rotr32(d, 8);
  }
};

}  // namespace

void camellia_setup_128_x86_64(const uint8_t* key, uint32_t* table) { setup_128<FX86>(key, table); }
void camellia_setup_256_x86_64(const uint8_t* key, uint32_t* table) { setup_256<FX86>(key, table); }
void camellia_encrypt_128_x86_64(const uint32_t* table, uint32_t* w) { encrypt_words<false, FX86>(table, w); }
void camellia_decrypt_128_x86_64(const uint32_t* table, uint32_t* w) { decrypt_words<false, FX86>(table, w); }
void camellia_encrypt_256_x86_64(const uint32_t* table, uint32_t* w) { encrypt_words<true, FX86>(table, w); }
void camellia_encrypt_128_bytes_x86_64(const uint32_t* table, const uint8_t* in16, uint8_t* out16) {
  crypt_128_bytes<false, FX86>(table, in16, out16);
}
void camellia_decrypt_128_bytes_x86_64(const uint32_t* table, const uint8_t* in16, uint8_t* out16) {
  crypt_128_bytes<true, FX86>(table, in16, out16);
}
void camellia_decrypt_256_x86_64(const uint32_t* table, uint32_t* w) { decrypt_words<true, FX86>(table, w); }

}  // namespace sorvex

#endif  // __x86_64__
