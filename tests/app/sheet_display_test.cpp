// What the main window says of the sheet on its digits while it reads with a scripted camera:
// the line under the views, the sheet's owner and maximum beside the digits, and a turned sheet.
// Sheets, templates and the book's roster are made by the test.
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <opencv2/imgproc.hpp>

#include "app/image_view.h"
#include "app/varko_dlg.h"
#include "engine/testing/synthetic_sheet.h"
#include "results/roster.h"
#include "template/orientation_mark.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/template_files.h"
#include "ui/i18n/language.h"

namespace syn = quorvel::synthetic;

namespace {

constexpr int kQuestions = 6;
constexpr int kDigits = 3;
constexpr uint32_t kA = 1, kB = 2;
constexpr int kSheetPasses = 6;  // enough passes at rest for a sheet to be recorded
constexpr int kEmptyPasses = 7;

}  // namespace

class SheetDisplayTest : public MainWindowFixture {
  Q_OBJECT

  quorvel::QuestionList questions_;
  quorvel::NumberColumns columns_;

  QString BookPath() { return dir_.path() + "/book.sqlite"; }
  QString Line() { return dlg_->SheetLine()->text(); }
  QString Digits() { return dlg_->findChild<CDigiStatic*>(ControlName(IDC_SCORE))->DisplayText(); }

