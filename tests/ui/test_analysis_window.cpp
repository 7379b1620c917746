// SPDX-License-Identifier: BSD-2-Clause
// The analysis window: opened from the dialog's context menu and its
// shortcut as a window of its own; a file analysis and an avalanche run on a
// worker thread while both windows keep handling events; Cancel, closing
// during a run, errors; results, Save and the controls following the inputs;
// dropped files; pictures laid out to the width.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "evaluation/battery.h"
#include "evaluation/output.h"
#include "ui/analysis_window.h"
#include "ui/sorvex_dlg.h"

namespace {

CsorvexDlg::SelfTests passing_start() {
  return [](bench::WindowOps&) { return true; };
}

// Random bytes (SplitMix64) into a file.
void write_random(const QString& path, int bytes) {
  QByteArray data(bytes, '\0');
  quint64 state = 3;
  for (int i = 0; i < bytes; ++i) {
    if (i % 8 == 0) state += 0x9E3779B97F4A7C15ull;
    quint64 z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    data[i] = static_cast<char>(z >> (8 * (i % 8)));
  }
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

}  // namespace

class AnalysisWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void openedFromTheContextMenuAndShortcut() {
    CsorvexDlg dlg(passing_start());
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QAction* action = dlg.analyse_action();
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Analyse..."));
    QVERIFY(dlg.actions().contains(action));
    QVERIFY(dlg.actions().contains(dlg.about_action()));
    QCOMPARE(dlg.contextMenuPolicy(), Qt::ActionsContextMenu);

    QTest::keyClick(&dlg, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    auto* window = dlg.findChild<ui::AnalysisWindow*>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());       // a window of its own
    QVERIFY(!window->isModal());       // the dialog stays usable
    QVERIFY(dlg.isEnabled());
    // The bulk output is the default file.
    QVERIFY(window->file_edit()->text().endsWith(QStringLiteral("rng_tests/sorvex.bin")));
    // Asking again raises the same window.
    action->trigger();
    QCOMPARE(dlg.findChildren<ui::AnalysisWindow*>().size(), 1);
  }

