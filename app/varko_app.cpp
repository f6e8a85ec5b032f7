#include "app/varko_app.h"

#include <QApplication>
#include <QTextStream>
#include <iostream>

#include "app/demo.h"
#include "app/varko_dlg.h"
#include "camera/camera_ds.h"
#include "camera/list_cameras.h"
#include "camera/replay_backend.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel [--demo | --replay PATH] [--list-cameras] [--help]\n"
    "  --demo          play the bundled demo frames as the camera, with its template and key\n"
    "  --replay PATH   play a folder of pictures or a video file as the camera\n"
    "  --list-cameras  print the cameras the system finds and exit\n";

}  // namespace

int CVarkoApp::Run(int argc, char** argv) {
  // These need no window, so they work without a display (over SSH, in scripts).
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--list-cameras") return quorvel::ListCameras(std::cout);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  int exitCode = 0;
  InitInstance(QApplication::arguments().mid(1), exitCode);
  return exitCode;
}

bool CVarkoApp::InitInstance(const QStringList& args, int& exitCode) {
  bool demo = false;
  QString replay;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--demo") {
      demo = true;
    } else if (a == "--replay" && i + 1 < args.size()) {
      replay = args[++i];
    } else {
      std::cerr << "quorvel: unknown argument " << a.toStdString() << "\n" << kUsage;
      exitCode = 2;
      return false;
    }
  }

  QString demoFolder;
  if (demo) {
    demoFolder = FindDemoFolder();
    QString why;
    if (demoFolder.isEmpty() || !UseDemoCamera(demoFolder, &why)) {
      std::cerr << "quorvel: the demo files were not found"
                << (why.isEmpty() ? "" : ": " + why.toStdString()) << "\n";
      exitCode = 1;
      return false;
    }
  } else if (!replay.isEmpty()) {
    std::string why;
    auto backend = quorvel::MakeReplayBackend(replay.toStdString(), &why);
    if (!backend) {
      std::cerr << "quorvel: cannot play " << replay.toStdString() << ": " << why << "\n";
      exitCode = 1;
      return false;
    }
    CCameraDS::SetBackend(std::move(backend));
  }

  CVarkoDlg dlg;
  if (demo) {
    QString why;
    if (!LoadDemoTemplate(dlg, demoFolder, &why)) {
      std::cerr << "quorvel: " << why.toStdString() << "\n";
    }
  }
  dlg.exec();
  return false;
}
