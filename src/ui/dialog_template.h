// SPDX-License-Identifier: BSD-2-Clause
// Dialog templates: every control of a dialog in template order (which is
// also the tab order), positioned in dialog units of the dialog's font.
#pragma once

#include <cstddef>

#include <QFont>
#include <QRect>

namespace ui {

enum class ControlKind {
  DefPushButton,  // push button that Enter presses
  PushButton,
  StaticText,     // left-aligned, word-wrapping, starts a group
  EditText,       // single-line edit field with a border, scrolls horizontally
  Icon,           // shows the icon resource named by `resource`
};

struct ControlTemplate {
  int id;            // IDC_STATIC for controls nothing addresses
  ControlKind kind;
  const char* text;  // nullptr: filled in by the dialog when it is built
  int x, y, cx, cy;  // dialog units
  int resource;      // icon resource of an Icon control, else 0
};

struct DialogTemplate {
  int id;
  const char* caption;
  const char* font_face;
  int font_points;
  int cx, cy;  // client area, dialog units
  const ControlTemplate* controls;
  std::size_t count;
};

const DialogTemplate& main_dialog_template();   // IDD_SORVEX_DIALOG
const DialogTemplate& about_dialog_template();  // IDD_ABOUTBOX

// The font a template names. "MS Shell Dlg", the Windows dialog face, is
// shown in one definite face loaded from its file (DejaVu Sans), never in
// whatever a font fallback would find, so that the dialog units and with them
// the window's size are the same on every system that has that file.
QFont dialog_font(const DialogTemplate& dialog);

// Dialog base units of a font: x = average character width, y = character
// height. One horizontal dialog unit is base_x / 4 pixels, one vertical
// unit base_y / 8 pixels.
struct DialogBaseUnits {
  int base_x;
  int base_y;
};
DialogBaseUnits dialog_base_units(const QFont& font);

// Dialog units to pixels, each value rounded to the nearest pixel.
int dialog_x_to_pixels(int units, const DialogBaseUnits& base);
int dialog_y_to_pixels(int units, const DialogBaseUnits& base);
QRect map_dialog_rect(int x, int y, int cx, int cy, const DialogBaseUnits& base);

}  // namespace ui
