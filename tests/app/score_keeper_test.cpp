// The score keeper on a real results book that already holds other exams and keys (so an exam's
// id and its key's id differ): what it records from the tracker's events, what waits for a look,
// and what is still waiting when the program is started again.
#include <SQLiteCpp/Database.h>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "app/score_keeper.h"
#include "results/exams.h"
#include "results/pending.h"
#include "results/schema.h"
#include "results/sheets.h"
#include "ui/i18n/language.h"
#include "ui/results/pending_tab.h"
#include "ui/results/results_window.h"
#include "ui/widgets/message_box.h"

namespace {

namespace results = quorvel::results;
using quorvel::TrackerEvent;
using quorvel::TrackerEventKind;

constexpr int kQuestions = 4;
constexpr int32_t kA = 1, kB = 2, kC = 4, kD = 8;
// The key: A, B, C, D, one point each.
constexpr int32_t kKey[kQuestions] = {kA, kB, kC, kD};

quorvel::QuestionList Questions() {
  quorvel::QuestionList list(kQuestions);
  for (int q = 0; q < kQuestions; ++q) {
    list[q].optionCount = 4;
    list[q].boxWidth = 20;
    list[q].boxHeight = 10;
    for (int o = 0; o < 4; ++o) list[q].bubbles.push_back({30 + 40 * o, 40 + 30 * q});
    list[q].keyMask = kKey[q];
    list[q].fullScore = 1.0f;
  }
  return list;
}

TrackerEvent Event(TrackerEventKind kind, const std::string& number,
                   const std::vector<int32_t>& marks, const std::vector<int>& unclear = {},
                   int shade = 255) {
  TrackerEvent e;
  e.kind = kind;
  e.reading.number = number;
  e.reading.digitsUncertain.assign(number.size(), false);
  for (const int32_t m : marks) e.reading.questions.push_back({m, {}, false});
  for (const int q : unclear) e.reading.questions[q].uncertain = true;
  e.questions = unclear;
  if (kind != TrackerEventKind::kSheetGone) {
    e.sheetPicture = cv::Mat(200, 200, CV_8UC1, cv::Scalar(shade));
  }
  return e;
}

TrackerEvent Gone() {
  return Event(TrackerEventKind::kSheetGone, "", {});
}

}  // namespace

class ScoreKeeperTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QWidget flash_;
  QStringList messages_;
  std::unique_ptr<ScoreKeeper> keeper_;

  QString BookPath() const { return dir_.filePath("book.sqlite"); }
  QString TemplatePicture() const { return dir_.filePath("quiz.jpg"); }

  // A keeper recording a run of quiz.jpg from "Camera 1", as the program does after a start.
  void StartKeeper() {
    keeper_ = std::make_unique<ScoreKeeper>(&flash_);
    keeper_->SetBookPath(BookPath());
    QVERIFY2(keeper_->BeginRun(TemplatePicture(), Questions(), QStringLiteral("Camera 1")),
             qPrintable(keeper_->Status()));
  }

  std::unique_ptr<results::Book> Open() {
    std::string error;
    auto book = results::Book::Open(BookPath().toStdString(), results::BookMode::kWrite, &error);
    if (!book) qWarning("%s", error.c_str());
    return book;
  }

  // The records of the quiz exam, oldest first, and those that count.
  std::vector<results::SheetRecord> Records(bool counted = false) {
    std::vector<results::SheetRecord> sheets;
    auto book = Open();
    results::Exam exam;
    if (!book || results::FindExam(*book, "quiz", exam, nullptr) != results::Found::kYes) {
      return sheets;
    }
    results::ListSheets(*book, exam.id, results::Pictures::kWithout, sheets, nullptr);
    if (!counted) return sheets;
    std::vector<results::SheetRecord> kept;
    for (const size_t at : results::CountedSheets(sheets)) kept.push_back(sheets[at]);
    return kept;
  }

  std::vector<results::PendingSheet> Waiting() {
    std::vector<results::PendingSheet> sheets;
    auto book = Open();
    if (book) results::ListPending(*book, sheets, nullptr);
    return sheets;
  }

  void Feed(const std::vector<TrackerEvent>& events) {
    for (const TrackerEvent& e : events) keeper_->Take(e);
  }

 private slots:
  void init() {
    messages_.clear();
    SetMessageSink([this](QWidget*, const QString& text) { messages_ << text; });
    QFile::remove(BookPath());
    { std::ofstream(TemplatePicture().toStdString() + ".dat") << "quiz template"; }
    // Other exams, one with two keys, before the quiz: its exam id is 3, its key id 4.
    auto book = Open();
    QVERIFY(book);
    for (const char* name : {"earlier", "other"}) {
      results::Exam exam;
      results::ExamKey key;
      QVERIFY(results::OpenExam(*book, name, "x.jpg.dat", name, exam, nullptr));
      QVERIFY(results::RecordKey(*book, exam.id, {{kA, 1, 0, 0, 4, -1, ""}}, key, nullptr));
      if (std::string(name) == "earlier") {
        QVERIFY(results::RecordKey(*book, exam.id, {{kB, 1, 0, 0, 4, -1, ""}}, key, nullptr));
      }
    }
  }

  void cleanup() {
    keeper_.reset();
    SetMessageSink(nullptr);
  }

  // The status says where the sheets go, and that the book was made just now when it was (a
  // mistyped --book names a new file); a book in a folder that does not exist is not made.
  void statusSaysWhenTheBookIsNew() {
    StartKeeper();  // the book of init()
    QCOMPARE(keeper_->Status(), QStringLiteral("记录成绩到 %1").arg(BookPath()));
    keeper_.reset();
    const QString fresh = dir_.filePath("fresh.sqlite");
    keeper_ = std::make_unique<ScoreKeeper>(&flash_);
    keeper_->SetBookPath(fresh);
    QVERIFY(keeper_->BeginRun(TemplatePicture(), Questions(), QStringLiteral("Camera 1")));
    QCOMPARE(keeper_->Status(), QStringLiteral("记录成绩到 %1（新建的成绩册）").arg(fresh));
    keeper_.reset();
    const QString typo = dir_.filePath("no-such-folder/book.sqlite");
    keeper_ = std::make_unique<ScoreKeeper>(&flash_);
    keeper_->SetBookPath(typo);
    QVERIFY(!keeper_->BeginRun(TemplatePicture(), Questions(), QStringLiteral("Camera 1")));
    QVERIFY2(keeper_->Status().startsWith(QStringLiteral("成绩记录已关闭：")),
             qPrintable(keeper_->Status()));
    QVERIFY(!QFileInfo::exists(dir_.filePath("no-such-folder")));
  }

  // A book that cannot be opened (written by a newer version, not a results book, damaged) is
  // told in the window's language throughout; its path is the only text of another script.
  void unopenedBookIsToldInTheWindowsLanguage_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    const std::pair<const char*, std::array<QString, 3>> cases[] = {
        {"newer",
         {"newer",
          "%1：这个成绩册是更新版本的程序写的（成绩册版本 %2），这个版本只能读到版本 %3 "
          "的成绩册。请用写它的版本或者更新的版本打开它。成绩册原样保留着。",
          "%1: this results book was written by a newer version of the program (book version %2); "
          "this version reads books up to version %3. Open it with the version that wrote it, or "
          "a later one. The book was left exactly as it is."}},
        {"another program's database",
         {"foreign", "%1：这个文件不是成绩册（打开成绩册时发现）。文件原样保留着：请换一个成绩册。",
          "%1: this file is not a results book (found while opening it). It was left exactly as "
          "it is: use another book."}},
        {"no database",
         {"text", "%1：这个文件不是成绩册（打开成绩册时发现）。文件原样保留着：请换一个成绩册。",
          "%1: this file is not a results book (found while opening it). It was left exactly as "
          "it is: use another book."}},
        {"damaged",
         {"damaged",
          "%1：打开成绩册时发现成绩册已经损坏。文件原样保留着：请留一份副本，"
          "把成绩记到新的成绩册里。",
          "%1: the results book was found damaged while opening it. It was left exactly as it "
          "is: keep a copy, and grade into a new book."}},
    };
    for (const auto& [name, c] : cases) {
      QTest::newRow((std::string(name) + ", Chinese").c_str()) << 0 << c[0] << c[1] << c[2];
      QTest::newRow((std::string(name) + ", English").c_str()) << 1 << c[0] << c[1] << c[2];
    }
  }
  void unopenedBookIsToldInTheWindowsLanguage() {
    QFETCH(int, which);
    QFETCH(QString, file);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    struct Restorer {
      ~Restorer() { quorvel::UseLanguage(quorvel::Language::kChinese); }
    } restore;
    QVERIFY(quorvel::UseLanguage(which == 0 ? quorvel::Language::kChinese
                                            : quorvel::Language::kEnglish));
    const std::string path = BookPath().toStdString();
    if (file == "newer") {
      SQLite::Database db(path, SQLite::OPEN_READWRITE);
      db.exec("PRAGMA user_version = " + std::to_string(results::kBookVersion + 1));
    } else if (file == "foreign") {
      QFile::remove(BookPath());
      SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      db.exec("CREATE TABLE notes (text TEXT)");
    } else if (file == "text") {
      QFile::remove(BookPath());
      std::ofstream(path) << std::string(4096, 'x');
    } else {
      // The second page of the file overwritten (the book of init() has no log left).
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(4096);
      f << std::string(4096, '\xff');
    }
    keeper_ = std::make_unique<ScoreKeeper>(&flash_);
    keeper_->SetBookPath(BookPath());
    QVERIFY(!keeper_->BeginRun(TemplatePicture(), Questions(), QStringLiteral("Camera 1")));
    QString expected = which == 0 ? QStringLiteral("成绩记录已关闭：") + chinese.arg(BookPath())
                                  : QStringLiteral("Recording is off: ") + english.arg(BookPath());
    if (file == "newer") {
      expected = expected.arg(results::kBookVersion + 1).arg(results::kBookVersion);
    }
    QCOMPARE(keeper_->Status(), expected);
  }

  // A template file whose content changed since its exam was graded is refused, in the window's
  // language: the sheets would be scored against other questions.
  void changedTemplateIsToldInTheWindowsLanguage() {
    StartKeeper();  // the exam "quiz" of this template
    keeper_.reset();
    { std::ofstream(TemplatePicture().toStdString() + ".dat") << "another quiz template"; }
    struct Restorer {
      ~Restorer() { quorvel::UseLanguage(quorvel::Language::kChinese); }
    } restore;
    const QString told[] = {
        "成绩记录已关闭：%1：考试“quiz”是用另一份内容的模板 quiz.jpg.dat 评分的；"
        "请给这些卷子另起一个考试名，或者用那份模板评分",
        "Recording is off: %1: the exam 'quiz' was graded with the template quiz.jpg.dat of "
        "another content; give these sheets another exam name, or grade with that template"};
    for (const quorvel::Language language :
         {quorvel::Language::kChinese, quorvel::Language::kEnglish}) {
      QVERIFY(quorvel::UseLanguage(language));
      keeper_ = std::make_unique<ScoreKeeper>(&flash_);
      keeper_->SetBookPath(BookPath());
      QVERIFY(!keeper_->BeginRun(TemplatePicture(), Questions(), QStringLiteral("Camera 1")));
      QCOMPARE(keeper_->Status(),
               told[language == quorvel::Language::kChinese ? 0 : 1].arg(BookPath()));
    }
  }

  // An exam in two forms, form B the questions in the reverse order: a sheet read as form B is
  // recorded with B's key and its form; one whose form mark is two bubbles waits, saying so.
  void sheetsAreRecordedWithTheKeyOfTheirForm() {
    quorvel::ExamKeys forms;
    forms.forms.push_back({0, quorvel::AnswerKeyOf(Questions()), {}, {}, 0});
    forms.forms.push_back({1, {}, {3, 2, 1, 0}, {}, 0});
    keeper_ = std::make_unique<ScoreKeeper>(&flash_);
    keeper_->SetBookPath(BookPath());
    QVERIFY2(keeper_->BeginRun(TemplatePicture(), Questions(), QStringLiteral("Camera 1"), forms),
             qPrintable(keeper_->Status()));
    auto withForm = [](TrackerEvent e, quorvel::FormMark mark, int form, int32_t filled) {
      e.reading.hasForm = true;
      e.reading.form = {mark, form, mark != quorvel::FormMark::kForm, filled};
      return e;
    };
    // B's key is D, C, B, A: these marks earn 3 points with it (1 with A's).
    Feed({withForm(Event(TrackerEventKind::kSheetConfirmed, "1001", {kD, kC, kB, kB}),
                   quorvel::FormMark::kForm, 1, 0b10)});
    const std::vector<results::SheetRecord> records = Records();
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].form, 1);
    QCOMPARE(records[0].score, 3.0f);
    results::ExamKey key;
    auto book = Open();
    QVERIFY(results::ReadKey(*book, records[0].keyId, key, nullptr));
    QCOMPARE(key.form, 1);
    QCOMPARE(results::BaseQuestionOf(key, 0), 3);
    book.reset();

    Feed({withForm(Event(TrackerEventKind::kNeedsLook, "1002", {kA, kB, kC, kD}),
                   quorvel::FormMark::kSeveral, -1, 0b11)});
    const std::vector<results::PendingSheet> waiting = Waiting();
    QCOMPARE(waiting.size(), size_t{1});
    QCOMPARE(waiting[0].reason, results::WaitReason::kFormUnread);
    QCOMPARE(waiting[0].form, results::kNoForm);
    QVERIFY2(keeper_->Status().contains(QStringLiteral("卷型读不出来")),
             qPrintable(keeper_->Status()));
    QCOMPARE(Records().size(), size_t{1});  // not recorded as graded
  }

  // A confirmed sheet is recorded under the run's exam and key with the number it was read with.
  void confirmedSheetIsRecordedWithItsNumberAndTheExamsKey() {
    StartKeeper();
    QSignalSpy recorded(keeper_.get(), &ScoreKeeper::sheetRecorded);
    Feed({Event(TrackerEventKind::kSheetConfirmed, "240115", {kA, kB, kC, kA})});
    QCOMPARE(recorded.count(), 1);  // the window's recording alert goes away on it
    const std::vector<results::SheetRecord> records = Records();
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].studentNumber, std::string("240115"));
    QCOMPARE(records[0].score, 3.0f);
    auto book = Open();
    results::ExamKey key;
    QVERIFY(results::ReadKey(*book, records[0].keyId, key, nullptr));
    QCOMPARE(key.examId, records[0].examId);
    QCOMPARE(key.questions.size(), size_t{kQuestions});
    QCOMPARE(keeper_->Status(), QStringLiteral("已记录：3.0 分"));
  }

  // A sheet that needs a look waits in the book; a later confirmation of the sheet on the desk
  // records nothing; once the sheet is gone the next one is recorded again.
  void sheetOnTheDeskWaitsUntilItIsGone() {
    StartKeeper();
    Feed({Event(TrackerEventKind::kNeedsLook, "240116", {kA, kB, kAB(), kD}, {2}),
          Event(TrackerEventKind::kSheetConfirmed, "240116", {kA, kB, kC, kD})});
    QVERIFY(Records().empty());
    QCOMPARE(keeper_->Status(), QStringLiteral("这张卷子在待确认列表里，请在成绩记录中确认"));
    const std::vector<results::PendingSheet> waiting = Waiting();
    QCOMPARE(waiting.size(), size_t{1});
    QCOMPARE(waiting[0].studentNumber, std::string("240116"));
    QCOMPARE(waiting[0].uncertain, std::vector<int>{2});
    QCOMPARE(waiting[0].readMasks, (std::vector<int32_t>{kA, kB, kAB(), kD}));
    QCOMPARE(waiting[0].source, std::string("Camera 1"));
    QCOMPARE(waiting[0].boxes.size(), size_t{kQuestions});
    QCOMPARE(waiting[0].boxes[2].y, 40 + 30 * 2);
    QVERIFY(!waiting[0].png.empty());
    auto book = Open();
    results::ExamKey key;
    QVERIFY(results::ReadKey(*book, waiting[0].keyId, key, nullptr));
    QCOMPARE(key.examId, waiting[0].examId);

    Feed({Gone(), Event(TrackerEventKind::kSheetConfirmed, "240117", {kA, kB, kC, kD})});
    QCOMPARE(Records().size(), size_t{1});
    QCOMPARE(Records()[0].studentNumber, std::string("240117"));
  }

  // Closing the program (or a crash) loses no waiting sheet: the next start shows it, and
  // recording it makes its record and takes it off the list, in the book too.
  void waitingSheetsOutliveTheProgram() {
    StartKeeper();
    Feed({Event(TrackerEventKind::kNeedsLook, "240118", {kA, kB, kAB(), kD}, {2}), Gone(),
          Event(TrackerEventKind::kNeedsLook, "", {kA, kA, kA, kA}, {0}), Gone()});
    QCOMPARE(keeper_->Waiting().size(), size_t{2});
    keeper_.reset();  // the program ends

    StartKeeper();
    quorvel::ui::ResultsWindow* window = keeper_->ShowResultsWindow();
    QVERIFY(window);
    quorvel::ui::PendingTab* tab = window->pending();
    QCOMPARE(tab->count(), 2);
    QCOMPARE(window->tabs()->tabText(window->tabs()->indexOf(tab)), QStringLiteral("待确认 (2)"));
    QCOMPARE(tab->list()->item(0)->text(), QStringLiteral("240118：第 3 题不清楚"));
    tab->list()->setCurrentRow(0);
    tab->questions()->item(0, quorvel::ui::kChosenColumn)->setText(QStringLiteral("C"));
    QTest::mouseClick(tab->recordButton(), Qt::LeftButton);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    const std::vector<results::SheetRecord> records = Records();
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].studentNumber, std::string("240118"));
    QCOMPARE(records[0].score, 4.0f);
    QCOMPARE(records[0].review, results::Review::kCorrected);
    QCOMPARE(Waiting().size(), size_t{1});
    QCOMPARE(Waiting()[0].studentNumber, std::string());
  }

  // A doubtful sheet shown again and again waits once, with its newest picture.
  void doubtfulSheetShownFourTimesWaitsOnce() {
    StartKeeper();
    for (int shown = 0; shown < 4; ++shown) {
      Feed(
          {Event(TrackerEventKind::kNeedsLook, "240119", {kA, kB, kAB(), kD}, {2}, 60 + 40 * shown),
           Gone()});
    }
    const std::vector<results::PendingSheet> waiting = Waiting();
    QCOMPARE(waiting.size(), size_t{1});
    QCOMPARE(keeper_->Waiting().size(), size_t{1});
    const cv::Mat shown = cv::imdecode(waiting[0].png, cv::IMREAD_GRAYSCALE);
    QVERIFY(!shown.empty());
    QVERIFY(std::abs(int(shown.at<uchar>(shown.rows / 2, shown.cols / 2)) - 180) < 10);
  }

  // The teacher's correction of a waiting sheet stands when the sheet is shown again, read
  // sure or not.
  void teachersCorrectionIsNeverReplacedByAReading() {
    StartKeeper();
    const std::vector<int32_t> read = {kA, kB, kAB(), kA};
    Feed({Event(TrackerEventKind::kNeedsLook, "240121", read, {2}), Gone()});
    quorvel::ui::PendingTab* tab = keeper_->ShowResultsWindow()->pending();
    tab->questions()->item(0, quorvel::ui::kChosenColumn)->setText(QStringLiteral("C"));
    QTest::mouseClick(tab->recordButton(), Qt::LeftButton);
    QCOMPARE(Records().size(), size_t{1});
    QCOMPARE(Records()[0].score, 3.0f);

    Feed({Event(TrackerEventKind::kSheetConfirmed, "240121", read), Gone(),
          Event(TrackerEventKind::kNeedsLook, "240121", read, {2}), Gone()});
    const std::vector<results::SheetRecord> counted = Records(true);
    QCOMPARE(counted.size(), size_t{1});
    QCOMPARE(counted[0].score, 3.0f);
    QCOMPARE(counted[0].review, results::Review::kCorrected);
    QCOMPARE(Records().size(), size_t{1});
    QVERIFY(Waiting().empty());
    QCOMPARE(keeper_->Status(), QStringLiteral("这张卷子已经记录过"));
  }

  // Another sheet under a recorded number, or a numberless sheet with a recorded one's answers,
  // waits for the teacher instead of replacing or doubling the record.
  void sheetThatWouldReplaceOrDoubleARecordWaits() {
    StartKeeper();
    Feed({Event(TrackerEventKind::kSheetConfirmed, "240115", {kA, kB, kC, kD}), Gone(),
          Event(TrackerEventKind::kSheetConfirmed, "240115", {kA, kA, kA, kA})});
    QCOMPARE(keeper_->Status(), QStringLiteral("这张卷子待确认：学号 240115 已经记下了别的答案"));
    Feed({Gone(), Event(TrackerEventKind::kSheetConfirmed, "", {kB, kB, kB, kB}), Gone(),
          Event(TrackerEventKind::kSheetConfirmed, "1?3", {kB, kB, kB, kB}), Gone()});
    QCOMPARE(Records().size(), size_t{2});
    QCOMPARE(Records()[0].score, 4.0f);
    QVERIFY(keeper_->Status().startsWith(QStringLiteral("这张卷子待确认：答案和 ")));
    QVERIFY(
        keeper_->Status().endsWith(QStringLiteral(" 记下的卷子相同：是同一张卷子又读了一次吗？")));
    const std::vector<results::PendingSheet> waiting = Waiting();
    QCOMPARE(waiting.size(), size_t{2});
    QCOMPARE(waiting[0].reason, results::WaitReason::kNumberTaken);
    QCOMPARE(waiting[0].otherSheetId, Records()[0].id);
    QCOMPARE(waiting[1].reason, results::WaitReason::kSameAnswers);
    QCOMPARE(waiting[1].otherSheetId, Records()[1].id);
  }

 private:
  static constexpr int32_t kAB() { return kA | kB; }
};

QTEST_MAIN(ScoreKeeperTest)
#include "score_keeper_test.moc"
