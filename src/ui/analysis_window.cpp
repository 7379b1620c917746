// SPDX-License-Identifier: BSD-2-Clause
#include "ui/analysis_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include "analysis/report_html.h"
#include "analysis/stream_text.h"
#include "analysis/svg.h"
#include "bench/bulk.h"
#include "common/threads.h"
#include "evaluation/battery.h"
#include "evaluation/output.h"
#include "io/atomic_output.h"
#include "ui/file_drop.h"

namespace ui {

namespace {

// The narrowest a picture is laid out; wider windows get more columns.
constexpr int kPictureMinWidth = 440;

// An SVG picture drawn at the width of its column, its height following
// from the picture's own proportions.
class Picture : public QSvgWidget {
 public:
  Picture(const QByteArray& svg, QWidget* parent) : QSvgWidget(parent) {
    load(svg);
    natural_ = renderer()->defaultSize();
    if (natural_.isEmpty()) natural_ = QSize(1, 1);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width * natural_.height() / natural_.width(); }
  QSize sizeHint() const override { return natural_; }
  QSize minimumSizeHint() const override { return natural_ / 4; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The whole picture, as large as fits, in its proportions.
    QSizeF size = QSizeF(natural_).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    renderer()->render(&painter, QRectF(QPointF(0, 0), size));
  }

 private:
  QSize natural_;
};

}  // namespace

QGridLayout* AnalysisWindow::make_sources() {
  auto* source = new QGridLayout;
  file_choice_ = new QRadioButton(QStringLiteral("&File"), this);
  file_choice_->setChecked(true);
  file_edit_ = new QLineEdit(QString::fromStdString(bench::bulk_output_path()), this);
  browse_button_ = new QPushButton(QStringLiteral("&Browse..."), this);
  connect(browse_button_, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("File to analyse"), file_edit_->text());
    if (!name.isEmpty()) file_edit_->setText(name);
  });
  cipher_choice_ = new QRadioButton(QStringLiteral("&Cipher form"), this);
  form_combo_ = new QComboBox(this);
  for (TARNIX_FORM form : TARNIX_FORMS) form_combo_->addItem(QString::fromLatin1(TARNIX_form_name(form)));
  samples_spin_ = new QSpinBox(this);
  samples_spin_->setRange(1, 100000);
  samples_spin_->setValue(static_cast<int>(analysis::AvalancheOptions().samples));
  samples_spin_->setPrefix(QStringLiteral("samples "));
  complexity_spin_ = new QSpinBox(this);
  complexity_spin_->setRange(TARNIX_MIN_COMPLEXITY, TARNIX_MAX_COMPLEXITY);
  complexity_spin_->setValue(static_cast<int>(analysis::AvalancheOptions().complexity));
  complexity_spin_->setPrefix(QStringLiteral("complexity "));
  source->addWidget(file_choice_, 0, 0);
  source->addWidget(file_edit_, 0, 1, 1, 3);
  source->addWidget(browse_button_, 0, 4);
  source->addWidget(cipher_choice_, 1, 0);
  source->addWidget(form_combo_, 1, 1);
  source->addWidget(samples_spin_, 1, 2);
  source->addWidget(complexity_spin_, 1, 3);
  evaluation_choice_ = new QRadioButton(QStringLiteral("&Evaluation"), this);
  evaluation_combo_ = new QComboBox(this);
  evaluation_combo_->addItems({QStringLiteral("quick preset run"), QStringLiteral("JSON result")});
  json_edit_ = new QLineEdit(this);
  json_edit_->setPlaceholderText(QStringLiteral("result of sorvex-cli evaluate --json FILE"));
  open_button_ = new QPushButton(QStringLiteral("&Open..."), this);
  connect(open_button_, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Evaluation result"), json_edit_->text(),
                                                      QStringLiteral("JSON (*.json);;All files (*)"));
    if (!name.isEmpty()) json_edit_->setText(name);
  });
  source->addWidget(evaluation_choice_, 2, 0);
  source->addWidget(evaluation_combo_, 2, 1);
  source->addWidget(json_edit_, 2, 2, 1, 2);
  source->addWidget(open_button_, 2, 4);
  return source;
}

QHBoxLayout* AnalysisWindow::make_run_controls() {
  auto* controls = new QHBoxLayout;
  run_button_ = new QPushButton(QStringLiteral("&Run"), this);
  cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
  save_button_ = new QPushButton(QStringLiteral("&Save report..."), this);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  controls->addWidget(run_button_);
  controls->addWidget(cancel_button_);
  controls->addWidget(progress_, 1);
  controls->addWidget(save_button_);
  return controls;
}

