// The application object: parses the command line, sets the program's locale and the language of
// its windows, chooses the camera backend, and runs the main window until it is closed.
#pragma once

#include <QStringList>

class CVarkoApp {
 public:
  // Runs the whole program and returns its exit code. Makes the QApplication unless one exists
  // already (a test that drives the program's start-up brings its own).
  int Run(int argc, char** argv);

 private:
  bool InitInstance(QStringList args, int& exitCode);
};
