// SPDX-License-Identifier: BSD-2-Clause
#include "ui/sorvex_dlg.h"

#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include "bench/commands.h"
#include "ui/about_dlg.h"
#include "ui/analysis_window.h"
#include "ui/app_settings.h"
#include "ui/file_drop.h"
#include "ui/resource.h"

namespace ui {

QPoint centred_icon_origin(int w, int h, int cx, int cy) { return QPoint((w - cx + 1) / 2, (h - cy + 1) / 2); }

}  // namespace ui

namespace {

// Click handlers of the command buttons.
struct ButtonHandler {
  bench::Control id;
  void (CsorvexDlg::*handler)();
};
const ButtonHandler kButtonHandlers[] = {
    {bench::Control::BulkCascade, &CsorvexDlg::OnBulkEncryptCascade},
    {bench::Control::BulkMaxVarCascade, &CsorvexDlg::OnBulkEncryptMaxVarCascade},
    {bench::Control::BulkCbc, &CsorvexDlg::OnBulkEncryptCBC},
    {bench::Control::AesSpeedTest, &CsorvexDlg::OnAesSpeedTest},
    {bench::Control::SpeedTestCascade, &CsorvexDlg::OnSpeedTestCascade},
    {bench::Control::SpeedTestMaxVarCascade, &CsorvexDlg::OnSpeedTestMaxVarCascade},
    {bench::Control::SpeedTestCbc, &CsorvexDlg::OnSpeedTestCBC},
    {bench::Control::KeySetupSpeedTest, &CsorvexDlg::OnKeySetupSpeedTest},
    {bench::Control::AesKeySetupTest, &CsorvexDlg::OnAesKeySetupTest},
    {bench::Control::EncryptFile, &CsorvexDlg::OnEncryptFile},
    {bench::Control::DecryptFile, &CsorvexDlg::OnDecryptFile},
};

// An edit field's limit when none of the bench's own applies (Qt's default).
constexpr int kEditDefaultLimit = 32767;

// The "Show" check box sits right of the key field, outside the template's
// controls, and comes after them in the tab order.
constexpr int kShowKeyX = 575, kShowKeyY = 61, kShowKeyCx = 45, kShowKeyCy = 10;

}  // namespace

CsorvexDlg::CsorvexDlg(SelfTests self_tests, QWidget* parent)
    : ui::TemplateDialog(ui::main_dialog_template(), parent,
                         Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_hIcon(ui::load_icon(ui::IDR_MAINFRAME)),
      m_self_tests(std::move(self_tests)) {
  for (const ButtonHandler& entry : kButtonHandlers) {
    auto* button = qobject_cast<QPushButton*>(control(bench::control_id(entry.id)));
    const auto handler = entry.handler;
    connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
  }

  // The key is masked while it is typed; the check box shows it on request.
  auto* key = qobject_cast<QLineEdit*>(control(static_cast<int>(bench::Control::Key)));
  key->setEchoMode(QLineEdit::Password);
  m_ShowKeyCheck = new QCheckBox(QStringLiteral("Show"), this);
  m_ShowKeyCheck->setGeometry(
      ui::map_dialog_rect(kShowKeyX, kShowKeyY, kShowKeyCx, kShowKeyCy, ui::dialog_base_units(font())));
  connect(m_ShowKeyCheck, &QCheckBox::toggled, key,
          [key](bool shown) { key->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });

  // The status text can be selected with the mouse, and after a click with
  // the keyboard, and copied; the line stays out of the tab order.
  auto* status = qobject_cast<QLabel*>(control(static_cast<int>(bench::Control::Status)));
  status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  status->setFocusPolicy(Qt::ClickFocus);

  // A file dropped on the window becomes the file name.
  new ui::FileDrop(this, qobject_cast<QLineEdit*>(control(static_cast<int>(bench::Control::FileName))));
}

void CsorvexDlg::DoDataExchange() {
  bind_control(static_cast<int>(bench::Control::Status), m_StatusStatic);
  bind_control(static_cast<int>(bench::Control::FileName), m_FileNameEdit);
  bind_control(static_cast<int>(bench::Control::Key), m_KeyEdit);
}

bool CsorvexDlg::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();

  // The window manager owns the system menu here, so the about item goes to
  // the dialog's context menu and to F1. It is there whatever the self-tests say.
  const QString about = ui::load_string(ui::IDS_ABOUTBOX);
  if (!about.isEmpty() && !m_AboutAction) {
    m_AboutAction = new QAction(about, this);
    m_AboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_AboutAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_AboutAction, &QAction::triggered, this, [this] { OnSysCommand(ui::IDM_ABOUTBOX, 0); });
    addAction(m_AboutAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
  }
  if (!m_AnalyseAction) m_AnalyseAction = ui::add_analyse_action(this);

  // One icon serves the title bar, the task bar and the minimised window.
  setWindowIcon(m_hIcon);

  // The failure box of the sequence names the test that failed.
  m_Startup = bench::StartupOutcome();
  m_RunningStartup = true;
  m_Startup.passed = m_self_tests(*this);
  m_RunningStartup = false;
  if (!m_Startup.passed) {
    if (m_Startup.failure_message.empty()) m_Startup.failure_message = L"A start-up self-test failed";
    return false;
  }
  m_Startup.failure_message.clear();

  bench::fill_input_fields(*this, ui::default_key_text().toStdWString());
  return true;
}