  void analysesAFileOnAWorkerThread() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.bin"));
    write_random(file, 2 * 125000 + 100);
    ui::AnalysisWindow window;
    window.show();
    window.file_edit()->setText(file);
    QSignalSpy finished(&window, &ui::AnalysisWindow::finished);
    // A timer of the GUI thread must fire while the analysis runs.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    QTest::mouseClick(window.run_button(), Qt::LeftButton);
    QVERIFY(window.running());
    QVERIFY(!window.run_button()->isEnabled());
    QVERIFY(window.cancel_button()->isEnabled());
    QVERIFY(finished.wait(60000));
    QVERIFY(ticks > 0);
    QVERIFY(!window.running());
    QCOMPARE(window.progress_bar()->value(), 100);
    QVERIFY(window.status_label()->text().startsWith(QStringLiteral("Verdict: ")));
    const QString tables = window.tables()->toPlainText();
    QVERIFY(tables.contains(QStringLiteral("Bytes:               250100")));
    QVERIFY(tables.contains(QStringLiteral("NIST SP 800-22 (2 sequences")));
    // The byte histogram and one p-value histogram per NIST test.
    QCOMPARE(window.pictures()->findChildren<QSvgWidget*>().size(), 16);
    for (QSvgWidget* w : window.pictures()->findChildren<QSvgWidget*>()) QVERIFY(w->renderer()->isValid());
    QVERIFY(window.report_html().find("<section id=\"nist-histograms\">") != std::string::npos);
    QVERIFY(window.run_button()->isEnabled());
  }

  void avalancheRunsAndCancels() {
    // Every heat map is read whole by Qt's SVG reader.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("qt\\.svg")));
    ui::AnalysisWindow window;
    window.show();
    window.cipher_choice()->setChecked(true);
    window.form_combo()->setCurrentIndex(2);
    window.samples_spin()->setValue(2);
    QSignalSpy finished(&window, &ui::AnalysisWindow::finished);
    window.run();
    QVERIFY(finished.wait(60000));
    QCOMPARE(window.pictures()->findChildren<QSvgWidget*>().size(), 4);
    QVERIFY(window.tables()->toPlainText().startsWith(QStringLiteral("Avalanche of cbc: 2 samples")));

    // A long run, cancelled at once: it ends soon and says so.
    window.samples_spin()->setValue(100000);
    QElapsedTimer clock;
    clock.start();
    window.run();
    QVERIFY(window.running());
    QTest::mouseClick(window.cancel_button(), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QCOMPARE(window.status_label()->text(), QStringLiteral("Cancelled."));
    QVERIFY(clock.elapsed() < 30000);
    // The earlier result went when the run started, and does not come back.
    QCOMPARE(window.pictures()->findChildren<QSvgWidget*>().size(), 0);
    QVERIFY(window.tables()->toPlainText().isEmpty());
    QVERIFY(window.report_html().empty());
    QVERIFY(!window.save_button()->isEnabled());
  }

  // Closing the window during a run stops the run; after the set time it
  // asks first, and "No" keeps both the window and the run.
  void closingDuringARunCancelsIt() {
    ui::AnalysisWindow window;
    window.cipher_choice()->setChecked(true);
    window.samples_spin()->setValue(100000);
    QSignalSpy finished(&window, &ui::AnalysisWindow::finished);

    window.show();
    window.run();
    QVERIFY(window.running());
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    QVERIFY(finished.wait(30000));
    QCOMPARE(window.status_label()->text(), QStringLiteral("Cancelled."));
    QVERIFY(!window.running());

    window.set_close_question_after(-1);
    window.show();
    window.run();
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
      QString question;
      QTimer::singleShot(0, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        question = box->text();
        box->button(answer)->click();
      });
      const bool closed = window.close();
      QVERIFY(question.startsWith(QStringLiteral("The run has gone on for ")));
      QCOMPARE(closed, answer == QMessageBox::Yes);
      QCOMPARE(window.isVisible(), answer == QMessageBox::No);
      if (answer == QMessageBox::No) QVERIFY(window.running() || finished.size() == 1);
    }
    QVERIFY(finished.wait(30000));
    QCOMPARE(window.status_label()->text(), QStringLiteral("Cancelled."));
  }

  // A result belongs to the inputs it was made of: Save is enabled only while
  // they are on screen; a run, and an error, clear the previous result.
  void saveFollowsTheInputsAndErrorsClearTheResult() {
    QTemporaryDir dir;
    ui::AnalysisWindow window;
    QSignalSpy finished(&window, &ui::AnalysisWindow::finished);
    QVERIFY(!window.save_button()->isEnabled());
    window.cipher_choice()->setChecked(true);
    window.samples_spin()->setValue(2);
    window.run();
    QVERIFY(!window.save_button()->isEnabled());
    QVERIFY(finished.wait(60000));
    QVERIFY(window.status_label()->text().startsWith(QStringLiteral("Verdict: ")));
    QVERIFY(window.tables()->toPlainText().contains(window.status_label()->text()));
    QVERIFY(window.save_button()->isEnabled());
    window.samples_spin()->setValue(3);
    QVERIFY(!window.save_button()->isEnabled());
    window.samples_spin()->setValue(2);
    QVERIFY(window.save_button()->isEnabled());
    window.complexity_spin()->setValue(300);
    QVERIFY(!window.save_button()->isEnabled());
    window.complexity_spin()->setValue(256);
    window.form_combo()->setCurrentIndex(1);
    QVERIFY(!window.save_button()->isEnabled());
    window.form_combo()->setCurrentIndex(0);
    window.file_choice()->setChecked(true);
    QVERIFY(!window.save_button()->isEnabled());
    window.cipher_choice()->setChecked(true);
    QVERIFY(window.save_button()->isEnabled());

    window.file_choice()->setChecked(true);
    window.file_edit()->setText(dir.filePath(QStringLiteral("missing.bin")));
    window.run();
    QVERIFY(window.status_label()->text().startsWith(QStringLiteral("Cannot open ")));
    QVERIFY(window.tables()->toPlainText().isEmpty());
    QCOMPARE(window.pictures()->findChildren<QSvgWidget*>().size(), 0);
    QVERIFY(window.report_html().empty());
    window.cipher_choice()->setChecked(true);
    QVERIFY(!window.save_button()->isEnabled());  // that report is gone
  }

  // The evaluation's quick preset runs with the window's form and
  // complexity, and its JSON result, opened from a file, shows the same
  // tables and pictures; a file that is not such a result is refused; a
  // run cancelled at once ends soon.
  void evaluationRunsAndOpensAResult() {
    QTemporaryDir dir;
    evaluation::Parameters p = evaluation::quick_preset();
    p.sequences = 2;
    p.bits = 1024;
    p.categories = {1, 3};
    ui::AnalysisWindow window;
    window.set_quick_parameters(p);
    QSignalSpy finished(&window, &ui::AnalysisWindow::finished);
    window.evaluation_choice()->setChecked(true);
    window.form_combo()->setCurrentIndex(1);
    window.run();
    QVERIFY(finished.wait(60000));
    QVERIFY2(window.status_label()->text().startsWith(QStringLiteral("Verdict: ")),
             qPrintable(window.status_label()->text()));
    const QString table = window.tables()->toPlainText();
    QVERIFY(table.startsWith(QStringLiteral("Sorvex cipher, var form, 128-bit keys, complexity 256")));
    QVERIFY(table.contains(QStringLiteral("key avalanche")));
    const int pictures = static_cast<int>(window.pictures()->findChildren<QSvgWidget*>().size());
    QVERIFY(pictures > 4);  // a histogram per applicable test of each of the four parts
    QVERIFY(window.report_html().find("<h1>Sorvex cipher evaluation</h1>") != std::string::npos);
    QVERIFY(window.save_button()->isEnabled());

    // The same run's JSON, written as the command line writes it.
    p.form = TARNIX_FORM::Variable;
    const evaluation::Battery& battery = evaluation::nist_battery();
    evaluation::Results results;
    results.reset(p, battery.statistics.size());
    evaluation::RunOptions options;
    options.threads = 2;
    QCOMPARE(evaluation::run_evaluation(p, battery, options, &results, nullptr), evaluation::RunResult::Done);
    const QString json = dir.filePath(QStringLiteral("result.json"));
    {
      QFile f(json);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray::fromStdString(evaluation::results_json(results, battery)));
    }
    window.evaluation_combo()->setCurrentIndex(1);
    QVERIFY(!window.save_button()->isEnabled());
    window.json_edit()->setText(json);
    window.run();
    QVERIFY(finished.wait(60000));
    QCOMPARE(window.tables()->toPlainText(), table);
    QCOMPARE(static_cast<int>(window.pictures()->findChildren<QSvgWidget*>().size()), pictures);
    QVERIFY(window.save_button()->isEnabled());

    const QString other = dir.filePath(QStringLiteral("other.json"));
    {
      QFile f(other);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("{\"bytes\": 3}");
    }
    window.json_edit()->setText(other);
    window.run();
    QVERIFY(finished.wait(60000));
    QVERIFY2(window.status_label()->text().startsWith(QStringLiteral("Cannot show ")),
             qPrintable(window.status_label()->text()));
    QVERIFY(window.tables()->toPlainText().isEmpty());
    QVERIFY(!window.save_button()->isEnabled());
    window.json_edit()->setText(dir.filePath(QStringLiteral("missing.json")));
    window.run();
    QVERIFY(finished.wait(60000));
    QVERIFY(window.status_label()->text().startsWith(QStringLiteral("Cannot read ")));

    window.set_quick_parameters(evaluation::quick_preset());
    window.evaluation_combo()->setCurrentIndex(0);
    QElapsedTimer clock;
    clock.start();
    window.run();
    window.cancel();
    QVERIFY(finished.wait(60000));
    QCOMPARE(window.status_label()->text(), QStringLiteral("Cancelled."));
    QVERIFY(clock.elapsed() < 30000);
  }

  // Only the controls of the chosen source are enabled; during a run no
  // input is, and Cancel is.
  void controlsFollowTheSourceAndTheRun() {
    ui::AnalysisWindow window;
    struct Expected {
      bool file_edit, browse, form, samples, complexity;
    };
    const auto check = [&](const Expected& e, bool evaluation = false, bool json = false) {
      QCOMPARE(window.file_edit()->isEnabled(), e.file_edit);
      QCOMPARE(window.browse_button()->isEnabled(), e.browse);
      QCOMPARE(window.form_combo()->isEnabled(), e.form);
      QCOMPARE(window.samples_spin()->isEnabled(), e.samples);
      QCOMPARE(window.complexity_spin()->isEnabled(), e.complexity);
      QCOMPARE(window.evaluation_combo()->isEnabled(), evaluation);
      QCOMPARE(window.json_edit()->isEnabled(), json);
      QCOMPARE(window.open_button()->isEnabled(), json);
    };
    check({true, true, false, false, false});
    window.cipher_choice()->setChecked(true);
    check({false, false, true, true, true});
    window.evaluation_choice()->setChecked(true);
    check({false, false, true, false, true}, true);  // the quick preset: form and complexity
    window.evaluation_combo()->setCurrentIndex(1);
    check({false, false, false, false, false}, true, true);
    window.file_choice()->setChecked(true);
    check({true, true, false, false, false});

    window.cipher_choice()->setChecked(true);
    window.samples_spin()->setValue(100000);
    QSignalSpy finished(&window, &ui::AnalysisWindow::finished);
    window.run();
    check({false, false, false, false, false});
    QVERIFY(!window.file_choice()->isEnabled());
    QVERIFY(!window.cipher_choice()->isEnabled());
    QVERIFY(!window.evaluation_choice()->isEnabled());
    QVERIFY(!window.evaluation_combo()->isEnabled());
    QVERIFY(!window.run_button()->isEnabled());
    QVERIFY(!window.save_button()->isEnabled());
    QVERIFY(window.cancel_button()->isEnabled());
    window.cancel();
    QVERIFY(finished.wait(30000));
    check({false, false, true, true, true});
    QVERIFY(window.file_choice()->isEnabled());
    QVERIFY(window.run_button()->isEnabled());
    QVERIFY(!window.cancel_button()->isEnabled());
  }

  // A file dropped on the window, or on its file field, becomes the file to
  // analyse and chooses the file as the source; not during a run.
  void aDroppedFileBecomesTheFile() {
    ui::AnalysisWindow window;
    const QString path = QStringLiteral("/tmp/dropped data.bin");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const auto drop_on = [&](QWidget* target) {
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &enter);
      QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &drop);
      return enter.isAccepted() && drop.isAccepted();
    };
    for (QWidget* target : {static_cast<QWidget*>(&window), static_cast<QWidget*>(window.file_edit())}) {
      window.file_edit()->setText(QStringLiteral("before"));
      window.cipher_choice()->setChecked(true);
      QVERIFY(drop_on(target));
      QCOMPARE(window.file_edit()->text(), path);
      QVERIFY(window.file_choice()->isChecked());
    }
    window.cipher_choice()->setChecked(true);
    window.samples_spin()->setValue(100000);
    window.file_edit()->setText(QStringLiteral("before"));
    QSignalSpy finished(&window, &ui::AnalysisWindow::finished);
    window.run();
    QVERIFY(!drop_on(&window));
    QCOMPARE(window.file_edit()->text(), QStringLiteral("before"));
    QVERIFY(window.cipher_choice()->isChecked());
    window.cancel();
    QVERIFY(finished.wait(30000));
  }

  // The pictures fill the width in as many columns as it holds, and grow
  // with the window.
  void picturesFollowTheWidth() {
    ui::AnalysisWindow window;
    window.cipher_choice()->setChecked(true);
    window.samples_spin()->setValue(2);
    window.resize(980, 720);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(&window, &ui::AnalysisWindow::finished);
    window.run();
    QVERIFY(finished.wait(60000));
    window.findChild<QTabWidget*>()->setCurrentIndex(1);
    QWidget* viewport = window.pictures()->parentWidget();
    for (const int width : {980, 1500, 600}) {
      window.resize(width, 720);
      QTRY_VERIFY(viewport->width() > width - 100);
      QCoreApplication::processEvents();
      int right = 0;
      for (QSvgWidget* w : window.pictures()->findChildren<QSvgWidget*>()) {
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        right = std::max(right, r.right());
        QCOMPARE(w->height(), w->heightForWidth(w->width()));
      }
      QVERIFY2(right < viewport->width(), qPrintable(QString::number(width)));  // nothing clipped on the right
      QVERIFY2(right > viewport->width() - 40, qPrintable(QString::number(width)));  // and the width is used
    }
  }

  void closingWhileRunningWaitsForTheWorker() {
    auto* window = new ui::AnalysisWindow;
    window->cipher_choice()->setChecked(true);
    window->samples_spin()->setValue(100000);
    window->run();
    QVERIFY(window->running());
    delete window;  // cancels and joins; nothing runs on afterwards
  }

  void aMissingFileIsReported() {
    QTemporaryDir dir;
    ui::AnalysisWindow window;
    window.file_edit()->setText(dir.filePath(QStringLiteral("missing.bin")));
    QSignalSpy finished(&window, &ui::AnalysisWindow::finished);
    window.run();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!window.running());
    QVERIFY(window.status_label()->text().startsWith(QStringLiteral("Cannot open ")));
    QVERIFY(window.status_label()->text().contains(QStringLiteral("No such file")));
  }
};

QTEST_MAIN(AnalysisWindowTest)
#include "test_analysis_window.moc"
