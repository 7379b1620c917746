// SPDX-License-Identifier: BSD-2-Clause
// The two dialog templates as built: every control's identifier, kind, text
// and rectangle against the tables below, the tab order, and the frame of each
// dialog.
#include <iterator>

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "bench/window_ops.h"
#include "ui/about_dlg.h"
#include "ui/resource.h"
#include "ui/sorvex_dlg.h"

namespace {

enum Kind { DefButton, Button, Static, Edit, IconKind };

struct Row {
  int id;  // -1: no identifier
  Kind kind;
  const char* text;
  int x, y, cx, cy;
};

// Template 102, in template order.
const Row kMainRows[] = {
    {1, DefButton, "OK", 568, 216, 50, 14},
    {-1, Static, "Test functions", 7, 7, 59, 8},
    {1000, Button, "Sorvex: encrypt 64MB of 0x00 using TARNIX_encrypt_cascade()", 7, 19, 310, 14},
    {1001, Static, "m_StatusStatic", 7, 201, 353, 29},
    {-1, Static, "Status:", 7, 190, 70, 8},
    {1002, Button, "Sorvex: encrypt 64MB of 0x00 using TARNIX_encrypt_max_var_cascade()", 7, 35, 310, 14},
    {1003, Button, "Sorvex: encrypt 64MB of 0x00 using TARNIX_CBC_encrypt_cascade()", 7, 51, 310, 14},
    {1004, Button, "AES Speed Test (encryption of 256MB of data)", 7, 146, 310, 14},
    {1005, Button, "Sorvex Speed Test (encryption of 64MB using TARNIX_encrypt_cascade())", 7, 75, 310, 14},
    {1007, Button, "Sorvex Speed Test (encryption of 64MB using TARNIX_encrypt_var_cascade())", 7, 91, 310, 14},
    {1008, Button, "Sorvex Speed Test (encryption of 64MB using TARNIX_CBC_encrypt_cascade())", 7, 107, 310, 14},
    {1009, Button, "Sorvex Speed Test: 1000/100 key setups, complexity: 256 and 65535", 7, 122, 310, 14},
    {1006, Button, "AES Key Setup Time Test (10.000.000 key setups)", 7, 161, 310, 14},
    {-1, Static, "File encryption/decryption", 342, 7, 134, 8},
    {1010, Edit, "", 339, 29, 232, 14},
    {-1, Static, "File name", 342, 19, 134, 8},
    {-1, Static, "Key", 342, 49, 134, 8},
    {1011, Edit, "", 339, 59, 232, 14},
    {1012, Button, "Decrypt file", 399, 78, 50, 14},
    {1013, Button, "Encrypt file", 341, 78, 50, 14},
};

// Template 100; the text of the third row is the build's version line.
const Row kAboutRows[] = {
    {-1, IconKind, "", 14, 14, 21, 20},
    {-1, Static, "sorvex, Version 1.0", 42, 14, 114, 8},
    {-1, Static, "File version 1.0.0.1", 42, 26, 114, 8},
    {1, DefButton, "OK", 113, 41, 50, 14},
};

bool passing_start(bench::WindowOps&) { return true; }

// Dialog units to pixels: x by average character width / 4, y by character
// height / 8, to the nearest pixel.
QRect to_pixels(const QFont& font, int x, int y, int cx, int cy) {
  const QFontMetrics fm(font);
  const double ux = fm.averageCharWidth() / 4.0, uy = fm.height() / 8.0;
  return QRect(qRound(x * ux), qRound(y * uy), qRound(cx * ux), qRound(cy * uy));
}

QString kind_fault(const QWidget* w, Kind kind) {
  auto* button = qobject_cast<const QPushButton*>(w);
  auto* label = qobject_cast<const QLabel*>(w);
  auto* edit = qobject_cast<const QLineEdit*>(w);
  switch (kind) {
    case DefButton:
    case Button:
      if (!button) return "not a push button";
      if (button->isDefault() != (kind == DefButton)) return "default flag wrong";
      if (!(button->focusPolicy() & Qt::TabFocus)) return "not a tab stop";
      return {};
    case Static:
      if (!label || !label->pixmap().isNull()) return "not a text label";
      if (!label->wordWrap()) return "does not wrap";
      if (label->textFormat() != Qt::PlainText) return "not plain text";
      if (!(label->alignment() & Qt::AlignLeft) || !(label->alignment() & Qt::AlignTop)) return "not top-left";
      return {};
    case Edit:
      if (!edit) return "not an edit field";
      if (!edit->hasFrame()) return "no border";
      return {};
    case IconKind:
      if (!label || label->pixmap().isNull()) return "no icon";
      return {};
  }
  return "unknown kind";
}

void check_controls(const ui::TemplateDialog& dlg, const Row* rows, std::size_t count) {
  QCOMPARE(dlg.controls().size(), count);
  for (std::size_t i = 0; i < count; ++i) {
    const Row& row = rows[i];
    const QWidget* w = dlg.controls()[i];
    const QByteArray where = QByteArray("row ") + QByteArray::number(int(i) + 1);
    QVERIFY2(w->parentWidget() == &dlg, where);
    QVERIFY2(w->isVisibleTo(&dlg), where);
    QCOMPARE(w->property(ui::TemplateDialog::kControlIdProperty).toInt(), row.id);
    const QString fault = kind_fault(w, row.kind);
    QVERIFY2(fault.isEmpty(), where + ": " + fault.toLatin1());
    QCOMPARE(ui::TemplateDialog::window_text(w), QString::fromLatin1(row.text));
    QCOMPARE(w->geometry(), to_pixels(dlg.font(), row.x, row.y, row.cx, row.cy));
  }
}

}  // namespace

