// SPDX-License-Identifier: BSD-2-Clause
#include "ui/app_settings.h"

#include <QSettings>

namespace ui {

QString default_key_text() {
  const QSettings settings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication));
  return settings.value(QString::fromLatin1(kDefaultKeySetting), QString::fromLatin1(kFallbackDefaultKey)).toString();
}

}  // namespace ui
