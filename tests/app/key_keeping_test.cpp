// What the main window keeps in force between loads and restarts: the exam's key from the
// results book, the template loaded before a broken one, no recording without any key, and a
// recording failure shown over the views for as long as it lasts.
#include <SQLiteCpp/SQLiteCpp.h>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/varko_dlg.h"
#include "engine/testing/synthetic_sheet.h"
#include "results/schema.h"
#include "template/template_file.h"
#include "tests/app/book_records.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/seeded_book.h"
#include "tests/app/template_files.h"

namespace syn = quorvel::synthetic;

namespace {

constexpr int kQuestions = 6;
constexpr int kSheetPasses = 6;
constexpr int kEmptyPasses = 7;
constexpr uint32_t kA = 1, kB = 2;

const QString kNeedKey = QString::fromUtf8(kMessageNoTemplate);

// Where the template the window loads after a restart comes from (an int column).
constexpr int kSameTemplate = 0;
constexpr int kOtherTemplateOfThatName = 1;
constexpr int kRecordingOff = 2;

// What makes recording fail when a run starts (an int column).
constexpr int kNewerBook = 0;
constexpr int kFolderIsAFile = 1;

}  // namespace

class KeyKeepingTest : public MainWindowFixture {
  Q_OBJECT

  quorvel::QuestionList questions_;

  QString BookPath() { return dir_.path() + "/book.sqlite"; }
  cv::Mat Frame(const std::vector<uint32_t>& filled) {
    return syn::AsCameraFrame(
        syn::ViewSheet(syn::DrawSheet(questions_, filled), syn::DefaultQuad()));
  }
  // One sheet lies still on the desk, then the desk is empty and the camera fails: the run ends.
  void ScriptOneSheet(const std::vector<uint32_t>& filled) {
    Script({{Frame(filled), kSheetPasses}, {EmptyDesk(), kEmptyPasses}});
  }
  // A window as the program starts it: recording into the test's book.
  void NewWindow() {
    dlg_ = std::make_unique<CVarkoDlg>();
    dlg_->SetBookPath(BookPath());
    dlg_->show();
  }
  QString Status() { return dlg_->findChild<QLabel*>("recordStatus")->text(); }
  QLabel* Alert() { return dlg_->RecordingAlert(); }

 private slots:
  void initTestCase() {
    CatchMessages();
    questions_ = syn::MakeQuestions(kQuestions, 4, 2);
  }
  void init() {
    UseScriptedCameras({{"Cam A", 0, false}});
    QFile::remove(BookPath());
    QVERIFY(SeedOtherExams(BookPath()));
    NewWindow();
  }
  void cleanup() { CloseWindow(); }