QTabWidget* AnalysisWindow::make_result_tabs() {
  auto* tabs = new QTabWidget(this);
  tables_ = new QPlainTextEdit(this);
  tables_->setReadOnly(true);
  tables_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  tables_->setLineWrapMode(QPlainTextEdit::NoWrap);
  tabs->addTab(tables_, QStringLiteral("&Tables"));
  scroll_ = new QScrollArea(this);
  pictures_ = new QWidget;
  pictures_layout_ = new QGridLayout(pictures_);
  scroll_->setWidget(pictures_);
  scroll_->setWidgetResizable(true);
  // The pictures follow the width: no horizontal scrolling, and a vertical
  // scroll bar that stays, so that its coming and going cannot change the width.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->viewport()->installEventFilter(this);
  tabs->addTab(scroll_, QStringLiteral("&Pictures"));
  return tabs;
}

void AnalysisWindow::connect_controls() {
  connect(run_button_, &QPushButton::clicked, this, &AnalysisWindow::run);
  connect(cancel_button_, &QPushButton::clicked, this, &AnalysisWindow::cancel);
  connect(save_button_, &QPushButton::clicked, this, &AnalysisWindow::save_report);
  const auto changed = [this] { update_controls(); };
  connect(file_choice_, &QRadioButton::toggled, this, changed);
  connect(evaluation_choice_, &QRadioButton::toggled, this, changed);
  connect(evaluation_combo_, &QComboBox::currentIndexChanged, this, changed);
  connect(json_edit_, &QLineEdit::textChanged, this, changed);
  connect(file_edit_, &QLineEdit::textChanged, this, changed);
  connect(form_combo_, &QComboBox::currentIndexChanged, this, changed);
  connect(samples_spin_, &QSpinBox::valueChanged, this, changed);
  connect(complexity_spin_, &QSpinBox::valueChanged, this, changed);
}

AnalysisWindow::AnalysisWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("sorvex analysis"));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(make_sources());
  layout->addLayout(make_run_controls());
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  layout->addWidget(status_);
  layout->addWidget(make_result_tabs(), 1);
  connect_controls();
  new FileDrop(
      this, file_edit_, [this] { file_choice_->setChecked(true); }, [this] { return worker_ == nullptr; });
  update_controls();
  resize(980, 720);
}

AnalysisWindow::~AnalysisWindow() {
  if (worker_ != nullptr) {
    cancel_->store(true);
    join_worker();
  }
}

QString AnalysisWindow::inputs_on_screen() const {
  if (file_choice_->isChecked()) return QStringLiteral("file ") + file_edit_->text();
  if (evaluation_choice_->isChecked()) {
    if (evaluation_combo_->currentIndex() == 1) return QStringLiteral("evaluation result ") + json_edit_->text();
    return QStringLiteral("evaluation %1 %2").arg(form_combo_->currentIndex()).arg(complexity_spin_->value());
  }
  return QStringLiteral("cipher %1 %2 %3")
      .arg(form_combo_->currentIndex())
      .arg(samples_spin_->value())
      .arg(complexity_spin_->value());
}

void AnalysisWindow::update_controls() {
  const bool idle = worker_ == nullptr;
  const bool file = file_choice_->isChecked(), cipher = cipher_choice_->isChecked();
  const bool evaluation = evaluation_choice_->isChecked(), json = evaluation && evaluation_combo_->currentIndex() == 1;
  file_choice_->setEnabled(idle);
  cipher_choice_->setEnabled(idle);
  evaluation_choice_->setEnabled(idle);
  file_edit_->setEnabled(idle && file);
  browse_button_->setEnabled(idle && file);
  // The quick preset run evaluates the chosen form at the chosen complexity.
  form_combo_->setEnabled(idle && (cipher || (evaluation && !json)));
  samples_spin_->setEnabled(idle && cipher);
  complexity_spin_->setEnabled(idle && (cipher || (evaluation && !json)));
  evaluation_combo_->setEnabled(idle && evaluation);
  json_edit_->setEnabled(idle && json);
  open_button_->setEnabled(idle && json);
  run_button_->setEnabled(idle);
  cancel_button_->setEnabled(!idle);
  save_button_->setEnabled(idle && !report_html_.empty() && report_inputs_ == inputs_on_screen());
}

