// SPDX-License-Identifier: BSD-2-Clause
// The main dialog at run time: start-up defaults and limits (clean and failed
// start, key text from the settings), the about item, the ways the dialog
// ends, the window operations the bench commands rely on, the status line's
// selectable text and tooltip, dropped files, and the painting of the
// minimised window.
#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "bench/commands.h"
#include "ui/about_dlg.h"
#include "ui/app_settings.h"
#include "ui/sorvex_app.h"
#include "ui/sorvex_dlg.h"

namespace {

constexpr int kQtEditDefaultLimit = 32767;
const QString kReady = QStringLiteral("Ready with testing all base ciphers and compression functions.");

// Stands in for the self-test sequence: reports as the real one does.
struct FakeStart {
  bool pass = true;
  int runs = 0;
  std::function<void(bench::WindowOps&)> during;
  bool operator()(bench::WindowOps& window) {
    ++runs;
    if (during) during(window);
    if (!pass) {
      window.message_box(L"Sorvex test failed", L"Error");
      return false;
    }
    window.set_text(bench::Control::Status, kReady.toStdWString());
    return true;
  }
};

// A start-up that passes (setting the readiness text) or fails without a box.
CsorvexDlg::SelfTests start_that(bool pass) {
  return [pass](bench::WindowOps& w) {
    if (pass) w.set_text(bench::Control::Status, kReady.toStdWString());
    return pass;
  };
}

// Runs `act` on the next modal widget other than `outer` once it is up, from
// inside its event loop. If none comes up within 5 s every modal widget is
// closed, so that the test fails instead of hanging.
void on_next_modal(std::function<void(QWidget*)> act, bool* acted, QWidget* outer = nullptr) {
  *acted = false;
  auto* timer = new QTimer;
  const QDeadlineTimer deadline(5000);
  QObject::connect(timer, &QTimer::timeout, [=] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != outer && modal->isVisible()) {
      timer->stop();
      timer->deleteLater();
      *acted = true;
      act(modal);
    } else if (deadline.hasExpired()) {
      timer->stop();
      timer->deleteLater();
      while (QWidget* m = QApplication::activeModalWidget()) m->close();
    }
  });
  timer->start(10);
}

// Writes `content` to the file `path` (adds it with QIODevice::Append).
bool put_file(const QString& path, const QByteArray& content, QIODevice::OpenMode mode = QIODevice::WriteOnly) {
  QFile f(path);
  return f.open(mode) && f.write(content) == content.size();
}

QPushButton* ok_button(QWidget* dialog) {
  return qobject_cast<QPushButton*>(static_cast<ui::TemplateDialog*>(dialog)->control(1));
}

}  // namespace

class MainDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir m_settings_dir;

  void clear_settings() {
    QSettings settings(QString::fromLatin1(ui::kSettingsOrganisation), QString::fromLatin1(ui::kSettingsApplication));
    settings.clear();
    settings.sync();
  }

 private slots:
  void initTestCase() {
    QVERIFY(m_settings_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings_dir.path());
  }
  void init() { clear_settings(); }

  void clean_start_sets_defaults() {
    FakeStart start;
    bool icon_before_tests = false;
    CsorvexDlg dlg(std::ref(start));
    start.during = [&](bench::WindowOps&) { icon_before_tests = !dlg.windowIcon().isNull(); };
    QVERIFY(dlg.OnInitDialog());
    QCOMPARE(start.runs, 1);
    QVERIFY(icon_before_tests);
    QCOMPARE(dlg.m_StatusStatic->text(), kReady);
    QCOMPARE(dlg.m_FileNameEdit->text(), QString::fromStdWString(bench::default_test_file_path()));
    QVERIFY(QDir::isAbsolutePath(dlg.m_FileNameEdit->text()));
    QCOMPARE(dlg.m_FileNameEdit->maxLength(), 252);
    QCOMPARE(dlg.m_KeyEdit->text(), QStringLiteral("375"));
    QCOMPARE(dlg.m_KeyEdit->maxLength(), 127);
    QCOMPARE(dlg.m_KeyEdit->echoMode(), QLineEdit::Password);
  }

  // A failed self-test shows its one box (before the window) and leaves both
  // fields empty and without the bench's limits; the about item is there.
  void failed_start_leaves_fields_alone() {
    FakeStart start;
    start.pass = false;
    CsorvexDlg dlg(std::ref(start));
    bool about_before_tests = false;
    start.during = [&](bench::WindowOps&) { about_before_tests = dlg.about_action() != nullptr; };
    bool acted = false;
    QString box_text, box_title;
    QMessageBox::StandardButtons box_buttons;
    bool box_has_owner = true;
    on_next_modal(
        [&](QWidget* m) {
          auto* box = qobject_cast<QMessageBox*>(m);
          QVERIFY(box);
          box_text = box->text();
          box_title = box->windowTitle();
          box_buttons = box->standardButtons();
          box_has_owner = box->parentWidget() != nullptr;
          box->button(QMessageBox::Ok)->click();
        },
        &acted);
    QVERIFY(!dlg.OnInitDialog());
    QVERIFY(acted);
    QCOMPARE(box_text, QStringLiteral("Sorvex test failed"));
    QCOMPARE(box_title, QStringLiteral("Error"));
    QCOMPARE(box_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!box_has_owner);
    QVERIFY(!dlg.isVisible());

    QCOMPARE(start.runs, 1);
    QVERIFY(about_before_tests);
    QCOMPARE(dlg.m_StatusStatic->text(), QStringLiteral("m_StatusStatic"));
    QCOMPARE(dlg.m_FileNameEdit->text(), QString());
    QCOMPARE(dlg.m_KeyEdit->text(), QString());
    QCOMPARE(dlg.m_FileNameEdit->maxLength(), kQtEditDefaultLimit);
    QCOMPARE(dlg.m_KeyEdit->maxLength(), kQtEditDefaultLimit);
    QVERIFY(dlg.about_action());
    QCOMPARE(dlg.contextMenuPolicy(), Qt::ActionsContextMenu);
    QVERIFY(dlg.actions().contains(dlg.about_action()));
  }

  void typing_stops_at_the_limit_data() {
    QTest::addColumn<bool>("start_passes");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("expected");
    QTest::newRow("file name, clean start") << true << 1010 << 252;
    QTest::newRow("key, clean start") << true << 1011 << 127;  // all a key can hold
    QTest::newRow("file name, failed start") << false << 1010 << 300;
    QTest::newRow("key, failed start") << false << 1011 << 300;
  }
  void typing_stops_at_the_limit() {
    QFETCH(bool, start_passes);
    QFETCH(int, id);
    QFETCH(int, expected);
    CsorvexDlg dlg([start_passes](bench::WindowOps&) { return start_passes; });
    dlg.OnInitDialog();
    auto* edit = qobject_cast<QLineEdit*>(dlg.control(id));
    edit->clear();
    QTest::keyClicks(edit, QString(300, QLatin1Char('k')));
    QCOMPARE(edit->text().size(), expected);
  }

  void default_key_comes_from_settings_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing stored") << false << QString() << QStringLiteral("375");
    QTest::newRow("stored key") << true << QStringLiteral("open sesame 42") << QStringLiteral("open sesame 42");
    QTest::newRow("longer than the field") << true << QString(150, QLatin1Char('x')) << QString(127, QLatin1Char('x'));
  }
  void default_key_comes_from_settings() {
    QFETCH(bool, stored);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    if (stored) {
      QSettings settings(QString::fromLatin1(ui::kSettingsOrganisation),
                         QString::fromLatin1(ui::kSettingsApplication));
      settings.setValue(QString::fromLatin1(ui::kDefaultKeySetting), value);
      settings.sync();
      QVERIFY(QFile::exists(m_settings_dir.filePath(
          QStringLiteral("Local AppWizard-Generated Applications/sorvex.conf"))));
    }
    CsorvexDlg dlg(start_that(true));
    QVERIFY(dlg.OnInitDialog());
    QCOMPARE(dlg.m_KeyEdit->text(), expected);
    QCOMPARE(QString::fromStdWString(dlg.get_text(bench::Control::Key, 128)), expected.left(127));
  }

  void show_key_check_unmasks() {
    CsorvexDlg dlg(start_that(true));
    QVERIFY(dlg.OnInitDialog());
    QCheckBox* show = dlg.show_key_check();
    QVERIFY(!show->isChecked());
    QCOMPARE(dlg.m_KeyEdit->echoMode(), QLineEdit::Password);
    show->click();
    QCOMPARE(dlg.m_KeyEdit->echoMode(), QLineEdit::Normal);
    show->click();
    QCOMPARE(dlg.m_KeyEdit->echoMode(), QLineEdit::Password);
  }

  void about_item_opens_about_box_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("closer");
    QTest::newRow("menu item, OK") << "action" << "ok";
    QTest::newRow("F1, Escape") << "f1" << "escape";
    QTest::newRow("system command 0x10, close") << "sys10" << "close";
    QTest::newRow("system command 0x1F, OK") << "sys1f" << "ok";
  }
  void about_item_opens_about_box() {
    QFETCH(QString, opener);
    QFETCH(QString, closer);
    CsorvexDlg dlg(start_that(opener != QLatin1String("f1")));  // F1 also works after a failed start
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    bool acted = false;
    bool is_about = false;
    QString title, version_line;
    QPointer<QWidget> box;
    on_next_modal(
        [&](QWidget* m) {
          box = m;
          is_about = qobject_cast<CAboutDlg*>(m) != nullptr;
          title = m->windowTitle();
          if (is_about) version_line = ui::TemplateDialog::window_text(static_cast<CAboutDlg*>(m)->controls()[2]);
          if (closer == QLatin1String("ok")) QTest::mouseClick(ok_button(m), Qt::LeftButton);
          else if (closer == QLatin1String("escape")) QTest::keyClick(m, Qt::Key_Escape);
          else m->close();
        },
        &acted, &dlg);
    if (opener == QLatin1String("action")) dlg.about_action()->trigger();
    else if (opener == QLatin1String("f1")) QTest::keyClick(&dlg, Qt::Key_F1);
    else if (opener == QLatin1String("sys10")) dlg.OnSysCommand(0x10, 0);
    else dlg.OnSysCommand(0x1F, 0);

    QVERIFY(acted);
    QVERIFY(is_about);
    QCOMPARE(title, QStringLiteral("About sorvex"));
    QVERIFY(version_line.contains(QStringLiteral("1.0.0.1")));
    QVERIFY(box.isNull());  // ended and gone
    QVERIFY(dlg.isVisible());
  }

  void other_system_commands_leave_about_alone() {
    CsorvexDlg dlg(start_that(true));
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.OnSysCommand(0x20, 0);  // next command group: nothing opens
    QVERIFY(!QApplication::activeModalWidget());
    dlg.OnSysCommand(0xF020, 0);  // minimise
    QTRY_VERIFY(dlg.isMinimized());
    dlg.OnSysCommand(0xF120, 0);  // restore
    QTRY_VERIFY(!dlg.isMinimized());
  }

  void dialog_ends_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK button") << "ok" << int(QDialog::Accepted);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    QTest::newRow("close") << "close" << int(QDialog::Rejected);
    QTest::newRow("system close command") << "sysclose" << int(QDialog::Rejected);
    QTest::newRow("Enter in file-name field") << "enter1010" << int(QDialog::Accepted);
    QTest::newRow("Enter in key field") << "enter1011" << int(QDialog::Accepted);
    // The status line takes the focus when clicked, to select its text.
    QTest::newRow("Enter in status line") << "enter1001" << int(QDialog::Accepted);
    QTest::newRow("Escape in status line") << "escape1001" << int(QDialog::Rejected);
  }
  void dialog_ends() {
    QFETCH(QString, how);
    QFETCH(int, result);
    CsorvexDlg dlg(start_that(true));
    bool acted = false;
    on_next_modal(
        [&](QWidget*) {
          if (how == QLatin1String("ok")) {
            QTest::mouseClick(ok_button(&dlg), Qt::LeftButton);
          } else if (how == QLatin1String("escape")) {
            QTest::keyClick(&dlg, Qt::Key_Escape);
          } else if (how == QLatin1String("close")) {
            dlg.close();
          } else if (how == QLatin1String("sysclose")) {
            dlg.OnSysCommand(0xF060, 0);
          } else {
            const bool escape = how.startsWith(QLatin1String("escape"));
            QWidget* target = dlg.control(how.mid(escape ? 6 : 5).toInt());
            target->setFocus();
            QVERIFY(target->hasFocus());
            QTest::keyClick(target, escape ? Qt::Key_Escape : Qt::Key_Return);
          }
        },
        &acted);
    QCOMPARE(dlg.DoModal(), result);
    QVERIFY(acted);
    QVERIFY(!dlg.isVisible());
  }

  void init_instance_returns_false_data() {
    QTest::addColumn<bool>("start_passes");
    QTest::newRow("clean start") << true;
    QTest::newRow("failed start") << false;
  }
  void init_instance_returns_false() {
    QFETCH(bool, start_passes);
    CsorvexApp app([start_passes](bench::WindowOps&) { return start_passes; });
    bool acted = false;
    bool main_window_set = false;
    on_next_modal(
        [&](QWidget* m) {
          main_window_set = app.m_pMainWnd == m;
          m->close();
        },
        &acted);
    QCOMPARE(app.InitInstance(), false);
    QVERIFY(acted);
    QVERIFY(main_window_set);
    QVERIFY(!app.m_pMainWnd);
  }

  void get_text_copies_count_minus_one_data() {
    QTest::addColumn<int>("max_count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0") << 0 << QString();
    QTest::newRow("1") << 1 << QString();
    QTest::newRow("4") << 4 << QStringLiteral("c:\\");
    QTest::newRow("whole text") << 260 << QStringLiteral("c:\\tarnix\\test_file.mpg");
  }
  void get_text_copies_count_minus_one() {
    QFETCH(int, max_count);
    QFETCH(QString, expected);
    CsorvexDlg dlg(start_that(true));
    QVERIFY(dlg.OnInitDialog());
    dlg.set_text(bench::Control::FileName, L"c:\\tarnix\\test_file.mpg");
    QCOMPARE(QString::fromStdWString(dlg.get_text(bench::Control::FileName, max_count)), expected);
  }

  void set_text_and_limit_reach_the_controls() {
    CsorvexDlg dlg(start_that(false));
    QVERIFY(!dlg.OnInitDialog());
    dlg.set_text(bench::Control::Status, L"first line\nsecond line \u00e9");
    QCOMPARE(dlg.m_StatusStatic->text(), QStringLiteral("first line\nsecond line \u00e9"));
    QCOMPARE(dlg.get_text(bench::Control::Status, 256), std::wstring(L"first line\nsecond line \u00e9"));
    dlg.limit_text(bench::Control::Key, 5);
    QTest::keyClicks(dlg.m_KeyEdit, QStringLiteral("abcdefgh"));
    QCOMPARE(dlg.m_KeyEdit->text(), QStringLiteral("abcde"));
    dlg.limit_text(bench::Control::Key, 0);  // back to the field's default limit
    QCOMPARE(dlg.m_KeyEdit->maxLength(), kQtEditDefaultLimit);
    dlg.limit_text(bench::Control::Status, 3);  // not an edit field: no effect
    QCOMPARE(dlg.m_StatusStatic->text(), QStringLiteral("first line\nsecond line \u00e9"));
  }

  // The status line is painted, with its new text, before the call returns.
  void repaint_status_now_paints_synchronously() {
    struct PaintSpy : QObject {
      QLabel* label = nullptr;
      int paints = 0;
      QString painted;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
          ++paints;
          painted = label->text();
        }
        return false;
      }
    } spy;
    CsorvexDlg dlg(start_that(true));
    QVERIFY(dlg.OnInitDialog());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCoreApplication::processEvents();
    spy.label = dlg.m_StatusStatic;
    dlg.m_StatusStatic->installEventFilter(&spy);
    dlg.set_text(bench::Control::Status, L"QUILLON Test: 1048576 bytes written");
    QCOMPARE(spy.paints, 0);
    dlg.repaint_status_now();
    QCOMPARE(spy.paints, 1);
    QCOMPARE(spy.painted, QStringLiteral("QUILLON Test: 1048576 bytes written"));
  }

  // The two file buttons run the bench's file commands on the fields' texts:
  // a file goes out through "Encrypt file" and comes back through "Decrypt file".
  void file_buttons_encrypt_and_decrypt() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    const QByteArray content("file buttons of the bench", 25);
    QVERIFY(put_file(plain, content));
    CsorvexDlg dlg(start_that(true));
    QVERIFY(dlg.OnInitDialog());
    dlg.m_KeyEdit->setText(QStringLiteral("k\u00e9y"));
    auto click = [&](bench::Control id) {
      auto* button = qobject_cast<QPushButton*>(dlg.control(bench::control_id(id)));
      QVERIFY(button != nullptr);
      QTest::mouseClick(button, Qt::LeftButton);
    };
    dlg.m_FileNameEdit->setText(plain);
    click(bench::Control::EncryptFile);
    QCOMPARE(dlg.m_StatusStatic->text(), QStringLiteral("Ready with encrypting a file using the Sorvex cipher."));
    QCOMPARE(QFileInfo(plain + QStringLiteral("_ENC")).size(), qint64(8 + 32));
    dlg.m_FileNameEdit->setText(plain + QStringLiteral("_ENC"));
    click(bench::Control::DecryptFile);
    QCOMPARE(dlg.m_StatusStatic->text(), QStringLiteral("Ready with decrypting a file using the Sorvex cipher."));
    QFile back(plain + QStringLiteral("_ENC_DEC"));
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), content);
    // A missing input is reported and creates nothing.
    dlg.m_FileNameEdit->setText(dir.filePath(QStringLiteral("missing")));
    click(bench::Control::EncryptFile);
    QCOMPARE(dlg.m_StatusStatic->text(), QStringLiteral("Could not open plaintext file.\nNo such file or directory."));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing_ENC"))));
  }

  // The status text can be selected and copied, the line stays out of the tab
  // order, and a text longer than its lines is whole in the tooltip. A
  // decryption with both of its warnings still fits: one line each.
  void status_line_is_selectable_and_keeps_every_line() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    QVERIFY(put_file(plain, QByteArray(1000, 'p')));
    CsorvexDlg dlg(start_that(true));
    QVERIFY(dlg.OnInitDialog());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QLabel* status = dlg.m_StatusStatic;
    QVERIFY(status->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(status->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QVERIFY(!(status->focusPolicy() & Qt::TabFocus));
    QVERIFY(status->toolTip().isEmpty());

    // The empty key field makes a file of the 0-bit key; a key text above
    // U+00FF decrypts it with a warning, and two trailing blocks add another.
    dlg.m_KeyEdit->clear();
    dlg.m_FileNameEdit->setText(plain);
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.control(bench::control_id(bench::Control::EncryptFile))), Qt::LeftButton);
    QCOMPARE(status->text(), QStringLiteral("Ready with encrypting a file using the Sorvex cipher."));
    QVERIFY(put_file(plain + QStringLiteral("_ENC"), QByteArray(32, 'x'), QIODevice::Append));
    dlg.m_KeyEdit->setText(QStringLiteral("\u03a9mega"));
    dlg.m_FileNameEdit->setText(plain + QStringLiteral("_ENC"));
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.control(bench::control_id(bench::Control::DecryptFile))), Qt::LeftButton);
    const QString text = status->text();
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Ready with decrypting a file using the Sorvex cipher."));
    QVERIFY(lines[1].startsWith(QStringLiteral("Warning: ")));
    QVERIFY(lines[2].startsWith(QStringLiteral("Warning: 2 trailing block(s)")));
    const QRect room = status->contentsRect();
    for (const QString& line : lines)
      QVERIFY2(status->fontMetrics().horizontalAdvance(line) <= room.width(), qPrintable(line));
    QVERIFY(status->toolTip().isEmpty());  // all of it shows

    // Selected with the keyboard after a click, and copied.
    QTest::mouseClick(status, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(status->hasFocus());
    QTest::keyClick(status, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(status->selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')), text);
    QTest::keyClick(status, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    // More than the line holds: the tooltip has all of it; a short text again clears it.
    const QString long_text = text + QStringLiteral("\nfourth line\nfifth line");
    dlg.set_text(bench::Control::Status, long_text.toStdWString());
    QCOMPARE(status->toolTip(), long_text);
    dlg.set_text(bench::Control::Status, L"short");
    QVERIFY(status->toolTip().isEmpty());
  }

  // A file dropped on the dialog, or on either of its fields, becomes the file
  // name (never key text); several files, a remote address, or a path longer
  // than the field's limit are refused and leave the fields alone.
  void dropped_file_becomes_the_file_name() {
    CsorvexDlg dlg(start_that(true));
    QVERIFY(dlg.OnInitDialog());
    const QString before = dlg.m_FileNameEdit->text();
    const QString path = QStringLiteral("/tmp/some folder/dropped.bin");
    struct Case {
      const char* what;
      QList<QUrl> urls;
      bool taken;
    };
    const Case cases[] = {
        {"two files", {QUrl::fromLocalFile(path), QUrl::fromLocalFile(path + QStringLiteral("2"))}, false},
        {"remote", {QUrl(QStringLiteral("https://example.org/x.bin"))}, false},
        {"longer than the limit", {QUrl::fromLocalFile(QStringLiteral("/") + QString(260, QLatin1Char('a')))}, false},
        {"one file", {QUrl::fromLocalFile(path)}, true},
    };
    dlg.m_KeyEdit->setText(QStringLiteral("375"));
    for (QWidget* target : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(dlg.m_FileNameEdit),
                            static_cast<QWidget*>(dlg.m_KeyEdit)}) {
      for (const Case& c : cases) {
        dlg.m_FileNameEdit->setText(before);
        QMimeData data;
        data.setUrls(c.urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY2(enter.isAccepted() == c.taken, c.what);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QVERIFY2(drop.isAccepted() == c.taken, c.what);
        QCOMPARE(dlg.m_FileNameEdit->text(), c.taken ? path : before);
        QCOMPARE(dlg.m_KeyEdit->text(), QStringLiteral("375"));
      }
    }
  }

  // After a failed start-up the two file buttons refuse, naming the failed
  // test, and write nothing; the measuring buttons keep working.
  void file_buttons_refuse_after_a_failed_start() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    QVERIFY(put_file(plain, QByteArray("secret", 6)));
    FakeStart start;
    start.pass = false;
    CsorvexDlg dlg(std::ref(start));
    bool acted = false;
    on_next_modal([](QWidget* m) { m->close(); }, &acted);
    QVERIFY(!dlg.OnInitDialog());
    QVERIFY(acted);
    dlg.m_FileNameEdit->setText(plain);
    dlg.m_KeyEdit->setText(QStringLiteral("375"));
    const QString refusal = QStringLiteral(
        "Sorvex test failed\nA start-up self-test failed, so no file is encrypted or decrypted; nothing was written.");
    for (int id : {1013, 1012}) {
      dlg.set_text(bench::Control::Status, L"before");
      QTest::mouseClick(qobject_cast<QPushButton*>(dlg.control(id)), Qt::LeftButton);
      QCOMPARE(dlg.m_StatusStatic->text(), refusal);
    }
    QVERIFY(!QFileInfo::exists(plain + QStringLiteral("_ENC")));
    QVERIFY(!QFileInfo::exists(plain + QStringLiteral("_DEC")));
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.control(bench::control_id(bench::Control::AesKeySetupTest))), Qt::LeftButton);
    QVERIFY(dlg.m_StatusStatic->text().startsWith(QStringLiteral("Time to set up 10.000.000 AES Rijndael keys: ")));
  }

  void icon_origin_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("even difference") << 100 << 80 << 32 << 32 << QPoint(34, 24);
    QTest::newRow("odd difference rounds up") << 33 << 31 << 32 << 16 << QPoint(1, 8);
    QTest::newRow("equal sizes") << 32 << 32 << 32 << 32 << QPoint(0, 0);
    QTest::newRow("smaller than the icon, toward zero") << 10 << 11 << 32 << 32 << QPoint(-10, -10);
    QTest::newRow("empty client area") << 0 << 0 << 32 << 32 << QPoint(-15, -15);
  }
  void icon_origin() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, cx);
    QFETCH(int, cy);
    QFETCH(QPoint, origin);
    QCOMPARE(ui::centred_icon_origin(w, h, cx, cy), origin);
  }

  // Minimised, the window paints only its icon at the system icon size,
  // centred by the rule above.
  void minimised_window_paints_centred_icon_data() {
    QTest::addColumn<QSize>("client");
    QTest::newRow("roomy, odd") << QSize(101, 77);
    QTest::newRow("smaller than the icon") << QSize(10, 9);
  }
  void minimised_window_paints_centred_icon() {
    QFETCH(QSize, client);
    CsorvexDlg dlg(start_that(true));
    QVERIFY(dlg.OnInitDialog());
    dlg.resize(client);
    dlg.setWindowState(Qt::WindowMinimized);
    QCOMPARE(dlg.size(), client);

    const int side = dlg.style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, &dlg);
    const QImage icon = dlg.m_hIcon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(side, side));
    QImage painted(client, QImage::Format_ARGB32);
    painted.fill(Qt::magenta);
    dlg.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    const int x0 = (client.width() - side + 1) / 2, y0 = (client.height() - side + 1) / 2;
    const QRgb background = dlg.palette().color(dlg.backgroundRole()).rgb();
    int opaque_checked = 0;
    for (int y = 0; y < client.height(); ++y) {
      for (int x = 0; x < client.width(); ++x) {
        const QPoint in_icon(x - x0, y - y0);
        const QRgb got = painted.pixel(x, y);
        if (!icon.rect().contains(in_icon)) {
          QCOMPARE(got, background);
        } else if (qAlpha(icon.pixel(in_icon)) == 255) {
          QCOMPARE(got, icon.pixel(in_icon));
          ++opaque_checked;
        }
      }
    }
    QVERIFY(opaque_checked > 50);
  }
};

QTEST_MAIN(MainDialogTest)
#include "test_main_dialog.moc"
