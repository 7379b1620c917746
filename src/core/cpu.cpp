/*
 * Tells whether the environment forbids hardware code, and whether processor and operating system
 * together support the requested AVX-512 features.
 */
#include "core/cpu.h"

#include <cstdlib>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace sorvex {

bool hardware_disabled_by_environment() {
  const char* v = std::getenv("SORVEX_NO_HW");
  return v != nullptr && v[0] != '\0' && !(v[0] == '0' && v[1] == '\0');
}

bool cpu_has_avx512(unsigned ebx_bits, unsigned ecx_bits) {
#if defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Without OSXSAVE, xgetbv raises an invalid-opcode fault, so this test must come first.
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
  // XCR0 bits 1, 2 (SSE, AVX state) and 5 to 7 (opmask, upper ZMM, ZMM16-31).
  unsigned xcr0_lo = 0, xcr0_hi = 0;
  __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  // With only x87, SSE and AVX state enabled, 0x07 & 0xE6 gives 0x06: refused.
  if ((xcr0_lo & 0xE6) != 0xE6) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return (b & ebx_bits) == ebx_bits && (c & ecx_bits) == ecx_bits;
#else
  (void)ebx_bits;
  (void)ecx_bits;
  return false;
#endif
}

}  // namespace sorvex
