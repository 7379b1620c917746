// SPDX-License-Identifier: BSD-2-Clause
#include "ui/about_dlg.h"

#include "bench/version.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : ui::TemplateDialog(ui::about_dialog_template(), parent,
                         Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  // Modal dialog frame: the box keeps its template size.
  setFixedSize(size());
  // Both lines come from the build's one version ("1.0.0.1"): the first names
  // its major and minor number ("sorvex, Version 1.0"), the second all of it.
  const QString version = QLatin1String(bench::version_string());
  set_window_text(controls()[1], QStringLiteral("sorvex, Version %1").arg(version.section(QLatin1Char('.'), 0, 1)));
  set_window_text(controls()[2], QStringLiteral("File version %1").arg(version));
}
