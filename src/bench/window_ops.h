// SPDX-License-Identifier: BSD-2-Clause
// The five operations through which the bench's commands reach their window.
// The Qt dialog, the terminal front end and the tests each implement them, so
// every command runs the same code whatever shows its results.
#pragma once

#include <string>

namespace bench {

// The window's controls with identifiers: the fields the commands address,
// and the buttons that start them.
enum class Control {
  BulkCascade = 1000,         // bulk_encrypt_cascade
  Status = 1001,              // the status line
  BulkMaxVarCascade = 1002,   // bulk_encrypt_max_var_cascade
  BulkCbc = 1003,             // bulk_encrypt_cbc
  AesSpeedTest = 1004,        // aes_speed_test
  SpeedTestCascade = 1005,    // speed_test_cascade
  AesKeySetupTest = 1006,     // aes_key_setup_test
  SpeedTestMaxVarCascade = 1007,  // speed_test_max_var_cascade
  SpeedTestCbc = 1008,        // speed_test_cbc
  KeySetupSpeedTest = 1009,   // key_setup_speed_test
  FileName = 1010,            // the file-name field
  Key = 1011,                 // the key field
  DecryptFile = 1012,         // decrypt_file_command
  EncryptFile = 1013,         // encrypt_file_command
};

// The number of a control, as window templates and toolkits take it.
constexpr int control_id(Control control) { return static_cast<int>(control); }

class WindowOps {
 public:
  virtual ~WindowOps() = default;
  // Replaces the whole text of a control.
  virtual void set_text(Control control, const std::wstring& text) = 0;
  // Paints pending changes of the status line before returning.
  virtual void repaint_status_now() = 0;
  // Copies at most max_count - 1 characters of a field's text.
  virtual std::wstring get_text(Control control, int max_count) = 0;
  // The user cannot enter more than `max_chars` characters into the field.
  virtual void limit_text(Control control, int max_chars) = 0;
  // Modal message box with an OK button only; returns when dismissed.
  virtual void message_box(const std::wstring& text, const std::wstring& caption) = 0;
};

}  // namespace bench
