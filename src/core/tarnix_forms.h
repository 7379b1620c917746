// SPDX-License-Identifier: BSD-2-Clause
// The three forms of the Sorvex cipher as one choice: the fixed cascade, the
// variable cascade and the chained cascade, with the names commands, reports
// and result files give them, and their one-block and many-blocks operations.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/tarnix.h"

enum class TARNIX_FORM {
  Fixed,     // TARNIX_encrypt_cascade / TARNIX_decrypt_cascade
  Variable,  // TARNIX_encrypt_max_var_cascade / TARNIX_decrypt_max_var_cascade
  Chained,   // TARNIX_CBC_encrypt_cascade / TARNIX_CBC_decrypt_cascade
};

constexpr TARNIX_FORM TARNIX_FORMS[] = {TARNIX_FORM::Fixed, TARNIX_FORM::Variable, TARNIX_FORM::Chained};

// "cascade", "var" or "cbc".
const char* TARNIX_form_name(TARNIX_FORM form);
// The form of a name TARNIX_form_name gives; false for any other text.
bool TARNIX_form_from_name(const char* name, TARNIX_FORM* form);
// "TARNIX_encrypt_cascade" and so on: the name of the form's encryption.
const char* TARNIX_form_function_name(TARNIX_FORM form);

// One block, as the operations of core/tarnix.h (the chained form advances
// the context's stream).
typedef void (*TARNIX_CASCADE_FN)(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out);
TARNIX_CASCADE_FN TARNIX_form_encrypt(TARNIX_FORM form);
TARNIX_CASCADE_FN TARNIX_form_decrypt(TARNIX_FORM form);

// Many blocks per call, as core/tarnix_blocks.h.
typedef void (*TARNIX_CASCADE_BLOCKS_FN)(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks);
TARNIX_CASCADE_BLOCKS_FN TARNIX_form_encrypt_blocks(TARNIX_FORM form);
TARNIX_CASCADE_BLOCKS_FN TARNIX_form_decrypt_blocks(TARNIX_FORM form);
