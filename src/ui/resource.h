// SPDX-License-Identifier: BSD-2-Clause
// Resource numbers of the bench window: dialog templates, strings, icons and
// the command of the about item.
#pragma once

#include <QIcon>
#include <QString>

namespace ui {

constexpr int IDD_ABOUTBOX = 100;        // template of the about box
constexpr int IDS_ABOUTBOX = 101;        // "&About sorvex..."
constexpr int IDD_SORVEX_DIALOG = 102;   // template of the main dialog
constexpr int IDR_MAINFRAME = 128;       // the application icon
constexpr unsigned IDM_ABOUTBOX = 0x0010;  // command of the about item

constexpr int IDC_STATIC = -1;           // controls without an identifier of their own
constexpr int IDOK = 1;

// System commands handled besides the about item (low four bits are flags).
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_MAXIMIZE = 0xF030;
constexpr unsigned SC_CLOSE = 0xF060;
constexpr unsigned SC_RESTORE = 0xF120;

// A string of the string table; empty when there is no string of that number.
QString load_string(int id);

// An icon resource with all of its images; a null icon for an unknown number.
QIcon load_icon(int id);

}  // namespace ui
