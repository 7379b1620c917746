// SPDX-License-Identifier: BSD-2-Clause
// The bench's commands. Each takes the window it reports to; the Qt dialog,
// the terminal front end and the tests call exactly these functions.
#pragma once

#include <string>

#include "bench/window_ops.h"

namespace bench {

// Start-up self-test sequence: runs every known-answer test in order. On the
// first failure it shows one message box (caption "Error") and returns false;
// otherwise it sets the status line to the readiness text and returns true.
bool run_startup_self_tests(WindowOps& window);

// The default of the file-name field: tarnix/test_file.mpg under the user's
// home folder, as an absolute path.
std::wstring default_test_file_path();

// The limits of the two input fields: the file name's, and the key text's
// (the most characters a key text may hold).
constexpr int kFileNameFieldLimit = 252;
constexpr int kKeyFieldLimit = 127;

// How many characters the file commands read from the two fields.
constexpr int kFileNameReadCount = 260;
constexpr int kKeyReadCount = 128;

// Fills the window's two input fields after a passed start-up: the default
// file name and the given key text, each then limited to its length.
void fill_input_fields(WindowOps& window, const std::wstring& key_text);

// Bulk encryption of 64 MB into the bulk output file (the buttons
// Control::BulkCascade, BulkMaxVarCascade, BulkCbc).
void bulk_encrypt_cascade(WindowOps& window);
void bulk_encrypt_max_var_cascade(WindowOps& window);
void bulk_encrypt_cbc(WindowOps& window);

// Timings (the buttons Control::SpeedTestCascade, SpeedTestMaxVarCascade,
// SpeedTestCbc, KeySetupSpeedTest, AesSpeedTest, AesKeySetupTest).
void speed_test_cascade(WindowOps& window);
void speed_test_max_var_cascade(WindowOps& window);
void speed_test_cbc(WindowOps& window);
void key_setup_speed_test(WindowOps& window);
void aes_speed_test(WindowOps& window);
void aes_key_setup_test(WindowOps& window);

// What the start-up sequence found, as the file commands need it.
struct StartupOutcome {
  bool passed = true;
  std::wstring failure_message;  // the message of the test that failed
};

// File commands (the buttons Control::EncryptFile, DecryptFile): read the
// file name and key text from the window's fields and report in its status
// line. After a failed start-up they refuse, naming the failed test, and
// write nothing.
void encrypt_file_command(WindowOps& window, const StartupOutcome& startup);
void decrypt_file_command(WindowOps& window, const StartupOutcome& startup);

}  // namespace bench
