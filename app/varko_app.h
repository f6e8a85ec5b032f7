// The application object: parses the command line, chooses the camera backend, and runs the
// main window until it is closed.
#pragma once

#include <QStringList>

class CVarkoApp {
 public:
  // Returns the program's exit code.
  int Run(int argc, char** argv);

 private:
  bool InitInstance(const QStringList& args, int& exitCode);
};
