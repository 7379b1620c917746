// SPDX-License-Identifier: BSD-2-Clause
#include "ui/sorvex_app.h"

#include <utility>

#include <QCoreApplication>

#include "bench/version.h"
#include "ui/app_settings.h"

CsorvexApp::CsorvexApp(CsorvexDlg::SelfTests self_tests) : m_self_tests(std::move(self_tests)) {}

bool CsorvexApp::InitInstance() {
  // Qt's widgets need no common-control or shell-manager set-up. The
  // application name stays the program's file name.
  QCoreApplication::setOrganizationName(QString::fromLatin1(ui::kSettingsOrganisation));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(bench::version_string()));

  CsorvexDlg dlg(m_self_tests);
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
