// Run-time choice of the hardware paths (AES-NI, SHA-NI, AVX-512 with GFNI).
#pragma once

namespace sorvex {

// True when the environment variable SORVEX_NO_HW is set to a value other
// than empty or "0": every primitive then keeps its portable code. Each
// primitive reads this once, at its first call.
bool hardware_disabled_by_environment();

// True when the operating system saves the opmask and 512-bit register state
// and cpuid leaf 7 (subleaf 0) reports every bit of `ebx_bits` in EBX and of
// `ecx_bits` in ECX (the bit_AVX512* and bit_GFNI masks of <cpuid.h>).
bool cpu_has_avx512(unsigned ebx_bits, unsigned ecx_bits);

}  // namespace sorvex