void CsorvexDlg::OnSysCommand(unsigned id, long) {
  const unsigned command = id & ~0xFu;
  if (command == ui::IDM_ABOUTBOX) {
    CAboutDlg dlgAbout(this);
    dlgAbout.DoModal();
    return;
  }
  switch (command) {
    case ui::SC_CLOSE:
      close();
      break;
    case ui::SC_MINIMIZE:
      showMinimized();
      break;
    case ui::SC_MAXIMIZE:
      showMaximized();
      break;
    case ui::SC_RESTORE:
      showNormal();
      break;
    default:  // moving, sizing and the rest are the window manager's
      break;
  }
}

void CsorvexDlg::OnPaint(QPaintEvent* event) {
  if (!isMinimized()) {
    ui::TemplateDialog::paintEvent(event);
    return;
  }
  QPainter dc(this);
  dc.fillRect(rect(), palette().brush(backgroundRole()));
  const int cx = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
  const int cy = cx;
  const QPoint at = ui::centred_icon_origin(width(), height(), cx, cy);
  m_hIcon.paint(&dc, QRect(at, QSize(cx, cy)));
}

void CsorvexDlg::set_text(bench::Control c, const std::wstring& text) {
  QWidget* target = control(static_cast<int>(c));
  const QString shown = QString::fromStdWString(text);
  set_window_text(target, shown);
  // A status text that its lines cannot hold is shown whole in the tooltip.
  if (c == bench::Control::Status) {
    const QRect room = target->contentsRect();
    const QRect needed = target->fontMetrics().boundingRect(QRect(room.topLeft(), QSize(room.width(), 1 << 20)),
                                                            Qt::AlignLeft | Qt::TextWordWrap, shown);
    target->setToolTip(needed.height() > room.height() || needed.width() > room.width() ? shown : QString());
  }
}

void CsorvexDlg::repaint_status_now() {
  if (QWidget* status = control(static_cast<int>(bench::Control::Status))) status->repaint();
}

std::wstring CsorvexDlg::get_text(bench::Control c, int max_count) {
  if (max_count <= 0) return std::wstring();
  std::wstring text = window_text(control(static_cast<int>(c))).toStdWString();
  const auto keep = static_cast<std::wstring::size_type>(max_count - 1);
  if (text.size() > keep) text.resize(keep);
  return text;
}

void CsorvexDlg::limit_text(bench::Control c, int max_chars) {
  if (auto* edit = qobject_cast<QLineEdit*>(control(static_cast<int>(c))))
    edit->setMaxLength(max_chars > 0 ? max_chars : kEditDefaultLimit);
}

void CsorvexDlg::message_box(const std::wstring& text, const std::wstring& caption) {
  if (m_RunningStartup && m_Startup.failure_message.empty()) m_Startup.failure_message = text;
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdWString(caption), QString::fromStdWString(text),
                  QMessageBox::Ok, nullptr);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void CsorvexDlg::OnBulkEncryptCascade() { bench::bulk_encrypt_cascade(*this); }
void CsorvexDlg::OnBulkEncryptMaxVarCascade() { bench::bulk_encrypt_max_var_cascade(*this); }
void CsorvexDlg::OnBulkEncryptCBC() { bench::bulk_encrypt_cbc(*this); }
void CsorvexDlg::OnAesSpeedTest() { bench::aes_speed_test(*this); }
void CsorvexDlg::OnSpeedTestCascade() { bench::speed_test_cascade(*this); }
void CsorvexDlg::OnSpeedTestMaxVarCascade() { bench::speed_test_max_var_cascade(*this); }
void CsorvexDlg::OnSpeedTestCBC() { bench::speed_test_cbc(*this); }
void CsorvexDlg::OnKeySetupSpeedTest() { bench::key_setup_speed_test(*this); }
void CsorvexDlg::OnAesKeySetupTest() { bench::aes_key_setup_test(*this); }
void CsorvexDlg::OnEncryptFile() { bench::encrypt_file_command(*this, m_Startup); }
void CsorvexDlg::OnDecryptFile() { bench::decrypt_file_command(*this, m_Startup); }