  // A sheet of the numbered template, the orientation mark drawn when `mark`, turned round when
  // `turned`.
  cv::Mat Frame(const std::vector<uint32_t>& filled, const std::string& number, bool mark = false,
                bool turned = false) {
    cv::Mat sheet = DrawNumberedSheet(questions_, filled, columns_, number);
    if (mark) syn::DrawOrientationMark(sheet, syn::MakeOrientationMark());
    if (turned) cv::rotate(sheet, sheet, cv::ROTATE_180);
    return syn::AsCameraFrame(syn::ViewSheet(sheet, syn::DefaultQuad()));
  }
  void LoadNumberedTemplate(bool withMark) {
    std::vector<std::string> lines = NumberLines(columns_);
    if (withMark) lines.push_back(*quorvel::FormatOrientationLine(syn::MakeOrientationMark()));
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "numbered.jpg", lines), 0.5f);
  }
  // The window made anew in `language` (its texts are made in the constructor).
  void OpenWindowIn(quorvel::Language language) {
    dlg_.reset();
    QVERIFY(quorvel::UseLanguage(language));
    dlg_ = std::make_unique<CVarkoDlg>();
    dlg_->SetBookPath(BookPath());
    dlg_->show();
  }

 private slots:
  void initTestCase() {
    CatchMessages();
    questions_ = syn::MakeQuestions(kQuestions, 4, 2);
    columns_ = MakeNumberColumns(kDigits);
  }
  void init() {
    UseScriptedCameras({{"Cam A", 0, false}});
    QFile::remove(BookPath());
    OpenWindowIn(quorvel::Language::kChinese);
  }
  void cleanup() {
    CloseWindow();
    QVERIFY(quorvel::UseLanguage(quorvel::Language::kChinese));
  }

  // The digits go over to the next sheet as soon as it is graded; the line under the views then
  // says nothing of the sheet before, and speaks of the new one once it is recorded.
  void lineSpeaksOfTheSheetOnTheDigits_data() {
    QTest::addColumn<int>("secondPasses");
    QTest::addColumn<QString>("line");
    QTest::newRow("second sheet graded, not recorded yet") << 2 << QString();
    QTest::newRow("second sheet recorded") << kSheetPasses << QString("已记录：6.0 分");
  }
  void lineSpeaksOfTheSheetOnTheDigits() {
    QFETCH(int, secondPasses);
    QFETCH(QString, line);
    LoadNumberedTemplate(false);
    Script({{Frame({kA, kA, kA, kB, kB, kB}, "401"), kSheetPasses},
            {Frame({kA, kA, kA, kA, kA, kA}, "402"), secondPasses}});
    RunToEnd();
    QCOMPARE(Digits(), QString("6.0"));
    QCOMPARE(Line(), line);
    QVERIFY(messages_.isEmpty());
  }

  // The same sheet shown again after the desk was empty: the line still speaks of it.
  void lineKeepsWhatItSaidOfTheSameSheet() {
    LoadNumberedTemplate(false);
    const cv::Mat sheet = Frame({kA, kA, kA, kB, kB, kB}, "401");
    Script({{sheet, kSheetPasses}, {EmptyDesk(), kEmptyPasses}});
    RunToEnd();
    QCOMPARE(Digits(), QString("3.0"));
    QCOMPARE(Line(), QString("已记录：3.0 分"));
  }

  // A sheet held the other way round is said to be turned on the line, in the window's language,
  // while the digits keep the score of the last sheet graded; the right way round again, the
  // line speaks of it as of any sheet.
  void turnedSheetIsSaidToBeTurned_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("turnedBack");
    QTest::addColumn<QString>("line");
    const int zh = static_cast<int>(quorvel::Language::kChinese);
    const int en = static_cast<int>(quorvel::Language::kEnglish);
    QTest::newRow("Chinese") << zh << false << QString("这张卷子放反了：请转过来");
    QTest::newRow("English") << en << false << QString("This sheet is upside down: turn it round");
    QTest::newRow("turned back") << zh << true << QString("已记录：6.0 分");
  }
  void turnedSheetIsSaidToBeTurned() {
    QFETCH(int, language);
    QFETCH(bool, turnedBack);
    QFETCH(QString, line);
    OpenWindowIn(static_cast<quorvel::Language>(language));
    LoadNumberedTemplate(true);
    QVERIFY(dlg_->OrientationMark().has_value());
    std::vector<std::pair<cv::Mat, int>> shots{
        {Frame({kA, kA, kA, kB, kB, kB}, "401", true), kSheetPasses},
        {Frame({kA, kA, kA, kA, kA, kA}, "402", true, true), kSheetPasses}};
    if (turnedBack) shots.push_back({Frame({kA, kA, kA, kA, kA, kA}, "402", true), kSheetPasses});
    Script(shots);
    RunToEnd();
    QCOMPARE(Digits(), turnedBack ? QString("6.0") : QString("3.0"));
    QCOMPARE(Line(), line);
  }

  // Before reading starts the preview shows the camera's frames, grading and recording nothing;
  // reading stops it and opens the camera itself. With the box off the preview stays blank
  // until reading starts, as it always was.
  void previewBeforeReadingGradesNothing_data() {
    QTest::addColumn<bool>("previewBox");
    QTest::newRow("preview on") << true;
    QTest::newRow("preview switched off") << false;
  }
  void previewBeforeReadingGradesNothing() {
    QFETCH(bool, previewBox);
    LoadNumberedTemplate(false);
    auto* box = dlg_->findChild<QCheckBox*>("previewBox");
    QVERIFY(box && box->isChecked());
    if (!previewBox) QTest::mouseClick(box, Qt::LeftButton);
    CImageView* view = Control<CImageView>(IDC_PREVIEW);
    const cv::Mat blank = view->BackingCopy();
    camera_->SetFrames({Frame({kA, kA, kA, kB, kB, kB}, "402")});
    dlg_->EnablePreview();
    if (previewBox) {
      QTRY_VERIFY_WITH_TIMEOUT(cv::norm(view->BackingCopy(), blank, cv::NORM_INF) > 0, 5000);
      QVERIFY(camera_->WaitForGrabCount(3, std::chrono::milliseconds(5000)));
      QVERIFY(camera_->IsOpen());
    } else {
      QTest::qWait(300);
      QCOMPARE(cv::norm(view->BackingCopy(), blank, cv::NORM_INF), 0.0);
      QCOMPARE(camera_->OpenCount(), 0);
    }
    QCOMPARE(Digits(), QString("0.0"));
    QCOMPARE(dlg_->SheetOwner()->text(), QString());
    QVERIFY(!QFile::exists(BookPath()));

    Click(IDC_READ);
    QVERIFY(!dlg_->IsPreviewing());
    QTRY_COMPARE_WITH_TIMEOUT(Digits(), QString("3.0"), 5000);
    QCOMPARE(camera_->OpenCount(), previewBox ? 2 : 1);
    Click(IDC_READ);
    QTRY_VERIFY_WITH_TIMEOUT(dlg_->Session().ThreadEnded(), 5000);
    // After the run the preview comes back with the box on.
    QTRY_COMPARE_WITH_TIMEOUT(dlg_->IsPreviewing() && camera_->IsOpen(), previewBox, 5000);
    QVERIFY(messages_.isEmpty());
  }

  // Beside the digits: the number read, the roster's name when the book has one for it, and the
  // score out of the key's maximum.
  void ownerAndMaximumBesideTheDigits_data() {
    QTest::addColumn<bool>("roster");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<QString>("owner");
    QTest::newRow("with a roster") << true << true << QString("学号 402  张三  3.0 / 6");
    QTest::newRow("number not in the roster") << false << true << QString("学号 402  3.0 / 6");
    QTest::newRow("not recording") << true << false << QString("学号 402  3.0 / 6");
  }
  void ownerAndMaximumBesideTheDigits() {
    QFETCH(bool, roster);
    QFETCH(bool, recording);
    QFETCH(QString, owner);
    {
      std::string error;
      auto book = quorvel::results::Book::Open(BookPath().toStdString(),
                                               quorvel::results::BookMode::kWrite, &error);
      QVERIFY2(book, error.c_str());
      std::vector<quorvel::results::RosterEntry> entries{{"401", "李四", "3班", 0}};
      if (roster) entries.push_back({"402", "张三", "3班", 0});
      quorvel::results::RosterImport imported;
      QVERIFY2(quorvel::results::ImportRoster(*book, entries, imported, &error), error.c_str());
    }
    dlg_->SetRecording(recording);
    LoadNumberedTemplate(false);
    QCOMPARE(dlg_->SheetOwner()->text(), QString());
    Script({{Frame({kA, kA, kA, kB, kB, kB}, "402"), kSheetPasses}});
    RunToEnd();
    QCOMPARE(Digits(), QString("3.0"));  // the digits themselves keep "%.1f"
    QCOMPARE(dlg_->SheetOwner()->text(), owner);
  }
};

QTEST_MAIN(SheetDisplayTest)
#include "sheet_display_test.moc"
