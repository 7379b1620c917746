// SPDX-License-Identifier: BSD-2-Clause
// The about box (template 100): the application icon, the name and version,
// and an OK button.
#pragma once

#include "ui/dialog_from_template.h"

class CAboutDlg : public ui::TemplateDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