void AnalysisWindow::clear_result() {
  tables_->clear();
  show_pictures({});
  report_html_.clear();
  report_inputs_.clear();
}

void AnalysisWindow::cancel() {
  if (cancel_) cancel_->store(true);
}

void AnalysisWindow::closeEvent(QCloseEvent* event) {
  if (worker_ != nullptr && run_clock_.elapsed() > close_question_after_) {
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QStringLiteral("The run has gone on for %1 seconds. Stop it and close the window?")
                        .arg(run_clock_.elapsed() / 1000),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) {
      event->ignore();
      return;
    }
  }
  // A hidden window runs nothing: the run stops after its current batch or sample.
  cancel();
  event->accept();
}

void AnalysisWindow::post_progress(int percent) {
  QMetaObject::invokeMethod(this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
}

QThread* AnalysisWindow::stream_worker(std::shared_ptr<std::atomic<bool>> cancel) {
  const std::string path = file_edit_->text().toStdString();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    status_->setText(QStringLiteral("Cannot open %1: %2").arg(file_edit_->text(), QString::fromUtf8(std::strerror(errno))));
    return nullptr;
  }
  struct stat st {};
  const uint64_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  status_->setText(QStringLiteral("Analysing %1 ...").arg(file_edit_->text()));
  return QThread::create([this, fd, size, path, cancel] {
    analysis::StreamReport report;
    int error = 0;
    const analysis::StreamResult result = analysis::analyse_fd(
        fd, analysis::StreamOptions(), &report, &error,
        [this, size](uint64_t done) {
          if (size != 0) post_progress(static_cast<int>(std::min<uint64_t>(100, done * 100 / size)));
        },
        cancel.get());
    ::close(fd);
    QMetaObject::invokeMethod(
        this, [this, result, error, report, path] { finish_stream(result, error, report, path); },
        Qt::QueuedConnection);
  });
}

QThread* AnalysisWindow::json_worker() {
  const std::string path = json_edit_->text().toStdString();
  status_->setText(QStringLiteral("Reading the evaluation result %1 ...").arg(json_edit_->text()));
  return QThread::create([this, path] {
    std::shared_ptr<evaluation::Results> results;
    QString error;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in || path.empty()) {
      error = QStringLiteral("Cannot read %1: %2")
                  .arg(QString::fromStdString(path), QString::fromUtf8(std::strerror(errno ? errno : ENOENT)));
    } else {
      results = std::make_shared<evaluation::Results>();
      std::string reason;
      if (!evaluation::results_from_json(text.str(), evaluation::nist_battery(), results.get(), &reason)) {
        error = QStringLiteral("Cannot show %1: %2").arg(QString::fromStdString(path), QString::fromStdString(reason));
        results.reset();
      }
    }
    QMetaObject::invokeMethod(
        this, [this, results, error] { finish_evaluation(results, error); }, Qt::QueuedConnection);
  });
}

QThread* AnalysisWindow::evaluation_worker(std::shared_ptr<std::atomic<bool>> cancel) {
  evaluation::Parameters p = quick_;
  p.form = TARNIX_FORMS[std::max(0, form_combo_->currentIndex())];
  p.complexity = static_cast<uint32_t>(complexity_spin_->value());
  status_->setText(QStringLiteral("Evaluating %1 (quick preset) ...").arg(form_combo_->currentText()));
  return QThread::create([this, p, cancel] {
    const evaluation::Battery& battery = evaluation::nist_battery();
    auto results = std::make_shared<evaluation::Results>();
    results->reset(p, battery.statistics.size());
    evaluation::RunOptions options;
    options.threads = sorvex::thread_count();
    options.stop = cancel.get();
    options.progress = [this](uint64_t, uint64_t, double work_done) {
      post_progress(static_cast<int>(std::min(1.0, std::max(0.0, work_done)) * 100));
    };
    const evaluation::RunResult result = evaluation::run_evaluation(p, battery, options, results.get(), nullptr);
    QString error;
    if (result == evaluation::RunResult::Stopped) error = QStringLiteral("Cancelled.");
    else if (result != evaluation::RunResult::Done) error = QStringLiteral("The evaluation found no memory.");
    if (result != evaluation::RunResult::Done) results.reset();
    QMetaObject::invokeMethod(
        this, [this, results, error] { finish_evaluation(results, error); }, Qt::QueuedConnection);
  });
}

