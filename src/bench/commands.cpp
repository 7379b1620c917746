// SPDX-License-Identifier: BSD-2-Clause
// The bench's button commands: each runs its command on the real cipher,
// clock and files, reporting to the window it is given.
#include "bench/commands.h"

#include "bench/bulk.h"
#include "bench/file_crypt.h"
#include "bench/self_tests.h"
#include "bench/text.h"
#include "bench/timing.h"

namespace bench {

bool run_startup_self_tests(WindowOps& window) { return run_self_tests(window, startup_self_tests()); }

std::wstring default_test_file_path() {
  std::wstring home;
  const std::string folder = home_folder();
  if (!from_utf8(folder, &home)) home = widen_latin1(folder);
  return home + L"/tarnix/test_file.mpg";
}

static_assert(kKeyFieldLimit == static_cast<int>(kMaxKeyTextChars), "the key field takes the longest key text");

void fill_input_fields(WindowOps& window, const std::wstring& key_text) {
  window.set_text(Control::FileName, default_test_file_path());
  window.limit_text(Control::FileName, kFileNameFieldLimit);
  window.set_text(Control::Key, key_text);
  window.limit_text(Control::Key, kKeyFieldLimit);
}

void bulk_encrypt_cascade(WindowOps& window) { bulk_encrypt_command(window, TARNIX_FORM::Fixed); }
void bulk_encrypt_max_var_cascade(WindowOps& window) { bulk_encrypt_command(window, TARNIX_FORM::Variable); }
void bulk_encrypt_cbc(WindowOps& window) { bulk_encrypt_command(window, TARNIX_FORM::Chained); }

void speed_test_cascade(WindowOps& window) { run_speed_test(window, TARNIX_FORM::Fixed, real_timing_env()); }
void speed_test_max_var_cascade(WindowOps& window) { run_speed_test(window, TARNIX_FORM::Variable, real_timing_env()); }
void speed_test_cbc(WindowOps& window) { run_speed_test(window, TARNIX_FORM::Chained, real_timing_env()); }
void key_setup_speed_test(WindowOps& window) { run_key_setup_timing(window, real_timing_env()); }
void aes_speed_test(WindowOps& window) { run_aes_speed_test(window, real_timing_env()); }
void aes_key_setup_test(WindowOps& window) { run_aes_key_setup_timing(window, real_timing_env()); }

namespace {

void file_command(WindowOps& window, const StartupOutcome& startup, FileDirection direction) {
  if (!startup.passed) {
    refuse_file_command(window, startup.failure_message);
    return;
  }
  const std::wstring name = window.get_text(Control::FileName, kFileNameReadCount);
  std::wstring key = window.get_text(Control::Key, kKeyReadCount);
  run_file_command(window, direction, name, &key);
}

}  // namespace

void encrypt_file_command(WindowOps& window, const StartupOutcome& startup) {
  file_command(window, startup, FileDirection::Encrypt);
}

void decrypt_file_command(WindowOps& window, const StartupOutcome& startup) {
  file_command(window, startup, FileDirection::Decrypt);
}

}  // namespace bench
