// The main window grading with a scripted camera while it reads student numbers and records
// sheets into a results book; sheets and templates are drawn by the test.
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>

#include "app/varko_dlg.h"
#include "camera/scripted_backend.h"
#include "engine/testing/synthetic_sheet.h"
#include "tests/app/template_files.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

using quorvel::ScriptedBackend;
namespace syn = quorvel::synthetic;

namespace {

constexpr int kQuestions = 6;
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

}  // namespace

class RecordingTest : public QObject {
  Q_OBJECT

  std::shared_ptr<ScriptedBackend> camera_;
  std::unique_ptr<NumberWatcher> watcher_;  // watches every window's session
  std::unique_ptr<CVarkoDlg> dlg_;
  QStringList messages_;
  QTemporaryDir dir_;
  quorvel::QuestionList questions_;
  quorvel::NumberColumns columns_;

  QAbstractButton* Button(int id) { return dlg_->findChild<QAbstractButton*>(ControlName(id)); }
  void ClickRead() { QTest::mouseClick(Button(IDC_READ), Qt::LeftButton); }
  cv::Mat Frame(const std::vector<uint32_t>& filled, const std::string& number) {
    return syn::AsCameraFrame(syn::ViewSheet(
        DrawNumberedSheet(questions_, filled, columns_, number), syn::DefaultQuad()));
  }
  void LoadKeyed(const QString& picture) {
    dlg_->LoadTemplateFrom(picture);
    quorvel::QuestionList keyed = dlg_->Questions();
    for (auto& q : keyed) {
      q.keyMask = 1;
      q.fullScore = 1.0f;
      q.partialScore = 0.5f;
    }
    dlg_->SetQuestions(keyed);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    questions_ = syn::MakeQuestions(kQuestions, 4, 2);
    columns_ = MakeNumberColumns(kDigits);
    SetMessageSink([this](QWidget*, const QString& text) { messages_ << text; });
  }
  void init() {
    camera_ = std::make_shared<ScriptedBackend>();
    camera_->SetCameras({{"Cam A", 0, false}});
    CCameraDS::SetBackend(camera_);
    messages_.clear();
    watcher_ = std::make_unique<NumberWatcher>();
    dlg_ = std::make_unique<CVarkoDlg>();
    dlg_->Session().AddObserver(watcher_.get());
    dlg_->show();
  }
  void cleanup() {
    dlg_.reset();
    CCameraDS::SetBackend(nullptr);
  }

  // Every located pass reads the number block of the sheet and hands it to the observers.
  void numberOfEveryLocatedPassReachesObservers() {
    LoadKeyed(WriteTemplate(dir_.path(), questions_, "numbered.jpg", NumberLines(columns_)));
    QCOMPARE(dlg_->NumberColumns().size(), size_t{kDigits});
    camera_->SetFrames({Frame({1, 2}, "402")});
    ClickRead();
    QTRY_COMPARE_WITH_TIMEOUT(watcher_->Number(), std::string("402"), 5000);
    QCOMPARE(watcher_->Status(), quorvel::NumberStatus::kRead);
    dlg_->StopReading();
    QVERIFY(messages_.isEmpty());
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
    LoadKeyed(WriteTemplate(dir_.path(), questions_, "plain.jpg", lines));
    QVERIFY(messages_.isEmpty());
    QCOMPARE(dlg_->Questions().size(), questions_.size());
    QVERIFY(dlg_->NumberColumns().empty());
    camera_->SetFrames({Frame({1, 1}, "402")});
    ClickRead();
    QTRY_COMPARE_WITH_TIMEOUT(watcher_->Number(), std::string(), 5000);
    QCOMPARE(watcher_->Status(), quorvel::NumberStatus::kBlank);
    dlg_->StopReading();
    QVERIFY(messages_.isEmpty());
  }
};

QTEST_MAIN(RecordingTest)
#include "recording_window_test.moc"
