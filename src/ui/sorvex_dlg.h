// SPDX-License-Identifier: BSD-2-Clause
// The bench's main dialog (template 102): eleven command buttons, the status
// line and the file-name and key fields. It is the window every bench command
// reports to, through bench::WindowOps.
#pragma once

#include <functional>
#include <string>

#include <QIcon>
#include <QPoint>

#include "bench/commands.h"
#include "bench/window_ops.h"
#include "ui/dialog_from_template.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPaintEvent;

namespace ui {

// Top-left corner at which an icon of cx x cy pixels is drawn centred in a
// client area of w x h pixels: ((w - cx + 1) / 2, (h - cy + 1) / 2), the
// divisions on signed integers rounding toward zero.
QPoint centred_icon_origin(int w, int h, int cx, int cy);

}  // namespace ui

class CsorvexDlg : public ui::TemplateDialog, public bench::WindowOps {
  Q_OBJECT

 public:
  // The start-up self-test sequence; passes or fails after reporting.
  using SelfTests = std::function<bool(bench::WindowOps&)>;

  explicit CsorvexDlg(SelfTests self_tests = bench::run_startup_self_tests, QWidget* parent = nullptr);

  // Adds the about item, sets the window icon, runs the self-test sequence
  // and, when it passes, fills and limits the two fields. False when a
  // self-test failed: the fields then stay empty and unlimited.
  bool OnInitDialog() override;

  // System command `id` (low four bits are flags): the about item opens the
  // about box; close, minimise, maximise and restore act on the window.
  void OnSysCommand(unsigned id, long param);
  // Icon shown while the minimised window is dragged.
  QIcon OnQueryDragIcon() const { return m_hIcon; }

  // The about item ("&About sorvex...", F1), offered as the dialog's context
  // menu; nullptr before OnInitDialog.
  QAction* about_action() const { return m_AboutAction; }
  // "Analyse..." (Ctrl+Shift+A) beside the about item: opens the analysis
  // window; nullptr before OnInitDialog.
  QAction* analyse_action() const { return m_AnalyseAction; }
  // "Show" check box beside the key field (not a template control): unmasks the key.
  QCheckBox* show_key_check() const { return m_ShowKeyCheck; }

  // bench::WindowOps
  void set_text(bench::Control control, const std::wstring& text) override;
  void repaint_status_now() override;
  std::wstring get_text(bench::Control control, int max_count) override;
  void limit_text(bench::Control control, int max_chars) override;
  void message_box(const std::wstring& text, const std::wstring& caption) override;

  // Command buttons.
  void OnBulkEncryptCascade();
  void OnBulkEncryptMaxVarCascade();
  void OnBulkEncryptCBC();
  void OnAesSpeedTest();
  void OnSpeedTestCascade();
  void OnSpeedTestMaxVarCascade();
  void OnSpeedTestCBC();
  void OnKeySetupSpeedTest();
  void OnAesKeySetupTest();
  void OnEncryptFile();
  void OnDecryptFile();

  QIcon m_hIcon;
  QLabel* m_StatusStatic = nullptr;
  QLineEdit* m_FileNameEdit = nullptr;
  QLineEdit* m_KeyEdit = nullptr;

 protected:
  void DoDataExchange() override;
  void paintEvent(QPaintEvent* event) override { OnPaint(event); }
  void OnPaint(QPaintEvent* event);

 private:
  SelfTests m_self_tests;
  // The start-up sequence's outcome; after a failure the file buttons refuse.
  bench::StartupOutcome m_Startup;
  bool m_RunningStartup = false;
  QAction* m_AboutAction = nullptr;
  QAction* m_AnalyseAction = nullptr;
  QCheckBox* m_ShowKeyCheck = nullptr;
};