  // The key (with points beyond the grid's values) recorded with the exam comes back when its
  // template is loaded after a restart, and the sheet then scores as before, under the same key.
  void examKeyComesBackAfterARestart_data() {
    QTest::addColumn<int>("reload");
    QTest::newRow("same template") << kSameTemplate;
    QTest::newRow("another template of that name") << kOtherTemplateOfThatName;
    QTest::newRow("recording off") << kRecordingOff;
  }
  void examKeyComesBackAfterARestart() {
    QFETCH(int, reload);
    const QString picture = WriteTemplate(dir_.path(), questions_, "quiz.jpg");
    dlg_->LoadTemplateFrom(picture);
    quorvel::QuestionList keyed = dlg_->Questions();
    for (size_t i = 0; i < keyed.size(); ++i) {
      keyed[i].keyMask = i % 2 ? kB : kA;
      keyed[i].fullScore = 5.0f;
      keyed[i].partialScore = 2.0f;
    }
    dlg_->SetQuestions(keyed);
    const std::vector<uint32_t> answers{kA, kB, kA, kB, kB, kA};  // 4 of 6 right
    ScriptOneSheet(answers);
    RunToEnd();
    std::vector<quorvel::results::SheetRecord> records = RecordsIn(BookPath());
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].score, 20.0f);
    QVERIFY(RecordHasKey(BookPath(), records[0], keyed));

    // The program closed and started again.
    CloseWindow();
    UseScriptedCameras({{"Cam A", 0, false}});
    NewWindow();
    if (reload == kOtherTemplateOfThatName) {
      quorvel::QuestionList five(questions_.begin(), questions_.begin() + 5);
      QDir(dir_.path()).mkdir("other");
      WriteTemplate(dir_.path() + "/other", five, "quiz.jpg");
    }
    if (reload == kRecordingOff) dlg_->SetRecording(false);
    dlg_->LoadTemplateFrom(reload == kOtherTemplateOfThatName ? dir_.path() + "/other/quiz.jpg"
                                                              : picture);
    QVERIFY(messages_.isEmpty());
    if (reload != kSameTemplate) {
      // Nothing to offer: the key stays empty, as a new template's does.
      for (const auto& q : dlg_->Questions()) QCOMPARE(q.keyMask, 0);
      QVERIFY(!Status().contains("quiz"));
      return;
    }
    for (size_t i = 0; i < keyed.size(); ++i) {
      QCOMPARE(dlg_->Questions()[i].keyMask, keyed[i].keyMask);
      QCOMPARE(dlg_->Questions()[i].fullScore, 5.0f);
      QCOMPARE(dlg_->Questions()[i].partialScore, 2.0f);
    }
    QCOMPARE(Status(), QString("已载入考试“quiz”上次使用的答案，可在“3.答案设置”中修改"));
    // The next student's sheet (other answers: the same numberless answers again would wait for
    // a look as the same sheet shown twice) is graded with the key that came back.
    ScriptOneSheet({kA, kB, kA, kB, kA, kA});  // 5 of 6 right
    RunToEnd();
    records = RecordsIn(BookPath());
    QCOMPARE(records.size(), size_t{2});
    QCOMPARE(records[1].score, 25.0f);
    QCOMPARE(records[1].keyId, records[0].keyId);
    QVERIFY(RecordHasKey(BookPath(), records[1], keyed));
    QVERIFY(messages_.isEmpty());
  }

  // With recording on, a start without any key is refused before a camera or the book is
  // touched; without recording it reads as it always did.
  void startWithoutAnyKey_data() {
    QTest::addColumn<bool>("recording");
    QTest::newRow("recording") << true;
    QTest::newRow("not recording") << false;
  }
  void startWithoutAnyKey() {
    QFETCH(bool, recording);
    dlg_->SetRecording(recording);
    dlg_->LoadTemplateFrom(WriteTemplate(dir_.path(), questions_, "blank.jpg"));
    ScriptOneSheet({kA, kA, kA, kA, kA, kA});
    Click(IDC_READ);
    if (recording) {
      QCOMPARE(messages_, QStringList{kNeedKey});
      QCOMPARE(Caption(), QString::fromUtf8(kCaptionStart));
      QVERIFY(!dlg_->Session().HasThread());
      QCOMPARE(camera_->GrabCount(), 0);
      QVERIFY(RecordsIn(BookPath()).empty());
      // With one answer set it reads and records.
      quorvel::QuestionList keyed = dlg_->Questions();
      keyed[0].keyMask = kA;
      keyed[0].fullScore = 1.0f;
      dlg_->SetQuestions(keyed);
      messages_.clear();
    }
    RunToEnd();
    QVERIFY(messages_.isEmpty());
    QCOMPARE(RecordsIn(BookPath()).size(), size_t{recording ? 1 : 0});
  }

  // A template file cut short ("模板加载失败2!" after the questions of its first lines) is no
  // template: the one loaded before stays in force with its key, or there is none.
  void cutTemplateFileLeavesThePreviousInForce_data() {
    QTest::addColumn<bool>("previous");
    QTest::newRow("a template loaded before") << true;
    QTest::newRow("none loaded before") << false;
  }
  void cutTemplateFileLeavesThePreviousInForce() {
    QFETCH(bool, previous);
    quorvel::QuestionList three(questions_.begin(), questions_.begin() + 3);
    if (previous) {
      LoadKeyedTemplate(WriteTemplate(dir_.path(), three, "three.jpg"), 0.5f);
      QCOMPARE(dlg_->Questions().size(), size_t{3});
    }
    const quorvel::QuestionList before = dlg_->Questions();
    const QString cut = WriteTemplate(dir_.path(), questions_, "cut.jpg");
    std::filesystem::resize_file((cut + ".dat").toStdString(), 100);
    quorvel::QuestionList partial;
    QVERIFY(!quorvel::ReadTemplateFile(partial, (cut + ".dat").toStdString(),
                                       quorvel::kQuestionKeyword));
    QVERIFY(!partial.empty());  // the cut file does hold a whole question before its bad line

    dlg_->LoadTemplateFrom(cut);
    QCOMPARE(messages_, QStringList{"模板加载失败2!"});
    QCOMPARE(dlg_->Questions().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      QCOMPARE(dlg_->Questions()[i].keyMask, before[i].keyMask);
      QCOMPARE(dlg_->Questions()[i].bubbles.front().x, before[i].bubbles.front().x);
    }
    QCOMPARE(dlg_->HasTemplatePicture(), previous);
    messages_.clear();
    ScriptOneSheet({kA, kA, kA});
    RunToEnd();
    if (!previous) {
      // Nothing to read with: the start is refused, nothing is recorded.
      QCOMPARE(messages_, QStringList{kNeedKey});
      QVERIFY(RecordsIn(BookPath()).empty());
    } else {
      QVERIFY(messages_.isEmpty());
      const std::vector<quorvel::results::SheetRecord> records = RecordsIn(BookPath());
      QCOMPARE(records.size(), size_t{1});
      QCOMPARE(records[0].answers.size(), size_t{3});
    }
  }

  // A run that should record but cannot says so over the views, in full, for as long as it
  // reads; the score goes on. Unticking "记录成绩" takes the alert away.
  void recordingOffIsShownOverTheViews_data() {
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a book of a newer version") << kNewerBook << "这个成绩册是更新版本的程序写的";
    QTest::newRow("the book's folder is a file") << kFolderIsAFile << "请检查成绩册的名字";
  }
  void recordingOffIsShownOverTheViews() {
    QFETCH(int, failure);
    QFETCH(QString, reason);
    QString book = BookPath();
    if (failure == kNewerBook) {
      {
        std::string error;
        QVERIFY(quorvel::results::Book::Open(book.toStdString(), quorvel::results::BookMode::kWrite,
                                             &error));
      }
      SQLite::Database db(book.toStdString(), SQLite::OPEN_READWRITE);
      db.exec("PRAGMA user_version = " + std::to_string(quorvel::results::kBookVersion + 1));
    } else {
      std::ofstream((dir_.path() + "/plain-file").toStdString()) << "x";
      book = dir_.path() + "/plain-file/book.sqlite";
    }
    dlg_->SetBookPath(book);
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "quiz.jpg"), 0.5f);
    QVERIFY(!Alert()->isVisible());
    ScriptOneSheet({kA, kA, kA, kB, kB, kB});
    RunToEnd();
    QCOMPARE(Control<CDigiStatic>(IDC_SCORE)->DisplayText(), QString("3.0"));
    QVERIFY(Alert()->isVisible());
    const QString text = Alert()->text();
    QVERIFY2(text.startsWith("成绩记录已关闭：") && text.contains(reason) &&
                 text.endsWith("读卡继续，但成绩不会被记录。"),
             qPrintable(text));
    // Over the views, inside the window, tall enough for all its lines.
    const QRect views =
        Control<QWidget>(IDC_PREVIEW)->geometry().united(Control<QWidget>(IDC_RESULT)->geometry());
    QVERIFY(views.intersects(Alert()->geometry()));
    QVERIFY(dlg_->rect().contains(Alert()->geometry()));
    QVERIFY(Alert()->height() >= Alert()->heightForWidth(Alert()->width()));
    QVERIFY(messages_.isEmpty());

    dlg_->findChild<QCheckBox*>("recordBox")->click();
    QVERIFY(!Alert()->isVisible());
  }

  // A template picture that fails to load leaves the questions but no template: reading goes on
  // as before, unrecorded, and the bar says so.
  void badPictureLeavesReadingUnrecordedAndSaysSo() {
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "quiz.jpg"), 0.5f);
    const QString text = dir_.filePath("text.jpg");
    std::ofstream(text.toStdString()) << "this is text";
    dlg_->LoadTemplateFrom(text);
    QCOMPARE(messages_, QStringList{"模板加载失败1!"});
    messages_.clear();
    ScriptOneSheet({kA, kA, kA, kB, kB, kB});
    RunToEnd();
    QCOMPARE(Control<CDigiStatic>(IDC_SCORE)->DisplayText(), QString("3.0"));
    QVERIFY(RecordsIn(BookPath()).empty());
    QVERIFY(Alert()->isVisible());
    QCOMPARE(Alert()->text(),
             QString("成绩记录已关闭：没有载入模板图片\n读卡继续，但成绩不会被记录。"));
    QVERIFY(messages_.isEmpty());
  }

  // A sheet the book refuses for real (another program holds the book's write lock beyond the
  // wait) puts the reason over the views; the next sheet recorded takes it away.
  void lockedBookShowsOverTheViewsUntilASheetIsRecorded() {
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "quiz.jpg"), 0.5f);
    std::vector<cv::Mat> frames{EmptyDesk()};
    frames.insert(frames.end(), kSheetPasses, Frame({kA, kA, kA, kA, kA, kA}));
    // Long enough for the refused write's wait and the lock's release.
    frames.insert(frames.end(), 80, EmptyDesk());
    frames.insert(frames.end(), kSheetPasses, Frame({kB, kB, kB, kA, kA, kA}));
    frames.insert(frames.end(), kEmptyPasses, EmptyDesk());
    camera_->SetFrames(frames);
    camera_->FailGrabsFrom(static_cast<int>(frames.size()) + 1);
    Click(IDC_READ);  // the run's exam and key are in the book now
    SQLite::Database other(BookPath().toStdString(), SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    QTRY_VERIFY_WITH_TIMEOUT(Alert()->isVisible(), 20000);
    QVERIFY2(Alert()->text().startsWith("没有记下这张卷子：") &&
                 Alert()->text().contains("保存卷子时另一个程序占用成绩册"),
             qPrintable(Alert()->text()));
    other.exec("ROLLBACK");
    QTRY_VERIFY_WITH_TIMEOUT(dlg_->Session().HasThread() && dlg_->Session().ThreadEnded(), 30000);
    dlg_->StopReading();
    QCoreApplication::processEvents();
    const std::vector<quorvel::results::SheetRecord> records = RecordsIn(BookPath());
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].score, 3.0f);
    QVERIFY(!Alert()->isVisible());
  }

  // A sheet the book refused (a full disk) puts the reason over the views until a sheet is
  // recorded again.
  void sheetNotRecordedIsShownOverTheViews() {
    ScoreKeeper& keeper = dlg_->Keeper();
    const QString refused = ScoreKeeper::tr("没有记下这张卷子：%1").arg("database or disk is full");
    emit keeper.statusChanged(refused);
    emit keeper.sheetRefused(refused);
    QVERIFY(Alert()->isVisible());
    QVERIFY(Alert()->text().contains("database or disk is full"));
    emit keeper.statusChanged(ScoreKeeper::tr("这张卷子已经记录过"));
    QVERIFY(Alert()->isVisible());
    emit keeper.statusChanged(ScoreKeeper::tr("已记录：%1 分").arg("3.0"));
    emit keeper.sheetRecorded();
    QVERIFY(!Alert()->isVisible());
  }
};

QTEST_MAIN(KeyKeepingTest)

#include "key_keeping_test.moc"
