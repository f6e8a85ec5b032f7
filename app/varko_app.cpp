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
#include "ui/program_options/program_options.h"

namespace {

// Defines the program's options in `options`.
void DefineOptions(quorvel::ProgramOptions& options) {
  using Option = QCommandLineOption;
  options.Add(Option(QStringLiteral("demo"),
                     QStringLiteral("play the bundled demo frames as the camera, with its template "
                                    "and key")));
  options.Add(Option(QStringLiteral("replay"),
                     QStringLiteral("play a folder of pictures or a video file as the camera"),
                     QStringLiteral("PATH")),
              QStringLiteral("a folder or a video file"));
  options.Add(Option(QStringLiteral("lang"),
                     QStringLiteral("the language of the windows: Chinese or English (without it "
                                    "the\ndesktop's: Chinese on a Chinese desktop, English "
                                    "otherwise)"),
                     QStringLiteral("zh|en")),
              QStringLiteral("zh or en"));
  options.Add(Option(QStringLiteral("book"),
                     QStringLiteral("record the sheets read into this results book (without it "
                                    "the\nbook in the user's data folder)"),
                     QStringLiteral("FILE")),
              QStringLiteral("a file"));
  options.Add(Option(QStringLiteral("exact-locator"),
                     QStringLiteral("find and straighten the sheet only by its square's four "
                                    "corners (no\nstraightening along bowed sides, no search "
                                    "for a square not found)")));
  options.Add(Option(QStringLiteral("list-cameras"),
                     QStringLiteral("print the cameras the system finds and exit")));
}

constexpr const char* kProgram = "quorvel";
const QString kUsage = QStringLiteral(
    "quorvel [--demo | --replay PATH] [--lang zh|en] [--book FILE] [--exact-locator]\n"
    "   or: quorvel --list-cameras | --help");

// --help and --list-cameras need no window: the exit code after answering one, or nothing.
std::optional<int> AnswerWithoutWindow(const quorvel::ProgramOptions& options) {
  if (options.helpAsked()) {
    std::cout << options.Help().toStdString();
    return 0;
  }
  if (options.isSet(QStringLiteral("list-cameras"))) return quorvel::ListCameras(std::cout);
  return std::nullopt;
}

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// The texts of the program are Chinese; numbers in files and on screen are read and written the
// same way in every locale.
void SetProgramLocale() {
  if (!std::setlocale(LC_ALL, "zh_CN.UTF-8")) std::setlocale(LC_ALL, "C.UTF-8");
}

}  // namespace

int CVarkoApp::Run(int argc, char** argv) {
  // Answered before the application exists, so they work without a display (over SSH, in
  // scripts). A line the parser refuses here may hold Qt's own options: it is read again below,
  // once the application has taken them.
  {
    quorvel::ProgramOptions options(kProgram, kUsage);
    DefineOptions(options);
    QString why;
    if (options.Parse(Arguments(argc, argv), &why)) {
      if (const std::optional<int> answered = AnswerWithoutWindow(options)) return *answered;
    }
  }
  std::optional<QApplication> ownApplication;
  if (!QApplication::instance()) ownApplication.emplace(argc, argv);  // takes Qt's own options
  QApplication::setApplicationName(QStringLiteral("Quorvel"));
  int exitCode = 0;
  InitInstance(Arguments(argc, argv), exitCode);
  return exitCode;
}

bool CVarkoApp::InitInstance(QStringList args, int& exitCode) {
  quorvel::ProgramOptions options(kProgram, kUsage);
  DefineOptions(options);
  QString why;
  if (!options.Parse(args, &why)) {
    std::cerr << options.Refusal(why).toStdString();
    exitCode = quorvel::kExitBadCommandLine;
    return false;
  }
  if (const std::optional<int> answered = AnswerWithoutWindow(options)) {
    exitCode = *answered;
    return false;
  }
  quorvel::Language language = quorvel::Language::kChinese;
  if (!quorvel::ChooseLanguage(options.isSet(QStringLiteral("lang")),
                               options.value(QStringLiteral("lang")), language, &why)) {
    std::cerr << options.Refusal(why).toStdString();
    exitCode = quorvel::kExitBadCommandLine;
    return false;
  }
  const bool demo = options.isSet(QStringLiteral("demo"));
  const QString replay = options.value(QStringLiteral("replay"));
  const QString book = options.value(QStringLiteral("book"));
  if (options.isSet(QStringLiteral("exact-locator"))) {
    // Before any work set is made: every pass of the run, and every still picture, takes it.
    quorvel::LocatorOptions exact = quorvel::DefaultLocatorOptions();
    exact.exact = true;
    quorvel::SetDefaultLocatorOptions(exact);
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
