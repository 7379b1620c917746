// SPDX-License-Identifier: BSD-2-Clause
// What a test may change in a self-test: the working state (a key context,
// a running hash state) right after the self-test has set it up. The
// self-tests' tamper forms take one, so that a test can break a primitive
// for one run of its self-test and see that self-test fail; every other run
// passes none.
#pragma once

namespace sorvex {

// Called with the state just keyed or initialised; null changes nothing.
using SelfTestTamper = void (*)(void* state);

}  // namespace sorvex
