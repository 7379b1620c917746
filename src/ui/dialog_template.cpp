// SPDX-License-Identifier: BSD-2-Clause
#include "ui/dialog_template.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <QtGlobal>

#include "bench/window_ops.h"
#include "ui/resource.h"

namespace ui {

namespace {

using K = ControlKind;
using C = bench::Control;
using bench::control_id;

// Main dialog: the bulk and timing buttons on the left, the status line below
// them, the file commands on the right.
constexpr ControlTemplate kMainControls[] = {
    {IDOK, K::DefPushButton, "OK", 568, 216, 50, 14, 0},
    {IDC_STATIC, K::StaticText, "Test functions", 7, 7, 59, 8, 0},
    {control_id(C::BulkCascade), K::PushButton, "Sorvex: encrypt 64MB of 0x00 using TARNIX_encrypt_cascade()", 7, 19, 310, 14, 0},
    {control_id(C::Status), K::StaticText, "m_StatusStatic", 7, 201, 353, 29, 0},
    {IDC_STATIC, K::StaticText, "Status:", 7, 190, 70, 8, 0},
    {control_id(C::BulkMaxVarCascade), K::PushButton, "Sorvex: encrypt 64MB of 0x00 using TARNIX_encrypt_max_var_cascade()", 7, 35, 310, 14, 0},
    {control_id(C::BulkCbc), K::PushButton, "Sorvex: encrypt 64MB of 0x00 using TARNIX_CBC_encrypt_cascade()", 7, 51, 310, 14, 0},
    {control_id(C::AesSpeedTest), K::PushButton, "AES Speed Test (encryption of 256MB of data)", 7, 146, 310, 14, 0},
    {control_id(C::SpeedTestCascade), K::PushButton, "Sorvex Speed Test (encryption of 64MB using TARNIX_encrypt_cascade())", 7, 75, 310, 14, 0},
    {control_id(C::SpeedTestMaxVarCascade), K::PushButton, "Sorvex Speed Test (encryption of 64MB using TARNIX_encrypt_var_cascade())", 7, 91, 310, 14, 0},
    {control_id(C::SpeedTestCbc), K::PushButton, "Sorvex Speed Test (encryption of 64MB using TARNIX_CBC_encrypt_cascade())", 7, 107, 310, 14, 0},
    {control_id(C::KeySetupSpeedTest), K::PushButton, "Sorvex Speed Test: 1000/100 key setups, complexity: 256 and 65535", 7, 122, 310, 14, 0},
    {control_id(C::AesKeySetupTest), K::PushButton, "AES Key Setup Time Test (10.000.000 key setups)", 7, 161, 310, 14, 0},
    {IDC_STATIC, K::StaticText, "File encryption/decryption", 342, 7, 134, 8, 0},
    {control_id(C::FileName), K::EditText, "", 339, 29, 232, 14, 0},
    {IDC_STATIC, K::StaticText, "File name", 342, 19, 134, 8, 0},
    {IDC_STATIC, K::StaticText, "Key", 342, 49, 134, 8, 0},
    {control_id(C::Key), K::EditText, "", 339, 59, 232, 14, 0},
    {control_id(C::DecryptFile), K::PushButton, "Decrypt file", 399, 78, 50, 14, 0},
    {control_id(C::EncryptFile), K::PushButton, "Encrypt file", 341, 78, 50, 14, 0},
};

// About box. The two text lines (nullptr) carry the build's version and are
// filled in when the box is built.
constexpr ControlTemplate kAboutControls[] = {
    {IDC_STATIC, K::Icon, "", 14, 14, 21, 20, IDR_MAINFRAME},
    {IDC_STATIC, K::StaticText, nullptr, 42, 14, 114, 8, 0},
    {IDC_STATIC, K::StaticText, nullptr, 42, 26, 114, 8, 0},
    {IDOK, K::DefPushButton, "OK", 113, 41, 50, 14, 0},
};

constexpr DialogTemplate kMainDialog = {
    IDD_SORVEX_DIALOG, "sorvex", "MS Shell Dlg", 8, 625, 237,
    kMainControls, sizeof kMainControls / sizeof kMainControls[0]};

constexpr DialogTemplate kAboutDialog = {
    IDD_ABOUTBOX, "About sorvex", "MS Shell Dlg", 8, 170, 62,
    kAboutControls, sizeof kAboutControls / sizeof kAboutControls[0]};

// Rounds units * base / divisor to the nearest integer (units and base >= 0).
int scale(int units, int base, int divisor) { return (2 * units * base + divisor) / (2 * divisor); }

// The family of the dialog face: loaded once from its file, or, when the
// file is missing, the installed family of that name.
QString dialog_face_family() {
  static const QString family = [] {
    const QString file = QStringLiteral(SORVEX_DIALOG_FONT_FILE);
    const int id = QFontDatabase::addApplicationFont(file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
      qWarning("sorvex: the dialog font %s cannot be loaded; the window's size follows whatever face \"%s\" finds",
               qPrintable(file), SORVEX_DIALOG_FONT_FAMILY);
      return QStringLiteral(SORVEX_DIALOG_FONT_FAMILY);
    }
    return families.front();
  }();
  return family;
}

}  // namespace

const DialogTemplate& main_dialog_template() { return kMainDialog; }
const DialogTemplate& about_dialog_template() { return kAboutDialog; }

QFont dialog_font(const DialogTemplate& dialog) {
  const QString face = QString::fromLatin1(dialog.font_face);
  QFont font(face == QLatin1String("MS Shell Dlg") ? dialog_face_family() : face);
  font.setPointSize(dialog.font_points);
  return font;
}

DialogBaseUnits dialog_base_units(const QFont& font) {
  const QFontMetrics metrics(font);
  return {metrics.averageCharWidth(), metrics.height()};
}

int dialog_x_to_pixels(int units, const DialogBaseUnits& base) { return scale(units, base.base_x, 4); }
int dialog_y_to_pixels(int units, const DialogBaseUnits& base) { return scale(units, base.base_y, 8); }

QRect map_dialog_rect(int x, int y, int cx, int cy, const DialogBaseUnits& base) {
  return QRect(dialog_x_to_pixels(x, base), dialog_y_to_pixels(y, base),
               dialog_x_to_pixels(cx, base), dialog_y_to_pixels(cy, base));
}

}  // namespace ui
