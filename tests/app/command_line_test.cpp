// The program started as a user starts it, through its command line: the demo mode and the replay
// of a folder choose the camera, and the main window grades what that camera shows.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <functional>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "app/varko_app.h"
#include "app/varko_dlg.h"
#include "engine/frame_pipeline.h"
#include "engine/testing/synthetic_sheet.h"
#include "tests/app/template_files.h"
#include "ui/i18n/language.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

namespace syn = quorvel::synthetic;

// The desktop's language for these tests: Chinese unless a run names another one (the English
// desktop run of ctest).
constexpr char kDesktopVariable[] = "QUORVEL_TEST_DESKTOP_LANGUAGE";
constexpr char kChineseDesktop[] = "zh_CN";

// What the teacher reads on the main window, in one language.
struct WindowTexts {
  QString title, update, templateButton, answers, read;
  QString replayedFrames;  // the camera list's caption of the replayed folder "frames"
};
const WindowTexts kChineseTexts{"Quorvel(摄像头版)", "软件更新",   "2.模板设置",
                                "3.答案设置",        "4.开始读卡", "回放：frames"};
const WindowTexts kEnglishTexts{"Quorvel (Camera)", "Update",        "2.Sheet", "3.Key",
                                "4.Start",          "Replay: frames"};

bool DesktopIsChinese() {
  return qEnvironmentVariable("LANGUAGE").startsWith(QLatin1String("zh"));
}

class CommandLineTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QStringList messages_;
  std::ostringstream out_;  // what the program printed, while RunProgram runs
  std::ostringstream err_;

  // The program refuses the data row's args with its reason on standard error: exit code 2,
  // the usage after the reason, no window.
  void CheckRefused() {
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    bool windowSeen = false;
    QCOMPARE(RunProgram(
                 args, [](CVarkoDlg&) {}, &windowSeen),
             2);
    QVERIFY(!windowSeen);
    const QString err = QString::fromStdString(err_.str());
    QVERIFY2(err.startsWith("quorvel: " + reason), qPrintable(err));
    QVERIFY2(err.contains("usage: quorvel"), qPrintable(err));
  }

  // Runs the program with `args` after its name. Once the main window's modal run has begun,
  // `drive` acts on the window, which is closed afterwards whatever drive found. `windowSeen`
  // tells whether there was a window.
  int RunProgram(const QStringList& args, const std::function<void(CVarkoDlg&)>& drive,
                 bool* windowSeen) {
    *windowSeen = false;
    // Owned here, so that it never fires into a later test when the program ends without a
    // window.
    QTimer inWindow;
    inWindow.setSingleShot(true);
    connect(&inWindow, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<CVarkoDlg*>(w);
        if (!dlg || !dlg->isVisible()) continue;
        *windowSeen = true;
        drive(*dlg);
        dlg->close();
      }
    });
    inWindow.start(0);
    std::vector<QByteArray> bytes{"quorvel"};
    for (const QString& a : args) bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    out_.str({});
    err_.str({});
    std::streambuf* const cout = std::cout.rdbuf(out_.rdbuf());
    std::streambuf* const cerr = std::cerr.rdbuf(err_.rdbuf());
    const int code = CVarkoApp().Run(static_cast<int>(bytes.size()), argv.data());
    std::cout.rdbuf(cout);
    std::cerr.rdbuf(cerr);
    return code;
  }

  static WindowTexts Texts(CVarkoDlg& dlg) {
    auto caption = [&](int id) { return dlg.findChild<QAbstractButton*>(ControlName(id))->text(); };
    return {dlg.windowTitle(), caption(IDC_UPDATE), caption(IDC_TEMPLATE), caption(IDC_ANSWERS),
            caption(IDC_READ)};
  }
  // Runs the program with args and compares the texts of its main window with `expected`.
  void ExpectWindowTexts(const QStringList& args, const WindowTexts& expected) {
    bool windowSeen = false;
    WindowTexts seen;
    QCOMPARE(RunProgram(
                 args, [&](CVarkoDlg& dlg) { seen = Texts(dlg); }, &windowSeen),
             0);
    QVERIFY(windowSeen);
    QCOMPARE(seen.title, expected.title);
    QCOMPARE(seen.update, expected.update);
    QCOMPARE(seen.templateButton, expected.templateButton);
    QCOMPARE(seen.answers, expected.answers);
    QCOMPARE(seen.read, expected.read);
  }

  static QString Score(CVarkoDlg& dlg) {
    return dlg.findChild<CDigiStatic*>(ControlName(IDC_SCORE))->DisplayText();
  }
  static void Click(CVarkoDlg& dlg, int id) {
    QTest::mouseClick(dlg.findChild<QAbstractButton*>(ControlName(id)), Qt::LeftButton);
  }
  static QComboBox* CameraList(CVarkoDlg& dlg) {
    return dlg.findChild<QComboBox*>(ControlName(IDC_CAMERAS));
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    SetMessageSink([this](QWidget*, const QString& text) { messages_ << text; });
  }
  void init() {
    messages_.clear();
    std::setlocale(LC_ALL, "C");
  }
  void cleanup() {
    CCameraDS::SetBackend(nullptr);
    quorvel::UseLanguage(quorvel::Language::kChinese);  // what a later test starts with
    quorvel::SetDefaultLocatorOptions({});
  }

  void exactLocatorReachesEveryWorkSet() {
    // Without the switch a work set straightens along bowed sides; with it, only by the corners.
    QVERIFY(!quorvel::FrameWorkSet().locator.exact);
    bool windowSeen = false;
    bool exactInRun = false;
    const int code = RunProgram(
        {"--exact-locator"},
        [&](CVarkoDlg&) { exactInRun = quorvel::FrameWorkSet().locator.exact; }, &windowSeen);
    QVERIFY(windowSeen);
    QCOMPARE(code, 0);
    QVERIFY(exactInRun);
  }

  void demoGradesTheDemoSheets() {
    bool windowSeen = false;
    const int code = RunProgram(
        {"--demo"},
        [](CVarkoDlg& dlg) {
          // The demo frames are the camera, the demo template and key are loaded.
          QCOMPARE(CameraList(dlg)->count(), 1);
          QCOMPARE(CameraList(dlg)->itemText(0),
                   (DesktopIsChinese() ? kChineseTexts : kEnglishTexts).replayedFrames);
          QVERIFY(dlg.HasTemplatePicture());
          Click(dlg, IDC_READ);
          // The first sheet laid on the desk, then the second.
          QTRY_COMPARE_WITH_TIMEOUT(Score(dlg), QString("92.0"), 10000);
          QTRY_COMPARE_WITH_TIMEOUT(Score(dlg), QString("77.0"), 10000);
        },
        &windowSeen);
    QVERIFY(windowSeen);
    QCOMPARE(code, 0);
    QVERIFY(messages_.isEmpty());
    // The program's start sets the Chinese locale for the whole process.
    QCOMPARE(QByteArray(std::setlocale(LC_CTYPE, nullptr)), QByteArray("zh_CN.UTF-8"));
  }

  void replayGradesTheFramesOfAFolder() {
    // A folder of camera frames showing a sheet with A marked on its first three questions.
    const quorvel::QuestionList questions = syn::MakeQuestions(6, 4, 2);
    const QString templatePath = WriteTemplate(dir_.path(), questions, "replayed.jpg");
    const QString frames = dir_.path() + "/frames";
    QVERIFY(QDir().mkpath(frames));
    const cv::Mat frame = syn::AsCameraFrame(
        syn::ViewSheet(syn::DrawSheet(questions, {1, 1, 1}), syn::DefaultQuad()));
    for (const char* name : {"000.png", "001.png", "002.png"}) {
      QVERIFY(cv::imwrite((frames + "/" + name).toStdString(), frame));
    }
    bool windowSeen = false;
    const int code = RunProgram(
        {"--replay", frames},
        [&](CVarkoDlg& dlg) {
          QCOMPARE(CameraList(dlg)->count(), 1);
          QCOMPARE(CameraList(dlg)->itemText(0),
                   (DesktopIsChinese() ? kChineseTexts : kEnglishTexts).replayedFrames);
          // The teacher loads the template and enters key A, one point each.
          dlg.SetTemplateFileChooser([&](QWidget*) { return templatePath; });
          Click(dlg, IDC_TEMPLATE);
          dlg.SetAnswersDialogRunner([](QWidget*, quorvel::QuestionList& list) {
            for (auto& q : list) q.keyMask = 1, q.fullScore = 1.0f;
            return true;
          });
          Click(dlg, IDC_ANSWERS);
          Click(dlg, IDC_READ);
          QTRY_COMPARE_WITH_TIMEOUT(Score(dlg), QString("3.0"), 10000);
        },
        &windowSeen);
    QVERIFY(windowSeen);
    QCOMPARE(code, 0);
    QVERIFY(messages_.isEmpty());
  }

  void langChoosesTheLanguageOfTheWindows_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("english");
    QTest::newRow("--lang en") << QStringList{"--lang", "en"} << true;
    QTest::newRow("--lang zh") << QStringList{"--lang", "zh"} << false;
    QTest::newRow("--lang=en") << QStringList{"--lang=en"} << true;
    QTest::newRow("with --demo") << QStringList{"--demo", "--lang", "en"} << true;
  }
  void langChoosesTheLanguageOfTheWindows() {
    QFETCH(QStringList, args);
    QFETCH(bool, english);
    ExpectWindowTexts(args, english ? kEnglishTexts : kChineseTexts);
  }

  // Run once on a Chinese desktop and once on an English one (ctest's two entries).
  void withoutLangTheDesktopDecides() {
    ExpectWindowTexts({}, DesktopIsChinese() ? kChineseTexts : kEnglishTexts);
  }

  void badLangIsRefusedWithItsReason_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown language")
        << QStringList{"--lang", "fr"} << "--lang is zh or en, not fr";
    QTest::newRow("empty value") << QStringList{"--lang="} << "--lang is zh or en, not \n";
    QTest::newRow("no value") << QStringList{"--demo", "--lang"} << "--lang needs zh or en";
  }
  void badLangIsRefusedWithItsReason() { CheckRefused(); }

  // Any other option that is wrong: its reason first, then the usage, and no window.
  void badLineIsRefusedWithItsReason_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    QTest::newRow("book without file") << QStringList{"--book"} << "--book needs a file\n";
    QTest::newRow("replay without path")
        << QStringList{"--demo", "--replay"} << "--replay needs a folder or a video file\n";
    QTest::newRow("value for a flag") << QStringList{"--demo=1"} << "Unexpected value after";
    QTest::newRow("stray word") << QStringList{"--demo", "x.png"} << "unknown argument x.png\n";
  }
  void badLineIsRefusedWithItsReason() { CheckRefused(); }

  void helpListsTheLanguageOption() {
    bool windowSeen = false;
    QCOMPARE(RunProgram(
                 {"--help"}, [](CVarkoDlg&) {}, &windowSeen),
             0);
    const QString out = QString::fromStdString(out_.str());
    QVERIFY2(out.contains("[--lang zh|en]"), qPrintable(out));
    QVERIFY2(out.contains("  --lang zh|en    "), qPrintable(out));
  }

  void startUpRefusals_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("replay of a missing folder") << QStringList{"--replay", "/no/such/folder"} << 1;
    QTest::newRow("unknown argument") << QStringList{"--bogus"} << 2;
    QTest::newRow("help") << QStringList{"--help"} << 0;
  }
  void startUpRefusals() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    bool windowSeen = false;
    QCOMPARE(RunProgram(
                 args, [](CVarkoDlg&) {}, &windowSeen),
             exitCode);
    QVERIFY(!windowSeen);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The desktop's preferred language, read once by Qt: set before the application exists.
  const QByteArray desktop = qgetenv(kDesktopVariable);
  qputenv("LANGUAGE", desktop.isEmpty() ? QByteArray(kChineseDesktop) : desktop);
  QApplication app(argc, argv);
  CommandLineTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "command_line_test.moc"