class TemplatesTest : public QObject {
  Q_OBJECT

 private slots:
  void main_dialog_controls() {
    CsorvexDlg dlg(passing_start);
    // "MS Shell Dlg" at 8 points is shown in DejaVu Sans, whatever else is installed.
    QCOMPARE(QFontInfo(dlg.font()).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(dlg.font().pointSize(), 8);
    check_controls(dlg, kMainRows, std::size(kMainRows));
  }

  void about_box_controls() {
    CAboutDlg about;
    check_controls(about, kAboutRows, std::size(kAboutRows));
  }

  void main_dialog_frame() {
    CsorvexDlg dlg(passing_start);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("sorvex"));
    QCOMPARE(dlg.size(), to_pixels(dlg.font(), 0, 0, 625, 237).size());
    // In pixels on the offscreen platform (96 dpi): DejaVu Sans at 8 points has
    // an average character width of 6 and a height of 13 pixels. A fallback face
    // such as Nimbus Sans made the window 938 x 474.
    QCOMPARE(dlg.size(), QSize(938, 385));
    const Qt::WindowFlags flags = dlg.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(dlg.minimumSize() != dlg.maximumSize());

    // Resizing uncovers or hides parts of the layout but moves nothing.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    std::vector<QRect> before;
    for (QWidget* c : dlg.controls()) before.push_back(c->geometry());
    before.push_back(dlg.show_key_check()->geometry());
    for (const QSize size : {QSize(300, 150), QSize(1600, 900)}) {
      dlg.resize(size);
      QCoreApplication::processEvents();
      QCOMPARE(dlg.size(), size);
      for (std::size_t i = 0; i < dlg.controls().size(); ++i) QCOMPARE(dlg.controls()[i]->geometry(), before[i]);
      QCOMPARE(dlg.show_key_check()->geometry(), before.back());
    }
  }

  void about_box_frame() {
    CAboutDlg about;
    QCOMPARE(about.windowTitle(), QStringLiteral("About sorvex"));
    QCOMPARE(about.size(), to_pixels(about.font(), 0, 0, 170, 62).size());
    QCOMPARE(about.size(), QSize(255, 101));
    QCOMPARE(about.minimumSize(), about.size());
    QCOMPARE(about.maximumSize(), about.size());
  }

  // Tab walks the push buttons and edit fields in template order, then the
  // "Show" check box beside the key field, and wraps round to OK.
  void tab_order() {
    CsorvexDlg dlg(passing_start);
    QVERIFY(dlg.OnInitDialog());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    std::vector<QWidget*> expected;
    for (std::size_t i = 0; i < std::size(kMainRows); ++i)
      if (kMainRows[i].kind != Static) expected.push_back(dlg.controls()[i]);
    expected.push_back(dlg.show_key_check());
    expected.push_back(expected.front());

    expected.front()->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), expected.front());
    for (std::size_t i = 1; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY2(QApplication::focusWidget() == expected[i], QByteArray("tab stop ") + QByteArray::number(int(i)));
    }
  }

  // 29 dialog units hold three lines: a text that wraps once and then starts
  // a new line at a line feed fits the status line.
  void status_line_wraps_three_lines() {
    CsorvexDlg dlg(passing_start);
    QVERIFY(dlg.OnInitDialog());
    const QString first = QStringLiteral(
        "Time for 1000 key setups with complexity 256 and for 100 key setups with complexity 65535, "
        "measured twice:");
    QLabel* status = dlg.m_StatusStatic;
    const int one_line = QFontMetrics(status->font()).lineSpacing();
    status->setText(first);
    QVERIFY(status->heightForWidth(status->width()) > one_line);
    status->setText(first + QStringLiteral("\n1.000000e+03 key setups/s"));
    QVERIFY(status->heightForWidth(status->width()) >= 3 * one_line);
    QVERIFY(status->heightForWidth(status->width()) <= status->height());
  }

  void icon_has_every_size() {
    const QIcon icon = ui::load_icon(ui::IDR_MAINFRAME);
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 24, 32, 48, 256}) QVERIFY2(sizes.contains(QSize(side, side)), QByteArray::number(side));
    CsorvexDlg dlg(passing_start);
    dlg.OnInitDialog();
    QVERIFY(!dlg.windowIcon().isNull());
    QCOMPARE(dlg.windowIcon().cacheKey(), dlg.OnQueryDragIcon().cacheKey());
  }
};

QTEST_MAIN(TemplatesTest)
#include "test_templates.moc"
