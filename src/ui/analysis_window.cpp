#include "ui/analysis_window.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSvgWidget>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include "analysis/report_html.h"
#include "analysis/stream_text.h"
#include "analysis/svg.h"
#include "bench/bulk.h"
#include "io/atomic_output.h"

namespace ui {

AnalysisWindow::AnalysisWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("sorvex analysis"));
  auto* layout = new QVBoxLayout(this);

  auto* source = new QGridLayout;
  file_choice_ = new QRadioButton(QStringLiteral("&File"), this);
  file_choice_->setChecked(true);
  file_edit_ = new QLineEdit(QString::fromStdString(bench::bulk_output_path()), this);
  auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
  connect(browse, &QPushButton::clicked, this, [this] {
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
  source->addWidget(browse, 0, 4);
  source->addWidget(cipher_choice_, 1, 0);
  source->addWidget(form_combo_, 1, 1);
  source->addWidget(samples_spin_, 1, 2);
  source->addWidget(complexity_spin_, 1, 3);
  layout->addLayout(source);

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
  layout->addLayout(controls);
  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  layout->addWidget(status_);

  auto* tabs = new QTabWidget(this);
  tables_ = new QPlainTextEdit(this);
  tables_->setReadOnly(true);
  tables_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  tables_->setLineWrapMode(QPlainTextEdit::NoWrap);
  tabs->addTab(tables_, QStringLiteral("&Tables"));
  auto* scroll = new QScrollArea(this);
  pictures_ = new QWidget;
  pictures_layout_ = new QGridLayout(pictures_);
  scroll->setWidget(pictures_);
  scroll->setWidgetResizable(true);
  tabs->addTab(scroll, QStringLiteral("&Pictures"));
  layout->addWidget(tabs, 1);

  connect(run_button_, &QPushButton::clicked, this, &AnalysisWindow::run);
  connect(cancel_button_, &QPushButton::clicked, this, &AnalysisWindow::cancel);
  connect(save_button_, &QPushButton::clicked, this, &AnalysisWindow::save_report);
  set_running(false);
  resize(980, 720);
}

AnalysisWindow::~AnalysisWindow() {
  if (worker_ != nullptr) {
    cancel_->store(true);
    join_worker();
  }
}

void AnalysisWindow::set_running(bool running) {
  run_button_->setEnabled(!running);
  cancel_button_->setEnabled(running);
  save_button_->setEnabled(!running && !report_html_.empty());
}

void AnalysisWindow::cancel() {
  if (cancel_) cancel_->store(true);
}

void AnalysisWindow::run() {
  if (worker_ != nullptr) return;
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> cancel = cancel_;
  progress_->setValue(0);
  QThread* thread = nullptr;

  if (file_choice_->isChecked()) {
    const std::string path = file_edit_->text().toStdString();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      status_->setText(QStringLiteral("Cannot open %1: %2").arg(file_edit_->text(), QString::fromUtf8(std::strerror(errno))));
      emit finished();
      return;
    }
    struct stat st {};
    const uint64_t size = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    status_->setText(QStringLiteral("Analysing %1 ...").arg(file_edit_->text()));
    thread = QThread::create([this, fd, size, path, cancel] {
      analysis::StreamReport report;
      int error = 0;
      const analysis::StreamResult result = analysis::analyse_fd(
          fd, analysis::StreamOptions(), &report, &error,
          [this, size](uint64_t done) {
            if (size == 0) return;
            const int percent = static_cast<int>(std::min<uint64_t>(100, done * 100 / size));
            QMetaObject::invokeMethod(this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
          },
          cancel.get());
      ::close(fd);
      QMetaObject::invokeMethod(
          this, [this, result, error, report, path] { finish_stream(result, error, report, path); },
          Qt::QueuedConnection);
    });
  } else {
    const TARNIX_FORM form = TARNIX_FORMS[std::max(0, form_combo_->currentIndex())];
    analysis::AvalancheOptions options;
    options.samples = static_cast<uint32_t>(samples_spin_->value());
    options.complexity = static_cast<uint32_t>(complexity_spin_->value());
    status_->setText(QStringLiteral("Measuring the avalanche of %1 ...").arg(form_combo_->currentText()));
    thread = QThread::create([this, form, options, cancel] {
      analysis::AvalancheReport report;
      const analysis::AvalancheResult result = analysis::run_avalanche(
          form, options, &report,
          [this](uint64_t done, uint64_t total) {
            const int percent = static_cast<int>(done * 100 / std::max<uint64_t>(1, total));
            QMetaObject::invokeMethod(this, [this, percent] { progress_->setValue(percent); }, Qt::QueuedConnection);
          },
          cancel.get());
      QMetaObject::invokeMethod(this, [this, result, report] { finish_avalanche(result, report); },
                                Qt::QueuedConnection);
    });
  }
  worker_ = thread;
  set_running(true);
  thread->start();
}

void AnalysisWindow::show_pictures(const std::vector<std::pair<std::string, std::string>>& pictures) {
  while (QLayoutItem* item = pictures_layout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  int index = 0;
  for (const auto& [title, svg] : pictures) {
    auto* box = new QWidget(pictures_);
    auto* v = new QVBoxLayout(box);
    v->addWidget(new QLabel(QString::fromStdString(title), box));
    auto* picture = new QSvgWidget(box);
    picture->load(QByteArray::fromStdString(svg));
    picture->setFixedSize(picture->sizeHint());
    v->addWidget(picture);
    pictures_layout_->addWidget(box, index / 2, index % 2);
    ++index;
  }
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
    for (const analysis::NistSummary& s : report.nist) {
      if (s.sequences > 0) pictures.emplace_back("p-values: " + s.test, analysis::svg_p_value_histogram(s));
    }
    show_pictures(pictures);
    report_html_ = analysis::stream_report_html(report, source);
    progress_->setValue(100);
    status_->setText(QString::fromStdString(analysis::stream_verdict(report)));
  }
  set_running(false);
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
    tables_->setPlainText(QString::fromStdString(analysis::avalanche_text(report)));
    const double span = analysis::avalanche_colour_span(report);
    show_pictures({{"Plaintext bits", analysis::svg_sac_heatmap(report.plaintext, span)},
                   {"Key bits", analysis::svg_sac_heatmap(report.key, span)},
                   {"AES-128 plaintext bits", analysis::svg_sac_heatmap(report.aes_plaintext, span)},
                   {"AES-128 key bits", analysis::svg_sac_heatmap(report.aes_key, span)}});
    report_html_ = analysis::avalanche_report_html(report);
    progress_->setValue(100);
    status_->setText(QStringLiteral("Done."));
  }
  set_running(false);
  emit finished();
}

void AnalysisWindow::save_report() {
  if (report_html_.empty()) return;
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
