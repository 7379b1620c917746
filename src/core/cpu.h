// Run-time choice of the hardware paths (AES-NI, SHA-NI, AVX-512 with GFNI).
#pragma once

namespace sorvex {

// True when the environment variable SORVEX_NO_HW is set to a value other
// than empty or "0": every primitive then keeps its portable code. Each
// primitive reads this once, at its first call.
bool hardware_disabled_by_environment();

}  // namespace sorvex
