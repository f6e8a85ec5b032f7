// The main window grading with a scripted camera while it reads student numbers and records
// sheets into a results book; sheets and templates are drawn by the test.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <mutex>
#include <opencv2/imgproc.hpp>

#include "app/varko_dlg.h"
#include "camera/scripted_backend.h"
#include "engine/testing/synthetic_sheet.h"
#include "results/csv_export.h"
#include "results/exams.h"
#include "results/pending.h"
#include "results/score_table.h"
#include "results/sheets.h"
#include "template/orientation_mark.h"
#include "tests/app/book_records.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/seeded_book.h"
#include "tests/app/template_files.h"
#include "ui/results/pending_tab.h"
#include "ui/results/records_tab.h"
#include "ui/results/results_window.h"
#include "ui/results/sheet_view.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

using quorvel::ScriptedBackend;
namespace syn = quorvel::synthetic;

namespace {

constexpr int kQuestions = 6;
constexpr int kSheetPasses = 6;  // passes a sheet lies still on the desk
constexpr int kEmptyPasses = 7;  // passes of empty desk between sheets
constexpr uint32_t kA = 1, kB = 2, kC = 4;

constexpr int kDigits = 3;

// Keeps the number of the latest located pass (on the reading thread).
class NumberWatcher : public ReadingObserver {
 public:
  void OnPass(const quorvel::FrameOutcome&, const quorvel::QuestionList*,
              const quorvel::NumberReading* number) override {
    if (!number) return;
    std::lock_guard lock(m_lock);
    m_number = number->number;
    m_status = number->status;
  }
  std::string Number() const {
    std::lock_guard lock(m_lock);
    return m_number;
  }
  quorvel::NumberStatus Status() const {
    std::lock_guard lock(m_lock);
    return m_status;
  }

 private:
  mutable std::mutex m_lock;
  std::string m_number = "none yet";
  quorvel::NumberStatus m_status = quorvel::NumberStatus::kBlank;
};

// Keeps the form of the latest located pass that had one (on the reading thread).
class FormWatcher : public ReadingObserver {
 public:
  void OnSheetForm(const quorvel::FormReading* form) override {
    if (!form) return;
    std::lock_guard lock(m_lock);
    m_form = *form;
    ++m_forms;
  }
  quorvel::FormReading Form() const {
    std::lock_guard lock(m_lock);
    return m_form;
  }
  int Forms() const {
    std::lock_guard lock(m_lock);
    return m_forms;
  }

 private:
  mutable std::mutex m_lock;
  quorvel::FormReading m_form;
  int m_forms = 0;
};

// Keeps the latest score text a run shows on the digits, and how many it showed.
class ScoreWatcher : public ReadingObserver {
 public:
  void OnScoreText(const std::string& text) override {
    std::lock_guard lock(m_lock);
    m_last = text;
    ++m_count;
  }
  std::string Last() const {
    std::lock_guard lock(m_lock);
    return m_last;
  }
  int Count() const {
    std::lock_guard lock(m_lock);
    return m_count;
  }

 private:
  mutable std::mutex m_lock;
  std::string m_last;
  int m_count = 0;
};

// Counts, over a run, the preview pictures that show each of the statuses below, and the scores
// and result pictures handed out (on the reading thread).
class PreviewWatcher : public ReadingObserver {
 public:
  static constexpr const char* kStatuses[] = {quorvel::kStatusOk, quorvel::kStatusUpsideDown,
                                              quorvel::kStatusNoMarkSeen};
  void OnScoreText(const std::string&) override {
    std::lock_guard lock(m_lock);
    ++m_scores;
  }
  void OnPreviewPicture(cv::Mat picture) override {
    std::lock_guard lock(m_lock);
    for (const char* status : kStatuses) {
      if (syn::ShowsStatus(picture, status)) ++m_shown[status];
    }
  }
  void OnResultPicture(cv::Mat) override {
    std::lock_guard lock(m_lock);
    ++m_results;
  }
  int Shown(const std::string& status) const {
    std::lock_guard lock(m_lock);
    const auto found = m_shown.find(status);
    return found == m_shown.end() ? 0 : found->second;
  }
  int Scores() const {
    std::lock_guard lock(m_lock);
    return m_scores;
  }
  int Results() const {
    std::lock_guard lock(m_lock);
    return m_results;
  }

