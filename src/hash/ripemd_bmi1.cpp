// SPDX-License-Identifier: BSD-2-Clause
// The RIPEMD compression functions built for CPUs with BMI1: the same step
// templates, with the boolean functions shaped for the and-not instruction.
#include "hash/ripemd_impl.h"
#include "hash/ripemd_steps.h"

#if defined(__x86_64__) || defined(__i386__)

namespace sorvex {

using ripemd_steps::compress_blocks;

namespace {

// BMI1 only, per function (the always-inline steps take it on when inlined).
// BMI2 is deliberately not enabled: its rorx would replace every rol and makes
// the code about 15% larger, which costs more in instruction fetch than it
// saves in register copies.
#define SORVEX_BMI1 __attribute__((target("bmi")))
SORVEX_BMI1 void compress128(uint32_t* h, const uint32_t* X) { ripemd_steps::compress128<true>(h, X); }
SORVEX_BMI1 void compress160(uint32_t* h, const uint32_t* X) { ripemd_steps::compress160<true>(h, X); }
SORVEX_BMI1 void compress256(uint32_t* h, const uint32_t* X) { ripemd_steps::compress256<true>(h, X); }
SORVEX_BMI1 void compress320(uint32_t* h, const uint32_t* X) { ripemd_steps::compress320<true>(h, X); }

}  // namespace

SORVEX_BMI1 void ripemd128_compress_bmi1(uint32_t* h, const uint32_t* X) { compress128(h, X); }
SORVEX_BMI1 void ripemd160_compress_bmi1(uint32_t* h, const uint32_t* X) { compress160(h, X); }
SORVEX_BMI1 void ripemd256_compress_bmi1(uint32_t* h, const uint32_t* X) { compress256(h, X); }
SORVEX_BMI1 void ripemd320_compress_bmi1(uint32_t* h, const uint32_t* X) { compress320(h, X); }
SORVEX_BMI1 void ripemd128_blocks_bmi1(uint32_t* h, const uint8_t* p, uint32_t n) { compress_blocks<compress128>(h, p, n); }
SORVEX_BMI1 void ripemd160_blocks_bmi1(uint32_t* h, const uint8_t* p, uint32_t n) { compress_blocks<compress160>(h, p, n); }
SORVEX_BMI1 void ripemd256_blocks_bmi1(uint32_t* h, const uint8_t* p, uint32_t n) { compress_blocks<compress256>(h, p, n); }
SORVEX_BMI1 void ripemd320_blocks_bmi1(uint32_t* h, const uint8_t* p, uint32_t n) { compress_blocks<compress320>(h, p, n); }
#undef SORVEX_BMI1

}  // namespace sorvex

#endif
