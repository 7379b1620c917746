// SPDX-License-Identifier: BSD-2-Clause
#include "core/tarnix_forms.h"

#include <cstring>

#include "core/tarnix_blocks.h"

namespace {

// The fixed and variable cascades only read the context; the table of forms
// takes the chained operations' signature.
void encrypt_fixed_blocks(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  TARNIX_encrypt_cascade_blocks(ctx, in, out, blocks);
}
void decrypt_fixed_blocks(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  TARNIX_decrypt_cascade_blocks(ctx, in, out, blocks);
}
void encrypt_variable_blocks(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  TARNIX_encrypt_max_var_cascade_blocks(ctx, in, out, blocks);
}
void decrypt_variable_blocks(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks) {
  TARNIX_decrypt_max_var_cascade_blocks(ctx, in, out, blocks);
}

struct FormRow {
  const char* name;
  const char* function_name;
  TARNIX_CASCADE_FN encrypt;
  TARNIX_CASCADE_FN decrypt;
  TARNIX_CASCADE_BLOCKS_FN encrypt_blocks;
  TARNIX_CASCADE_BLOCKS_FN decrypt_blocks;
};

// In the order of TARNIX_FORM.
constexpr FormRow kForms[] = {
    {"cascade", "TARNIX_encrypt_cascade", TARNIX_encrypt_cascade, TARNIX_decrypt_cascade, encrypt_fixed_blocks,
     decrypt_fixed_blocks},
    {"var", "TARNIX_encrypt_max_var_cascade", TARNIX_encrypt_max_var_cascade, TARNIX_decrypt_max_var_cascade,
     encrypt_variable_blocks, decrypt_variable_blocks},
    {"cbc", "TARNIX_CBC_encrypt_cascade", TARNIX_CBC_encrypt_cascade, TARNIX_CBC_decrypt_cascade,
     TARNIX_CBC_encrypt_cascade_blocks, TARNIX_CBC_decrypt_cascade_blocks},
};

const FormRow& row(TARNIX_FORM form) { return kForms[static_cast<int>(form)]; }

}  // namespace

const char* TARNIX_form_name(TARNIX_FORM form) { return row(form).name; }
const char* TARNIX_form_function_name(TARNIX_FORM form) { return row(form).function_name; }

bool TARNIX_form_from_name(const char* name, TARNIX_FORM* form) {
  for (TARNIX_FORM f : TARNIX_FORMS) {
    if (std::strcmp(name, row(f).name) == 0) {
      *form = f;
      return true;
    }
  }
  return false;
}

TARNIX_CASCADE_FN TARNIX_form_encrypt(TARNIX_FORM form) { return row(form).encrypt; }
TARNIX_CASCADE_FN TARNIX_form_decrypt(TARNIX_FORM form) { return row(form).decrypt; }
TARNIX_CASCADE_BLOCKS_FN TARNIX_form_encrypt_blocks(TARNIX_FORM form) { return row(form).encrypt_blocks; }
TARNIX_CASCADE_BLOCKS_FN TARNIX_form_decrypt_blocks(TARNIX_FORM form) { return row(form).decrypt_blocks; }
