// SPDX-License-Identifier: BSD-2-Clause
// The analysis window: a top-level window of its own beside the main dialog.
// It analyses a file (the bulk output by default), measures the avalanche of
// a form of the cipher, or runs the evaluation's quick preset (or opens the
// JSON result of a longer evaluation) on a worker thread, with a progress bar
// and Cancel, and shows the same tables and pictures as the HTML reports. A run starts
// from a clean slate; closing the window stops it; "Save report..." saves
// only the report of the inputs on screen; a file dropped on the window
// becomes the file to analyse.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include "analysis/avalanche.h"
#include "analysis/stream.h"
#include "evaluation/evaluation.h"

class QAction;
class QCloseEvent;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QThread;

namespace ui {

class AnalysisWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AnalysisWindow(QWidget* parent = nullptr);
  // Cancels a run and waits for its thread.
  ~AnalysisWindow() override;

  // Starts the chosen run unless one is running; returns at once.
  void run();
  // Asks the running analysis to stop after its current batch or sample.
  void cancel();
  bool running() const { return worker_ != nullptr; }

  // The result on screen as an HTML report (empty when none is shown).
  const std::string& report_html() const { return report_html_; }

  // Closing the window during a run asks first when the run has gone on
  // for longer than this (milliseconds); sooner it just stops the run.
  void set_close_question_after(int ms) { close_question_after_ = ms; }

  QRadioButton* file_choice() const { return file_choice_; }
  QRadioButton* cipher_choice() const { return cipher_choice_; }
  QRadioButton* evaluation_choice() const { return evaluation_choice_; }
  // 0: the quick preset run, 1: a JSON result opened from a file.
  QComboBox* evaluation_combo() const { return evaluation_combo_; }
  QLineEdit* json_edit() const { return json_edit_; }
  QPushButton* open_button() const { return open_button_; }
  // The parameters of the quick preset run (the form and complexity come
  // from the window): the evaluation's quick preset unless set otherwise.
  void set_quick_parameters(const evaluation::Parameters& p) { quick_ = p; }
  QLineEdit* file_edit() const { return file_edit_; }
  QComboBox* form_combo() const { return form_combo_; }
  QSpinBox* samples_spin() const { return samples_spin_; }
  QSpinBox* complexity_spin() const { return complexity_spin_; }
  QPushButton* browse_button() const { return browse_button_; }
  QPushButton* run_button() const { return run_button_; }
  QPushButton* cancel_button() const { return cancel_button_; }
  QPushButton* save_button() const { return save_button_; }
  QProgressBar* progress_bar() const { return progress_; }
  QLabel* status_label() const { return status_; }
  QPlainTextEdit* tables() const { return tables_; }
  // The pictures of the last result, one SVG widget each.
  QWidget* pictures() const { return pictures_; }

 signals:
  // A run ended: done, cancelled or failed (the status line says which).
  void finished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The constructor's parts: the three sources with their options; Run,
  // Cancel, the progress bar and Save; the tables' and the pictures' tabs;
  // the controls' signals.
  QGridLayout* make_sources();
  QHBoxLayout* make_run_controls();
  QTabWidget* make_result_tabs();
  void connect_controls();
  // The worker thread of each source, not started, after the status line
  // says what it does; null (the status line says why) when it cannot start.
  QThread* stream_worker(std::shared_ptr<std::atomic<bool>> cancel);
  QThread* json_worker();
  QThread* evaluation_worker(std::shared_ptr<std::atomic<bool>> cancel);
  QThread* avalanche_worker(std::shared_ptr<std::atomic<bool>> cancel);
  // From a worker thread: the progress bar at `percent`.
  void post_progress(int percent);
  // Enables what applies to the chosen source and the run state.
  void update_controls();
  // The inputs on screen as one text (source, and the form and its options).
  QString inputs_on_screen() const;
  // Removes the tables, pictures and report of the previous result.
  void clear_result();
  // Places the pictures in as many columns as the width holds.
  void lay_out_pictures();
  // Waits for the worker thread, which has finished or been cancelled, and releases it.
  void join_worker();
  void show_pictures(const std::vector<std::pair<std::string, std::string>>& pictures);
  void finish_stream(analysis::StreamResult result, int error, const analysis::StreamReport& report,
                     const std::string& source);
  void finish_avalanche(analysis::AvalancheResult result, const analysis::AvalancheReport& report);
  // `results` is null when the run stopped or failed; `error` says why.
  void finish_evaluation(std::shared_ptr<const evaluation::Results> results, const QString& error);
  void save_report();

  QRadioButton* file_choice_ = nullptr;
  QRadioButton* cipher_choice_ = nullptr;
  QRadioButton* evaluation_choice_ = nullptr;
  QComboBox* evaluation_combo_ = nullptr;
  QLineEdit* json_edit_ = nullptr;
  QPushButton* open_button_ = nullptr;
  evaluation::Parameters quick_ = evaluation::quick_preset();
  QLineEdit* file_edit_ = nullptr;
  QComboBox* form_combo_ = nullptr;
  QSpinBox* samples_spin_ = nullptr;
  QSpinBox* complexity_spin_ = nullptr;
  QPushButton* browse_button_ = nullptr;
  QPushButton* run_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QPlainTextEdit* tables_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* pictures_ = nullptr;
  QGridLayout* pictures_layout_ = nullptr;
  std::vector<QWidget*> picture_boxes_;
  int picture_columns_ = 0;

  QThread* worker_ = nullptr;
  std::shared_ptr<std::atomic<bool>> cancel_;
  QElapsedTimer run_clock_;
  int close_question_after_ = 5000;
  QString run_inputs_;     // the inputs of the run under way
  std::string report_html_;
  QString report_inputs_;  // the inputs that report_html_ belongs to
};

// Adds "Analyse..." (Ctrl+Shift+A) to `dialog`'s actions, which its context
// menu shows; it opens the dialog's one analysis window, or raises it.
QAction* add_analyse_action(QWidget* dialog);

}  // namespace ui