QThread* AnalysisWindow::avalanche_worker(std::shared_ptr<std::atomic<bool>> cancel) {
  const TARNIX_FORM form = TARNIX_FORMS[std::max(0, form_combo_->currentIndex())];
  analysis::AvalancheOptions options;
  options.samples = static_cast<uint32_t>(samples_spin_->value());
  options.complexity = static_cast<uint32_t>(complexity_spin_->value());
  status_->setText(QStringLiteral("Measuring the avalanche of %1 ...").arg(form_combo_->currentText()));
  return QThread::create([this, form, options, cancel] {
    analysis::AvalancheReport report;
    const analysis::AvalancheResult result = analysis::run_avalanche(
        form, options, &report,
        [this](uint64_t done, uint64_t total) {
          post_progress(static_cast<int>(done * 100 / std::max<uint64_t>(1, total)));
        },
        cancel.get());
    QMetaObject::invokeMethod(this, [this, result, report] { finish_avalanche(result, report); },
                              Qt::QueuedConnection);
  });
}

void AnalysisWindow::run() {
  if (worker_ != nullptr) return;
  clear_result();
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  progress_->setValue(0);
  run_inputs_ = inputs_on_screen();
  QThread* thread = nullptr;
  if (file_choice_->isChecked()) thread = stream_worker(cancel_);
  else if (evaluation_choice_->isChecked() && evaluation_combo_->currentIndex() == 1) thread = json_worker();
  else if (evaluation_choice_->isChecked()) thread = evaluation_worker(cancel_);
  else thread = avalanche_worker(cancel_);
  if (thread == nullptr) {
    update_controls();
    emit finished();
    return;
  }
  worker_ = thread;
  run_clock_.start();
  update_controls();
  thread->start();
}

void AnalysisWindow::show_pictures(const std::vector<std::pair<std::string, std::string>>& pictures) {
  for (QWidget* box : picture_boxes_) delete box;
  picture_boxes_.clear();
  for (const auto& [title, svg] : pictures) {
    auto* box = new QWidget(pictures_);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(new QLabel(QString::fromStdString(title), box));
    v->addWidget(new Picture(QByteArray::fromStdString(svg), box));
    picture_boxes_.push_back(box);
  }
  picture_columns_ = 0;
  lay_out_pictures();
}

void AnalysisWindow::lay_out_pictures() {
  const int width = scroll_->viewport()->width();
  const int columns = std::max(1, width / kPictureMinWidth);
  if (columns == picture_columns_) return;
  picture_columns_ = columns;
  for (QWidget* box : picture_boxes_) pictures_layout_->removeWidget(box);
  for (int c = 0; c < pictures_layout_->columnCount(); ++c) pictures_layout_->setColumnStretch(c, 0);
  for (int c = 0; c < columns; ++c) pictures_layout_->setColumnStretch(c, 1);
  for (size_t i = 0; i < picture_boxes_.size(); ++i) {
    pictures_layout_->addWidget(picture_boxes_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns,
                                Qt::AlignTop);
  }
  // Rows of pictures keep their height; the space left goes below them.
  pictures_layout_->setRowStretch(pictures_layout_->rowCount(), 1);
}

bool AnalysisWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) lay_out_pictures();
  return QWidget::eventFilter(watched, event);
}

void AnalysisWindow::finish_stream(analysis::StreamResult result, int error, const analysis::StreamReport& report,
                                   const std::string& source) {
  join_worker();
  if (result == analysis::StreamResult::Cancelled) {
    status_->setText(QStringLiteral("Cancelled."));
  } else if (result == analysis::StreamResult::ReadError) {
    status_->setText(QStringLiteral("Cannot read %1: %2").arg(QString::fromStdString(source), QString::fromUtf8(std::strerror(error))));
  } else if (report.bytes.bytes == 0) {
    status_->setText(QStringLiteral("%1 holds no bytes.").arg(QString::fromStdString(source)));
  } else {
    tables_->setPlainText(QString::fromStdString(analysis::stream_text(report)));
    std::vector<std::pair<std::string, std::string>> pictures = {
        {"Byte histogram", analysis::svg_byte_histogram(report.bytes)}};
    for (const analysis::NistSummary& s : analysis::nist_pool_by_test(report.nist)) {
      if (s.applicable > 0) pictures.emplace_back("p-values: " + s.test, analysis::svg_p_value_histogram(s));
    }
    show_pictures(pictures);
    report_html_ = analysis::stream_report_html(report, source);
    report_inputs_ = run_inputs_;
    progress_->setValue(100);
    status_->setText(QString::fromStdString(analysis::stream_verdict(report)));
  }
  update_controls();
  emit finished();
}

