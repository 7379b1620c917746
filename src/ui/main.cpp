// SPDX-License-Identifier: BSD-2-Clause
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "bench/paths.h"
#include "bench/version.h"
#include "ui/sorvex_app.h"
#include "io/atomic_output.h"

namespace {

const char kHelp[] =
    "Usage: sorvex [--help] [--version] [Qt options]\n"
    "\n"
    "The Sorvex cipher test bench window. Options other than these two go to\n"
    "Qt (-platform NAME, -style NAME, ...). The same commands from a terminal:\n"
    "sorvex-cli.\n";

// --help and --version answer before the window starts, so that they need
// no display. Nothing after "--" is one of them.
int answer_without_window(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return std::fputs(kHelp, stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("sorvex %s\n%s\n", bench::version_string(), bench::cpu_line().c_str());
      return std::fflush(stdout) != 0 ? 1 : 0;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int answered = answer_without_window(argc, argv);
  if (answered >= 0) return answered;
  io::prepare_process();
  QApplication qt_app(argc, argv);
  CsorvexApp theApp;
  theApp.InitInstance();
  return 0;
}
