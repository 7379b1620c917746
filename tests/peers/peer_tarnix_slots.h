// SPDX-License-Identifier: BSD-2-Clause
// The peers' slot table as initial slot tables of the Sorvex key schedule.
// Unlike the peer wrappers, this header includes this project's headers; it
// declares no peer-library type, so tests and benchmarks include it freely.
#pragma once

#include "cipher/anubis.h"
#include "core/tarnix_internal.h"
#include "peer_slots.h"

// With our_anubis, slot 0 keeps our Anubis: no peer has Anubis with the
// original S-box.
inline sorvex::TarnixSlots peer_tarnix_slots(const peer::SlotTable& t, bool our_anubis) {
  sorvex::TarnixSlots s{};
  for (int i = 0; i < 5; ++i) s.hash[i] = t.hash[i];
  for (int i = 0; i < 8; ++i) {
    s.key[i] = t.key[i];
    s.encrypt[i] = t.encrypt[i];
    s.decrypt[i] = t.decrypt[i];
  }
  if (our_anubis) {
    s.key[0] = cipher_slot_anubis_key_setup;
    s.encrypt[0] = cipher_slot_anubis_encrypt;
    s.decrypt[0] = cipher_slot_anubis_decrypt;
  }
  return s;
}