void AnalysisWindow::join_worker() {
  worker_->wait();
  delete worker_;
  worker_ = nullptr;
}

void AnalysisWindow::finish_avalanche(analysis::AvalancheResult result, const analysis::AvalancheReport& report) {
  join_worker();
  if (result == analysis::AvalancheResult::Cancelled) {
    status_->setText(QStringLiteral("Cancelled."));
  } else if (result == analysis::AvalancheResult::NoMemory) {
    status_->setText(QStringLiteral("The key setup found no memory."));
  } else {
    tables_->setPlainText(QString::fromStdString(analysis::avalanche_text(report) + "\n" +
                                                 analysis::avalanche_verdict(report) + "\n"));
    const double span = analysis::avalanche_colour_span(report);
    show_pictures({{"Plaintext bits", analysis::svg_sac_heatmap(report.plaintext, span)},
                   {"Key bits", analysis::svg_sac_heatmap(report.key, span)},
                   {"AES-128 plaintext bits", analysis::svg_sac_heatmap(report.aes_plaintext, span)},
                   {"AES-128 key bits", analysis::svg_sac_heatmap(report.aes_key, span)}});
    report_html_ = analysis::avalanche_report_html(report);
    report_inputs_ = run_inputs_;
    progress_->setValue(100);
    status_->setText(QString::fromStdString(analysis::avalanche_verdict(report)));
  }
  update_controls();
  emit finished();
}

void AnalysisWindow::finish_evaluation(std::shared_ptr<const evaluation::Results> results, const QString& error) {
  join_worker();
  if (!results) {
    status_->setText(error);
  } else {
    const evaluation::Battery& battery = evaluation::nist_battery();
    tables_->setPlainText(QString::fromStdString(evaluation::results_table(*results, battery)));
    std::vector<std::pair<std::string, std::string>> pictures;
    std::string not_random;
    for (size_t q = 0; q < results->parts.size(); ++q) {
      const evaluation::Part& part = results->parts[q];
      const evaluation::PartJudgement j = evaluation::judge_part(*results, q, battery);
      const std::string name = std::to_string(part.category) + ". " +
                               evaluation::category_info(part.category).title + ", " +
                               evaluation::cipher_name(part.cipher);
      if (!j.random()) not_random += (not_random.empty() ? " " : "; ") + name;
      // One histogram per test, the bins of its statistics added up, as the report has them.
      for (const evaluation::PooledTest& t : evaluation::pool_by_test(j.summaries)) {
        if (t.pooled.applicable > 0) pictures.emplace_back(name + ": " + t.pooled.test, battery.histogram_svg(t.pooled));
      }
    }
    show_pictures(pictures);
    report_html_ = evaluation::results_report_html(*results, battery);
    report_inputs_ = run_inputs_;
    progress_->setValue(100);
    status_->setText(not_random.empty()
                         ? QStringLiteral("Verdict: every part random (%1 parts)").arg(results->parts.size())
                         : QStringLiteral("Verdict: not random:") + QString::fromStdString(not_random));
  }
  update_controls();
  emit finished();
}

void AnalysisWindow::save_report() {
  if (report_html_.empty() || report_inputs_ != inputs_on_screen()) return;
  const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Save report"), QStringLiteral("report.html"),
                                                    QStringLiteral("HTML (*.html)"));
  if (name.isEmpty()) return;
  io::PathFailure failure;
  if (io::write_file_atomically(name.toStdString(), report_html_, nullptr, &failure)) {
    status_->setText(QStringLiteral("Report written to %1").arg(name));
  } else {
    status_->setText(QStringLiteral("Cannot write %1: %2").arg(name, QString::fromStdString(io::failure_text(failure))));
  }
}

QAction* add_analyse_action(QWidget* dialog) {
  auto* action = new QAction(QStringLiteral("Analyse..."), dialog);
  action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  action->setShortcutContext(Qt::WindowShortcut);
  QObject::connect(action, &QAction::triggered, dialog, [dialog] {
    auto* window = dialog->findChild<AnalysisWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr) window = new AnalysisWindow(dialog);
    window->show();
    window->raise();
    window->activateWindow();
  });
  dialog->addAction(action);
  return action;
}

}  // namespace ui
