// The main window in English and in Chinese: every text in the chosen language, none cut by its
// control, and the reading session's Chinese captions and messages shown translated.
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/varko_dlg.h"
#include "camera/scripted_backend.h"
#include "engine/testing/synthetic_sheet.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/template_files.h"
#include "tests/i18n/fit_check.h"
#include "ui/i18n/language.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

using Cameras = std::vector<quorvel::ScriptedBackend::Camera>;
Q_DECLARE_METATYPE(Cameras)

namespace {

using quorvel::Language;
using quorvel::ScriptedBackend;
using quorvel::testing::ChineseTexts;
using quorvel::testing::CutTexts;
namespace syn = quorvel::synthetic;

// What an English-speaking teacher reads.
const QString kStartEn = QStringLiteral("4.Start");
const QString kStopEn = QStringLiteral("4.Stop");

class MainWindowLanguageTest : public MainWindowFixture {
  Q_OBJECT

  quorvel::QuestionList questions_;
  QString templatePath_;

  void NewWindow(Language language) {
    dlg_.reset();
    QVERIFY(quorvel::UseLanguage(language));
    dlg_ = std::make_unique<CVarkoDlg>();
    dlg_->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg_.get()));
  }
  void LoadKeyedTemplate() {
    MainWindowFixture::LoadKeyedTemplate(templatePath_, 0.0f);
    QCOMPARE(messages_, QStringList());
  }
  // Starts reading a sheet.
  void StartReading() {
    LoadKeyedTemplate();
    camera_->SetFrames(
        {syn::AsCameraFrame(syn::ViewSheet(syn::DrawSheet(questions_, {1}), syn::DefaultQuad()))});
    Click(IDC_READ);
    QTRY_VERIFY_WITH_TIMEOUT(dlg_->Session().IsRunning(), 5000);
  }
  void WaitForRunEnd() {
    QTRY_VERIFY_WITH_TIMEOUT(dlg_->Session().ThreadEnded() && !camera_->IsOpen(), 5000);
  }
  // Starts reading, checks `check` while the run goes, and stops it again.
  void WhileReading(const std::function<void()>& check) {
    StartReading();
    check();
    Click(IDC_READ);
    WaitForRunEnd();
  }

 private slots:
  void initTestCase() {
    CatchMessages();
    questions_ = syn::MakeQuestions(6, 4, 2);
    templatePath_ = WriteTemplate(dir_.path(), questions_);
  }
  void init() { UseScriptedCameras({{"Cam A", 0, false}}); }
  void cleanup() {
    CloseWindow();
    quorvel::UseLanguage(Language::kChinese);
  }

  // Both captions of the read button are measured: the start caption at rest, the stop caption
  // while reading.
  void texts_fit_their_controls_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(Language::kEnglish);
    QTest::newRow("Chinese") << int(Language::kChinese);
  }
  void texts_fit_their_controls() {
    QFETCH(int, language);
    NewWindow(static_cast<Language>(language));
    // The recording controls are measured with the rest.
    const bool english = static_cast<Language>(language) == Language::kEnglish;
    auto* results = dlg_->findChild<QAbstractButton*>("resultsButton");
    auto* record = dlg_->findChild<QAbstractButton*>("recordBox");
    QVERIFY(results && record);
    QCOMPARE(results->text(), english ? QStringLiteral("5.Records") : QStringLiteral("5.成绩记录"));
    QCOMPARE(record->text(),
             english ? QStringLiteral("Record scores") : QStringLiteral("记录成绩"));
    QStringList cuts = CutTexts(*dlg_);
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    WhileReading([&] {
      QVERIFY(Caption() != QString::fromUtf8(kCaptionStart) && Caption() != kStartEn);
      cuts = CutTexts(*dlg_);
      QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1Char('\n'))));
    });
  }

  void english_window_holds_no_chinese() {
    NewWindow(Language::kEnglish);
    QCOMPARE(dlg_->windowTitle(), QStringLiteral("Quorvel (Camera)"));
    QCOMPARE(Caption(), kStartEn);
    QStringList chinese = ChineseTexts(*dlg_);
    QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    WhileReading([&] {
      QCOMPARE(Caption(), kStopEn);
      chinese = ChineseTexts(*dlg_);
      QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(QLatin1Char('\n'))));
    });
    QCOMPARE(Caption(), kStartEn);
  }

  // Without the translation the window keeps its Chinese texts: the language really switches.
  void chinese_window_keeps_the_source_texts() {
    NewWindow(Language::kChinese);
    QCOMPARE(dlg_->windowTitle(), QStringLiteral("Quorvel(摄像头版)"));
    QCOMPARE(Caption(), QString::fromUtf8(kCaptionStart));
    QCOMPARE(Button(IDC_TEMPLATE)->text(), QStringLiteral("2.模板设置"));
  }

  // The session reports its Chinese source texts; the window shows them in English. After a
  // refusal the caption is the English start caption again, and a second click starts again,
  // so the window knows its translated caption for what it is.
  void session_messages_are_shown_in_english_data() {
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<Cameras>("cameras");
    QTest::addColumn<QString>("message");
    const Cameras free{{"Cam A", 0, false}};
    QTest::newRow("no template")
        << false << free
        << "Please load a template (\"2.Sheet\") and enter the answer key (\"3.Key\") first.";
    QTest::newRow("no camera") << true << Cameras{} << "No camera was found.";
    QTest::newRow("busy") << true << Cameras{{"Cam A", 1, false}}
                          << "This camera is already in use by another program.";
    QTest::newRow("open fails") << true << Cameras{{"Cam A", 0, true}}
                                << "The camera could not be opened.";
  }
  void session_messages_are_shown_in_english() {
    QFETCH(bool, withTemplate);
    QFETCH(Cameras, cameras);
    QFETCH(QString, message);
    camera_->SetCameras(cameras);
    NewWindow(Language::kEnglish);
    if (withTemplate) LoadKeyedTemplate();
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(messages_, QStringList{message}, 5000);
    QTRY_COMPARE(Caption(), kStartEn);
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(messages_, (QStringList{message, message}), 5000);
    QTRY_COMPARE(Caption(), kStartEn);
  }

  void camera_fault_is_shown_in_english() {
    NewWindow(Language::kEnglish);
    StartReading();
    // The run counts the cameras after its first grab; a change made before that count is
    // simply the count, so the change goes in only once that grab is under way.
    QTRY_VERIFY_WITH_TIMEOUT(camera_->GrabCount() >= 1, 5000);
    camera_->SetCameraCountAfterGrab(camera_->GrabCount() + 1, 2);
    QTRY_COMPARE_WITH_TIMEOUT(
        messages_, QStringList{"A camera was plugged in or unplugged: reading has stopped."}, 5000);
    WaitForRunEnd();
    QTRY_COMPARE(Caption(), kStartEn);
  }

  void window_messages_are_shown_in_english() {
    NewWindow(Language::kEnglish);
    Click(IDC_ANSWERS);
    dlg_->LoadTemplateFrom(dir_.filePath(QStringLiteral("missing.jpg")));
    const QString noDat = dir_.filePath(QStringLiteral("no-dat.jpg"));
    QVERIFY(QFile::copy(templatePath_, noDat));
    dlg_->LoadTemplateFrom(noDat);
    dlg_->LoadTemplateFrom(templatePath_);
    quorvel::QuestionList keyed = dlg_->Questions();
    for (auto& q : keyed) q.keyMask = 1;
    dlg_->SetQuestions(keyed);
    dlg_->SetAnswersDialogRunner([](QWidget*, quorvel::QuestionList&) { return false; });
    Click(IDC_ANSWERS);
    QCOMPARE(messages_,
             (QStringList{
                 "Please load a template first (\"2.Sheet\").",
                 "The template picture could not be loaded.",
                 "The template file next to the picture (the .dat file) could not be read.",
                 "The answer key was not changed.\n"
                 "The previous key stays in force (6 of 6 questions have an answer).",
             }));
  }

  // The real file dialog of the template button: its title and the name of its filter.
  void file_dialog_is_in_the_chosen_language_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    const QString patterns = QStringLiteral("(*.jpg *.JPG *.Jpg *.jpeg *.JPEG)");
    QTest::newRow("English") << int(Language::kEnglish) << "Open"
                             << "Pictures" + patterns;
    QTest::newRow("Chinese") << int(Language::kChinese) << "打开"
                             << "图像文件" + patterns;
  }
  void file_dialog_is_in_the_chosen_language() {
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    NewWindow(static_cast<Language>(language));
    // The window's own chooser, the real dialog; it is read and cancelled once it is up.
    QString seenTitle;
    QStringList seenFilters;
    QTimer::singleShot(0, [&] {
      QWidget* modal = nullptr;
      const bool up =
          QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; });
      if (auto* dialog = up ? qobject_cast<QFileDialog*>(modal) : nullptr) {
        seenTitle = dialog->windowTitle();
        seenFilters = dialog->nameFilters();
      }
      if (modal) modal->close();
    });
    dlg_->LoadTemplate();
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenFilters, QStringList{filter});
  }
};

}  // namespace

QTEST_MAIN(MainWindowLanguageTest)

#include "main_window_language_test.moc"
