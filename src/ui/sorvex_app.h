// SPDX-License-Identifier: BSD-2-Clause
// The application object: runs the main dialog and ends the program when it
// closes.
#pragma once

#include "ui/sorvex_dlg.h"

class CsorvexApp {
 public:
  explicit CsorvexApp(CsorvexDlg::SelfTests self_tests = bench::run_startup_self_tests);

  // Runs the main dialog modally to its end; always false, as nothing is
  // left to run afterwards. A QApplication must exist.
  bool InitInstance();

  // The running main dialog, nullptr outside InitInstance.
  CsorvexDlg* m_pMainWnd = nullptr;

 private:
  CsorvexDlg::SelfTests m_self_tests;
};