 private:
  mutable std::mutex m_lock;
  std::map<std::string, int> m_shown;
  int m_scores = 0;
  int m_results = 0;
};

// What a sheet shows of the template's orientation mark (an int column of the test tables).
constexpr int kMarkInPlace = 0;
constexpr int kSheetTurned = 1;
constexpr int kNoMarkPrinted = 2;

}  // namespace

class RecordingTest : public MainWindowFixture {
  Q_OBJECT

  std::unique_ptr<NumberWatcher> watcher_;  // watches every window's session
  std::unique_ptr<PreviewWatcher> previews_;
  std::unique_ptr<FormWatcher> forms_;    // the form test's watcher
  std::unique_ptr<ScoreWatcher> scores_;  // as forms_
  quorvel::QuestionList questions_;
  quorvel::NumberColumns columns_;

  cv::Mat Frame(const std::vector<uint32_t>& filled, const std::string& number) {
    return syn::AsCameraFrame(syn::ViewSheet(
        DrawNumberedSheet(questions_, filled, columns_, number), syn::DefaultQuad()));
  }
  // A sheet of the template with the orientation mark, shown as `shown` says.
  cv::Mat MarkedFrame(const std::vector<uint32_t>& filled, int shown) {
    cv::Mat sheet = DrawNumberedSheet(questions_, filled, columns_, "");
    if (shown != kNoMarkPrinted) syn::DrawOrientationMark(sheet, syn::MakeOrientationMark());
    if (shown == kSheetTurned) cv::rotate(sheet, sheet, cv::ROTATE_180);
    return syn::AsCameraFrame(syn::ViewSheet(sheet, syn::DefaultQuad()));
  }
  // A sheet whose last question has a third of a mark in bubble C besides its mark A: too faint
  // to count, too dark to be sure of.
  cv::Mat UncertainSheetFrame() {
    cv::Mat sheet = DrawNumberedSheet(questions_, {kA, kA, kA, kA, kA, kA}, columns_, "");
    const quorvel::BubbleSpot& c = questions_[kQuestions - 1].bubbles[2];
    cv::rectangle(sheet, cv::Rect(c.x - 1, c.y - 1, 4, 10), cv::Scalar(0), cv::FILLED);
    return syn::AsCameraFrame(syn::ViewSheet(sheet, syn::DefaultQuad()));
  }
  QString BookPath() { return dir_.path() + "/book.sqlite"; }
  // Loads a keyed template (A for every question) with a form block of two forms, form B
  // printing every question's options A and B the other way round; returns the block.
  quorvel::FormBlock LoadTwoFormTemplate(const char* picture) {
    const quorvel::FormBlock block = MakeFormBlock(2);
    std::vector<std::string> lines = NumberLines(columns_);
    lines.push_back(*quorvel::FormatFormBlockLine(block));
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, picture, lines), 0.5f);
    quorvel::ExamKeys keys;
    keys.forms.push_back({0, quorvel::AnswerKeyOf(dlg_->Questions()), {}, {}, 0});
    quorvel::FormKey b{1, {}, {}, {}, 0};
    for (int q = 0; q < kQuestions; ++q) b.optionOrders.push_back({q, "BA"});
    keys.forms.push_back(b);
    dlg_->SetFormKeys(keys);
    return block;
  }
 private slots:
  void initTestCase() {
    CatchMessages();
    questions_ = syn::MakeQuestions(kQuestions, 4, 2);
    columns_ = MakeNumberColumns(kDigits);
  }
  void init() {
    UseScriptedCameras({{"Cam A", 0, false}});
    watcher_ = std::make_unique<NumberWatcher>();
    previews_ = std::make_unique<PreviewWatcher>();
    dlg_ = std::make_unique<CVarkoDlg>();
    QFile::remove(BookPath());
    // A book with other exams and keys, as a teacher's is; the test of recording switched off
    // checks that no book is made at all.
    if (qstrcmp(QTest::currentTestFunction(), "recordingSwitchedOffOpensNoBook") != 0) {
      QVERIFY(SeedOtherExams(BookPath()));
    }
    dlg_->SetBookPath(BookPath());
    dlg_->Session().AddObserver(watcher_.get());
    dlg_->Session().AddObserver(previews_.get());
    dlg_->show();
  }
  void cleanup() { CloseWindow(); }

  // Every located pass reads the number block of the sheet and hands it to the observers.
  void numberOfEveryLocatedPassReachesObservers() {
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "numbered.jpg", NumberLines(columns_)),
                      0.5f);
    QCOMPARE(dlg_->NumberColumns().size(), size_t{kDigits});
    camera_->SetFrames({Frame({1, 2}, "402")});
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(watcher_->Number(), std::string("402"), 5000);
    QCOMPARE(watcher_->Status(), quorvel::NumberStatus::kRead);
    dlg_->StopReading();
    QVERIFY(messages_.isEmpty());
  }

  // With a form line in the template, every located pass reads the sheet's form block; without
  // one, no form reaches the observers although the sheet shows one.
  void formOfEveryLocatedPassReachesObservers_data() {
    QTest::addColumn<bool>("withFormLine");
    QTest::addColumn<uint32_t>("filled");
    QTest::addColumn<int>("mark");
    QTest::addColumn<int>("form");
    const int kForm = static_cast<int>(quorvel::FormMark::kForm);
    QTest::newRow("form B") << true << uint32_t{0b010} << kForm << 1;
    QTest::newRow("form C") << true << uint32_t{0b100} << kForm << 2;
    QTest::newRow("none filled") << true << uint32_t{0}
                                 << static_cast<int>(quorvel::FormMark::kBlank) << -1;
    QTest::newRow("two filled") << true << uint32_t{0b011}
                                << static_cast<int>(quorvel::FormMark::kSeveral) << -1;
    QTest::newRow("no form line") << false << uint32_t{0b010} << 0 << 0;
  }
  void formOfEveryLocatedPassReachesObservers() {
    QFETCH(bool, withFormLine);
    QFETCH(uint32_t, filled);
    QFETCH(int, mark);
    QFETCH(int, form);
    const quorvel::FormBlock block = MakeFormBlock(3);
    std::vector<std::string> lines = NumberLines(columns_);
    if (withFormLine) lines.push_back(*quorvel::FormatFormBlockLine(block));
    // Kept until the next test's window, so the session never holds an observer that is gone.
    forms_ = std::make_unique<FormWatcher>();
    FormWatcher& forms = *forms_;
    dlg_->Session().AddObserver(&forms);
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "forms.jpg", lines), 0.5f);
    cv::Mat sheet = DrawNumberedSheet(questions_, {1, 2}, columns_, "402");
    DrawForms(sheet, block, filled);
    camera_->SetFrames({syn::AsCameraFrame(syn::ViewSheet(sheet, syn::DefaultQuad()))});
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(watcher_->Number(), std::string("402"), 5000);
    dlg_->StopReading();
    QVERIFY(messages_.isEmpty());
    if (!withFormLine) {
      QCOMPARE(forms.Forms(), 0);
      return;
    }
    QVERIFY(forms.Forms() > 0);
    QCOMPARE(static_cast<int>(forms.Form().mark), mark);
    QCOMPARE(forms.Form().form, form);
    QCOMPARE(forms.Form().filledMask, static_cast<int32_t>(filled));
  }

  // An exam in two forms (form B prints every question's options A and B the other way round):
  // the digits show the score of the form read, and none when the form mark is two bubbles.
  void scoreOnTheDigitsIsThatOfTheFormRead_data() {
    QTest::addColumn<uint32_t>("filled");
    QTest::addColumn<QString>("score");
    QTest::newRow("form A") << uint32_t{0b01} << QString("0.0");
    QTest::newRow("form B") << uint32_t{0b10} << QString("2.0");
    QTest::newRow("two forms") << uint32_t{0b11} << QString("");
  }
  void scoreOnTheDigitsIsThatOfTheFormRead() {
    QFETCH(uint32_t, filled);
    QFETCH(QString, score);
    const quorvel::FormBlock block = LoadTwoFormTemplate("two_forms.jpg");
    // Kept until the next test's window, so the session never holds an observer that is gone.
    scores_ = std::make_unique<ScoreWatcher>();
    ScoreWatcher& scores = *scores_;
    dlg_->Session().AddObserver(&scores);
    cv::Mat sheet = DrawNumberedSheet(questions_, {kB, kB}, columns_, "402");
    DrawForms(sheet, block, filled);
    camera_->SetFrames({syn::AsCameraFrame(syn::ViewSheet(sheet, syn::DefaultQuad()))});
    Click(IDC_READ);
    QTRY_VERIFY_WITH_TIMEOUT(scores.Count() > 2, 5000);
    dlg_->StopReading();
    QCOMPARE(QString::fromStdString(scores.Last()), score);
  }

  // A template whose number lines are missing or bad loads as any template does: no message,
  // the same questions, and passes read no number while grading goes on.
  void templatesWithoutGoodNumberLinesLoadAsBefore_data() {
    QTest::addColumn<QStringList>("extraLines");
    QTest::newRow("no number block") << QStringList{};
    QTest::newRow("a number line with too few fields") << QStringList{"\"xuehao\",\"10\",\"8\""};
    QTest::newRow("two columns at one position")
        << QStringList{QString::fromStdString(NumberLines(columns_)[0]),
                       QString::fromStdString(NumberLines(columns_)[0])};
  }
  void templatesWithoutGoodNumberLinesLoadAsBefore() {
    QFETCH(QStringList, extraLines);
    std::vector<std::string> lines;
    for (const QString& l : extraLines) lines.push_back(l.toStdString());
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "plain.jpg", lines), 0.5f);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(dlg_->Questions().size(), questions_.size());
    QVERIFY(dlg_->NumberColumns().empty());
    camera_->SetFrames({Frame({1, 1}, "402")});
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(watcher_->Number(), std::string(), 5000);
    QCOMPARE(watcher_->Status(), quorvel::NumberStatus::kBlank);
    dlg_->StopReading();
    QVERIFY(messages_.isEmpty());
  }

  // A class of two forms read live (form B's options A and B swapped on every question): each
  // sheet is recorded with its form's key, and the export has one row per student with the form
  // and the right score; the sheet whose form mark is doubled waits and is not recorded.
  void classOfTwoFormsIsRecordedAndExportedWithEachForm() {
    const quorvel::FormBlock block = LoadTwoFormTemplate("class.jpg");
    auto sheet = [&](const std::vector<uint32_t>& marks, const std::string& number,
                     uint32_t forms) {
      cv::Mat drawn = DrawNumberedSheet(questions_, marks, columns_, number);
      DrawForms(drawn, block, forms);
      return syn::AsCameraFrame(syn::ViewSheet(drawn, syn::DefaultQuad()));
    };
    Script({{sheet({kA, kA, kA}, "401", 0b01), kSheetPasses},  // form A: 3 right
            {EmptyDesk(), kEmptyPasses},
            {sheet({kB, kB, kA}, "402", 0b10), kSheetPasses},  // form B: 2 right
            {EmptyDesk(), kEmptyPasses},
            {sheet({kA, kA, kA}, "403", 0b11), kSheetPasses},  // form unread
            {EmptyDesk(), kEmptyPasses}});
    RunToEnd();
    std::string error;
    auto book = quorvel::results::Book::Open(BookPath().toStdString(),
                                             quorvel::results::BookMode::kRead, &error);
    QVERIFY2(book, error.c_str());
    quorvel::results::Exam exam;
    QCOMPARE(quorvel::results::FindExam(*book, "class", exam, &error),
             quorvel::results::Found::kYes);
    quorvel::results::ScoreTable table;
    QVERIFY2(quorvel::results::LoadScoreTable(*book, exam, table, &error), error.c_str());
    const std::string csv = quorvel::results::ScoresCsv(table);
    QCOMPARE(table.rows.size(), size_t{2});
    QVERIFY2(csv.find("\r\n401,,A,3.0,") != std::string::npos, csv.c_str());
    QVERIFY2(csv.find("\r\n402,,B,2.0,") != std::string::npos, csv.c_str());
    std::vector<quorvel::results::PendingSheet> waiting;
    QVERIFY(quorvel::results::ListPending(*book, waiting, &error));
    QCOMPARE(waiting.size(), size_t{1});
    QCOMPARE(waiting[0].studentNumber, std::string("403"));
    QCOMPARE(waiting[0].reason, quorvel::results::WaitReason::kFormUnread);
  }

  // A sure sheet is recorded once with its score; an unsure one waits in the results window,
  // opened after the run, until the teacher picks its letters there.
  void sureSheetRecordedUnsureOneWaitsForTheTeacher() {
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "quiz.jpg"), 0.5f);
    const cv::Mat sure = Frame({kA, kA, kA, kB, kB, kB}, "");
    Script({{sure, kSheetPasses},
            {EmptyDesk(), kEmptyPasses},
            {UncertainSheetFrame(), kSheetPasses},
            {EmptyDesk(), kEmptyPasses}});
    RunToEnd();
    std::vector<quorvel::results::SheetRecord> records = RecordsIn(BookPath());
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].score, 3.0f);
    QCOMPARE(records[0].answers.at(3).markedMask, int32_t{kB});
    QVERIFY(RecordHasKey(BookPath(), records[0], dlg_->Questions()));
    QCOMPARE(dlg_->Keeper().Waiting().size(), size_t{1});

    QTest::mouseClick(dlg_->findChild<QAbstractButton*>("resultsButton"), Qt::LeftButton);
    quorvel::ui::ResultsWindow* window = dlg_->Keeper().ResultsWindow();
    QVERIFY(window && window->isVisible());
    quorvel::ui::PendingTab* pending = window->pending();
    QCOMPARE(pending->count(), 1);
    QVERIFY(dlg_->Keeper().Waiting().empty());
    QTableWidget* table = pending->questions();
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, quorvel::ui::kQuestionColumn)->text(), QString::number(kQuestions));
    // The teacher reads the faint mark as the choice: C, no point for the last question.
    table->item(0, quorvel::ui::kChosenColumn)->setText("C");
    QTest::mouseClick(pending->recordButton(), Qt::LeftButton);
    QCOMPARE(pending->count(), 0);
    records = RecordsIn(BookPath());
    QCOMPARE(records.size(), size_t{2});
    const auto corrected = std::find_if(records.begin(), records.end(), [](const auto& r) {
      return r.review == quorvel::results::Review::kCorrected;
    });
    QVERIFY(corrected != records.end());
    QCOMPARE(corrected->score, 5.0f);
    QCOMPARE(corrected->answers.at(kQuestions - 1).markedMask, int32_t{kC});
    QVERIFY(messages_.isEmpty());
  }

  // A sheet that waited for a look and then reads sure on the desk stays for the teacher: the
  // book gets it only from the results window, so it cannot be recorded twice.
  void sheetWaitingForALookIsNotRecordedWhenItReadsSureLater() {
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "quiz.jpg"), 0.5f);
    Script({{UncertainSheetFrame(), kSheetPasses},
            {Frame({kA, kA, kA, kA, kA, kA}, ""), kSheetPasses},
            {EmptyDesk(), kEmptyPasses}});
    RunToEnd();
    QVERIFY(RecordsIn(BookPath()).empty());
    QCOMPARE(dlg_->Keeper().Waiting().size(), size_t{1});
  }

  // A numbered sheet taken away and shown again is in the book once.
  void numberedSheetShownTwiceIsRecordedOnce() {
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "numbered.jpg", NumberLines(columns_)),
                      0.5f);
    const cv::Mat sheet = Frame({kA, kB, kA, kB, kA, kB}, "402");
    Script({{sheet, kSheetPasses},
            {EmptyDesk(), kEmptyPasses},
            {sheet, kSheetPasses},
            {EmptyDesk(), kEmptyPasses}});
    RunToEnd();
    const std::vector<quorvel::results::SheetRecord> records = RecordsIn(BookPath());
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].studentNumber, std::string("402"));
    QCOMPARE(records[0].score, 3.0f);
  }

  // With a template that has the orientation mark, a sheet shown the right way is graded and
  // recorded; one held the other way round (every bubble would be read in the wrong place) or
  // without the mark gets no score: the preview says why, the score display keeps the last
  // score, no result picture is shown and nothing is recorded.
  void sheetNotShowingTheMarkInPlaceGetsNoScore_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("status");
    QTest::newRow("held the other way round") << kSheetTurned << QString(">upside down");
    QTest::newRow("without the mark") << kNoMarkPrinted << QString(">no orientation mark");
  }
  void sheetNotShowingTheMarkInPlaceGetsNoScore() {
    QFETCH(int, shown);
    QFETCH(QString, status);
    const quorvel::OrientationMark mark = syn::MakeOrientationMark();
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "marked.jpg",
                                    {*quorvel::FormatOrientationLine(mark)}),
                      0.5f);
    QVERIFY(dlg_->OrientationMark().has_value());
    QVERIFY(dlg_->IsRecording());
    Script({{MarkedFrame({kA, kA, kA, kB, kB, kB}, kMarkInPlace), kSheetPasses},
            {EmptyDesk(), kEmptyPasses},
            {MarkedFrame({kA, kA, kA, kA, kA, kA}, shown), kSheetPasses},
            {EmptyDesk(), kEmptyPasses}});
    RunToEnd();
    const std::vector<quorvel::results::SheetRecord> records = RecordsIn(BookPath());
    QCOMPARE(records.size(), size_t{1});
    QCOMPARE(records[0].score, 3.0f);
    QCOMPARE(dlg_->findChild<CDigiStatic*>(ControlName(IDC_SCORE))->DisplayText(), QString("3.0"));
    QVERIFY(dlg_->Keeper().Waiting().empty());
    // The passes over each sheet at rest (the first may be taken as moving) show its status, and
    // only the passes that show ">ok", all of them the right-way sheet's, hand out a score and a
    // result picture.
    QVERIFY(previews_->Shown(status.toStdString()) >= kSheetPasses - 1);
    const int ok = previews_->Shown(quorvel::kStatusOk);
    QVERIFY(ok >= kSheetPasses - 1 && ok <= kSheetPasses);
    QCOMPARE(previews_->Scores(), ok);
    QCOMPARE(previews_->Results(), ok);
    QVERIFY(messages_.isEmpty());
  }

  // Switched off, reading is as it always was: no book is made and nothing recorded.
  // The record's picture in the results window is the sheet as the camera saw it with the reading
  // in colour: the right question's mark boxed green, the wrong one's red, the paper gray.
  void recordsPictureInTheWindowShowsTheReadingInColour() {
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "colours.jpg"), 0.5f);
    Script({{Frame({kA, kB, kA, kA, kA, kA}, ""), kSheetPasses}, {EmptyDesk(), kEmptyPasses}});
    RunToEnd();
    QCOMPARE(RecordsIn(BookPath()).size(), size_t{1});
    QTest::mouseClick(dlg_->findChild<QAbstractButton*>("resultsButton"), Qt::LeftButton);
    quorvel::ui::ResultsWindow* window = dlg_->Keeper().ResultsWindow();
    QVERIFY(window && window->isVisible());
    window->records()->table()->selectRow(0);
    const QImage picture = window->records()->view()->picture();
    QVERIFY(!picture.isNull());
    // Pixels of each hue in the ring of 4 pixels around a bubble's window.
    struct Hues {
      int green = 0, red = 0;
    };
    auto around = [&](int question, int option) {
      const quorvel::QuestionItem& q = questions_[question];
      const QRect window(q.bubbles[option].x, q.bubbles[option].y, q.boxWidth, q.boxHeight);
      const QRect ring = window.adjusted(-4, -4, 4, 4);
      Hues hues;
      for (int y = ring.top(); y <= ring.bottom(); ++y) {
        for (int x = ring.left(); x <= ring.right(); ++x) {
          if (window.contains(x, y) || !picture.rect().contains(x, y)) continue;
          const QColor c = picture.pixelColor(x, y);
          hues.green += c.green() > c.red() + 60 && c.green() > c.blue() + 60;
          hues.red += c.red() > c.green() + 60 && c.red() > c.blue() + 60;
        }
      }
      return hues;
    };
    const Hues right = around(0, 0);  // A marked, the key
    const Hues wrong = around(1, 1);  // B marked, key A
    const Hues empty = around(2, 3);  // D, not marked on a right question
    QVERIFY2(right.green > 20 && right.red == 0,
             qPrintable(QString("green %1 red %2").arg(right.green).arg(right.red)));
    QVERIFY2(wrong.red > 20 && wrong.green == 0,
             qPrintable(QString("green %1 red %2").arg(wrong.green).arg(wrong.red)));
    QCOMPARE(empty.green + empty.red, 0);
    QVERIFY(messages_.isEmpty());
  }

  void recordingSwitchedOffOpensNoBook() {
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "quiz.jpg"), 0.5f);
    auto* box = dlg_->findChild<QCheckBox*>("recordBox");
    QVERIFY(box && box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!dlg_->IsRecording());
    Script({{Frame({kA, kA, kA, kB, kB, kB}, ""), kSheetPasses}, {EmptyDesk(), kEmptyPasses}});
    RunToEnd();
    QCOMPARE(dlg_->findChild<CDigiStatic*>(ControlName(IDC_SCORE))->DisplayText(), QString("3.0"));
    QVERIFY(!QFileInfo::exists(BookPath()));
    QVERIFY(dlg_->Keeper().Waiting().empty());
  }
};

QTEST_MAIN(RecordingTest)
#include "recording_window_test.moc"
