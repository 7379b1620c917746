#include <QApplication>

#include "ui/sorvex_app.h"
#include "io/atomic_output.h"

int main(int argc, char** argv) {
  io::prepare_process();
  QApplication qt_app(argc, argv);
  CsorvexApp theApp;
  theApp.InitInstance();
  return 0;
}
