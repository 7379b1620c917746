// SPDX-License-Identifier: BSD-2-Clause
// The application's settings: Qt's standard settings store (QSettings, native
// format, user scope) under the organisation and application names below.
#pragma once

#include <QString>

namespace ui {

constexpr const char* kSettingsOrganisation = "Local AppWizard-Generated Applications";
constexpr const char* kSettingsApplication = "sorvex";

// Key text the key field starts with.
constexpr const char* kDefaultKeySetting = "DefaultKey";
constexpr const char* kFallbackDefaultKey = "375";

// The stored default key text, or "375" when none is stored.
QString default_key_text();

}  // namespace ui
