// SPDX-License-Identifier: BSD-2-Clause
// The processor probe behind every hardware path: which instruction-set
// extensions the running machine (and its operating system) supports, read
// from cpuid once per process. On a machine other than x86 every extension is
// absent and only the portable paths run.
#pragma once

#include <cstdint>

namespace sorvex {

// The extensions the paths use, each with everything its code relies on.
enum class CpuFeature : uint8_t {
  none,              // always present: the portable paths
  x86_64,            // the x86-64 instruction set (hand-written assembly rounds)
  aes_ni,            // AES-NI with SSSE3 and SSE4.1
  sha_ni,            // SHA extensions with SSSE3 and SSE4.1
  bmi1,              // BMI1 (and-not)
  avx2,              // AVX2, its register state saved by the OS
  avx2_aes,          // AVX2 with AES-NI (two 128-bit AES rounds per 256-bit register)
  avx2_vaes,         // AVX2 with VAES (AES rounds on 256-bit registers)
  avx512_vl,         // AVX-512 F and VL, their register state saved by the OS
  avx512_vbmi_gfni,  // AVX-512 F, BW and VBMI with GFNI, register state saved by the OS
  avx512_vaes,       // AVX-512 F and BW with VAES, register state saved by the OS
};

// What cpuid and XCR0 report, as the paths need it.
struct CpuInfo {
  uint32_t features;  // bit (1 << CpuFeature) for every feature present
  char name[49];      // brand string, leading blanks removed; "unknown processor" when absent
  uint32_t family;    // display family and model of cpuid leaf 1 (0 when unknown)
  uint32_t model;
};

// Reads cpuid (and XCR0) now; the paths use the copy taken once per process.
CpuInfo probe_cpu();

// True when the running processor supports `feature` (none is always true).
bool cpu_has(CpuFeature feature);
// The processor's brand string, for reports.
const char* cpu_name();
// A short name of the feature for reports ("AES-NI", "AVX-512 VL", ...).
const char* cpu_feature_name(CpuFeature feature);

}  // namespace sorvex
