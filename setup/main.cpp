// setup, the installer: installs, repairs or removes Quellor.
#include <QApplication>

#include "setup/setup_app.h"
#include "setup/setup_message_box.h"
#include "setup/startup_decision.h"

int main(int argc, char** argv) {
  // QApplication takes its own options out of argc and argv, so the command line joined below
  // holds only what Qt left.
  QApplication application(argc, argv);
  QApplication::setApplicationName("setup");
  SetMessageBoxHandler(&SetupMessageBoxHandler);
  CVondelApp app(setup::JoinCommandLine(argc, argv));
  app.InitInstance();
  return app.ExitCode();
}
