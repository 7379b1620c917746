// SPDX-License-Identifier: BSD-2-Clause
#include "common/cpu.h"

#include <cstring>

#include "common/paths.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace sorvex {

namespace {

constexpr uint32_t bit(CpuFeature f) { return 1u << static_cast<unsigned>(f); }

#if defined(__x86_64__) || defined(__i386__)
void read_brand(char* name) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000004u) return;
  uint32_t words[12];
  for (unsigned leaf = 0; leaf < 3; ++leaf) {
    __get_cpuid(0x80000002u + leaf, &words[4 * leaf], &words[4 * leaf + 1], &words[4 * leaf + 2],
                &words[4 * leaf + 3]);
  }
  char raw[49];
  std::memcpy(raw, words, 48);
  raw[48] = '\0';
  const char* p = raw;
  while (*p == ' ') ++p;
  if (*p == '\0') return;
  std::memcpy(name, p, std::strlen(p) + 1);
  // Trailing blanks, as some processors pad on the right too.
  for (size_t n = std::strlen(name); n > 0 && name[n - 1] == ' '; --n) name[n - 1] = '\0';
}
#endif

}  // namespace

CpuInfo probe_cpu() {
  CpuInfo info{};
  info.features = bit(CpuFeature::none);
  std::memcpy(info.name, "unknown processor", sizeof "unknown processor");
#if defined(__x86_64__) || defined(__i386__)
#if defined(__x86_64__)
  info.features |= bit(CpuFeature::x86_64);
#endif
  read_brand(info.name);
  unsigned a = 0, b1 = 0, c1 = 0, d1 = 0;
  if (!__get_cpuid(1, &a, &b1, &c1, &d1)) return info;
  // Display family and model: the extended fields count when the base
  // family is 15 (and, for the model, 6).
  info.family = (a >> 8) & 0xF;
  info.model = (a >> 4) & 0xF;
  if (info.family == 0xF || info.family == 0x6) info.model += ((a >> 16) & 0xF) << 4;
  if (info.family == 0xF) info.family += (a >> 20) & 0xFF;
  unsigned b7 = 0, c7 = 0, d7 = 0;
  if (!__get_cpuid_count(7, 0, &a, &b7, &c7, &d7)) b7 = c7 = 0;
  const bool ssse3_sse41 = (c1 & bit_SSSE3) && (c1 & bit_SSE4_1);
  if (ssse3_sse41 && (c1 & bit_AES)) info.features |= bit(CpuFeature::aes_ni);
  if (ssse3_sse41 && (b7 & bit_SHA)) info.features |= bit(CpuFeature::sha_ni);
  if (b7 & bit_BMI) info.features |= bit(CpuFeature::bmi1);
  // AVX needs the OS to save its state: XCR0 bits 1 and 2 (SSE, AVX);
  // AVX-512 also bits 5 to 7 (opmask, upper halves of ZMM0-15, ZMM16-31).
  if (c1 & bit_OSXSAVE) {
    unsigned xcr0_lo = 0, xcr0_hi = 0;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    if ((xcr0_lo & 0x6) == 0x6 && (c1 & bit_AVX) && (b7 & bit_AVX2)) {
      info.features |= bit(CpuFeature::avx2);
      if (ssse3_sse41 && (c1 & bit_AES)) info.features |= bit(CpuFeature::avx2_aes);
      if (c7 & bit_VAES) info.features |= bit(CpuFeature::avx2_vaes);
    }
    if ((xcr0_lo & 0xE6) == 0xE6 && (b7 & bit_AVX512F)) {
      if (b7 & bit_AVX512VL) info.features |= bit(CpuFeature::avx512_vl);
      if ((b7 & bit_AVX512BW) && (c7 & bit_AVX512VBMI) && (c7 & bit_GFNI))
        info.features |= bit(CpuFeature::avx512_vbmi_gfni);
      if ((b7 & bit_AVX512BW) && (c7 & bit_VAES)) info.features |= bit(CpuFeature::avx512_vaes);
    }
  }
#endif
  return info;
}

bool cpu_has(CpuFeature feature) { return (process_cpu().features & bit(feature)) != 0; }

const char* cpu_name() { return process_cpu().name; }

const char* cpu_feature_name(CpuFeature feature) {
  switch (feature) {
    case CpuFeature::none: return "none";
    case CpuFeature::x86_64: return "x86-64";
    case CpuFeature::aes_ni: return "AES-NI";
    case CpuFeature::sha_ni: return "SHA-NI";
    case CpuFeature::bmi1: return "BMI1";
    case CpuFeature::avx2: return "AVX2";
    case CpuFeature::avx2_aes: return "AVX2+AES-NI";
    case CpuFeature::avx2_vaes: return "AVX2+VAES";
    case CpuFeature::avx512_vl: return "AVX-512 VL";
    case CpuFeature::avx512_vbmi_gfni: return "AVX-512 VBMI+GFNI";
    case CpuFeature::avx512_vaes: return "AVX-512 VAES";
  }
  return "?";
}

}  // namespace sorvex
