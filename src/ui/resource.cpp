// SPDX-License-Identifier: BSD-2-Clause
#include "ui/resource.h"

#include <QtGlobal>

// The images live in sorvex.qrc, compiled into this static library; naming
// its initialiser here keeps the linker from dropping it.
static void init_sorvex_resources() { Q_INIT_RESOURCE(sorvex); }

namespace ui {

QString load_string(int id) {
  switch (id) {
    case IDS_ABOUTBOX:
      return QStringLiteral("&About sorvex...");
    default:
      return QString();
  }
}

QIcon load_icon(int id) {
  if (id != IDR_MAINFRAME) return QIcon();
  init_sorvex_resources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 256})
    icon.addFile(QStringLiteral(":/icons/sorvex-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace ui
