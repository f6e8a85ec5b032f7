#include "app/varko_app.h"

#include <QApplication>
#include <clocale>
#include <iostream>
#include <optional>

#include "app/demo.h"
#include "app/varko_dlg.h"
#include "camera/camera_ds.h"
#include "camera/list_cameras.h"
#include "camera/replay_backend.h"
#include "engine/frame_pipeline.h"
#include "ui/i18n/language.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel [--demo | --replay PATH] [--lang zh|en] [--book FILE] [--exact-locator]\n"
    "               [--list-cameras] [--help]\n"
    "  --demo          play the bundled demo frames as the camera, with its template and key\n"
    "  --replay PATH   play a folder of pictures or a video file as the camera\n"
    "  --lang zh|en    the language of the windows: Chinese or English (without it the\n"
    "                  desktop's: Chinese on a Chinese desktop, English otherwise)\n"
    "  --book FILE     record the sheets read into this results book (without it the\n"
    "                  book in the user's data folder)\n"
    "  --exact-locator find and straighten the sheet only by its square's four corners (no\n"
    "                  straightening along bowed sides, no search for a square not found)\n"
    "  --list-cameras  print the cameras the system finds and exit\n";

// The texts of the program are Chinese; numbers in files and on screen are read and written the
// same way in every locale.
void SetProgramLocale() {
  if (!std::setlocale(LC_ALL, "zh_CN.UTF-8")) std::setlocale(LC_ALL, "C.UTF-8");
}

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
  std::optional<QApplication> ownApplication;
  if (!QApplication::instance()) ownApplication.emplace(argc, argv);  // takes Qt's own options
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  int exitCode = 0;
  InitInstance(args, exitCode);
  return exitCode;
}

bool CVarkoApp::InitInstance(QStringList args, int& exitCode) {
  quorvel::Language language = quorvel::Language::kChinese;
  QString badLanguage;
  if (!quorvel::TakeLanguageOption(args, language, &badLanguage)) {
    std::cerr << "quorvel: " << badLanguage.toStdString() << "\n" << kUsage;
    exitCode = 2;
    return false;
  }
  bool demo = false;
  QString replay;
  QString book;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--demo") {
      demo = true;
    } else if (a == "--replay" && i + 1 < args.size()) {
      replay = args[++i];
    } else if (a == "--book" && i + 1 < args.size()) {
      book = args[++i];
    } else if (a == "--exact-locator") {
      // Before any work set is made: every pass of the run, and every still picture, takes it.
      quorvel::LocatorOptions exact = quorvel::DefaultLocatorOptions();
      exact.exact = true;
      quorvel::SetDefaultLocatorOptions(exact);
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

  SetProgramLocale();
  // Before the first window: widgets take their texts when they are made.
  if (!quorvel::UseLanguage(language)) {
    std::cerr << "quorvel: the English translation is missing; the windows stay Chinese\n";
  }
  CVarkoDlg dlg;
  if (!book.isEmpty()) dlg.SetBookPath(book);
  if (demo) {
    QString why;
    if (!LoadDemoTemplate(dlg, demoFolder, &why)) {
      std::cerr << "quorvel: " << why.toStdString() << "\n";
    }
  }
  dlg.EnablePreview();
  dlg.DoModal();
  return false;
}
