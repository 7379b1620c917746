// SPDX-License-Identifier: BSD-2-Clause
// Two compiler aids the primitives share: forced inlining of the small steps
// that make up a round, and an optimisation barrier for one value.
#pragma once

// Inlines a step into its caller even where the compiler's size estimate
// would not (round helpers that must dissolve into straight-line code).
#define SORVEX_INLINE inline __attribute__((always_inline))

namespace sorvex {

// Returns `v` unchanged through an empty asm statement (no instruction): the
// compiler no longer knows the value, so the expression around it stays
// grouped as written instead of being folded into the compiler's own form.
template <typename T>
SORVEX_INLINE T opaque(T v) {
  __asm__("" : "+r"(v));
  return v;
}

}  // namespace sorvex
