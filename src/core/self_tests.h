// SPDX-License-Identifier: BSD-2-Clause
// The one list of the self-tests: every hash function, every block cipher
// and the Sorvex cipher, in the order the bench runs them at start-up, with
// the name and the failure message the bench shows.
#pragma once

#include "common/self_test.h"

namespace sorvex {

struct SelfTestEntry {
  const char* name;                  // "SHA-1"
  bool (*run)();                     // true when every known answer matches
  bool (*run_with)(SelfTestTamper);  // the same with a test's change to each state it sets up
  const char* failure_message;       // "SHA-1 test failed"
};

extern const SelfTestEntry kSelfTests[];
extern const int kSelfTestCount;

// The entry named `name`, or null.
const SelfTestEntry* find_self_test(const char* name);

}  // namespace sorvex
