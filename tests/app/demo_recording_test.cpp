// The program in demo mode records what it reads: the demo's frames loop, so each of its two
// numbered sheets comes back again and again, and the results book still holds each sheet once.
#include <QAbstractButton>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>
#include <algorithm>
#include <atomic>

#include "app/demo.h"
#include "app/varko_dlg.h"
#include "camera/camera_ds.h"
#include "results/exams.h"
#include "results/sheets.h"
#include "tests/app/book_records.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

namespace {

// What the status line says when a sheet seen again is already in the book.
const QString kAlreadyRecorded = QStringLiteral("这张卷子已经记录过");

// Counts the passes of the reading run (on the reading thread): one camera frame each.
class PassCounter : public ReadingObserver {
 public:
  void OnPass(const quorvel::FrameOutcome&, const quorvel::QuestionList*,
              const quorvel::NumberReading*) override {
    ++m_passes;
  }
  int Passes() const { return m_passes.load(); }

 private:
  std::atomic<int> m_passes{0};
};

}  // namespace

class DemoRecordingTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QStringList messages_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    SetMessageSink([this](QWidget*, const QString& text) { messages_ << text; });
  }
  void cleanup() { CCameraDS::SetBackend(nullptr); }

  // Started as `quorvel --demo --book FILE` starts it, the window reads the frames as they loop
  // three times: each sheet comes back twice, is found in the book and not recorded again. The
  // book then holds 92.0 and 77.0, each once, with the student numbers filled in on the sheets.
  void loopingDemoRecordsEachSheetOnce() {
    const QString demo = FindDemoFolder();
    QVERIFY(!demo.isEmpty());
    const int frames = static_cast<int>(QDir(demo + "/frames").entryList({"*.jpg"}).size());
    QVERIFY(frames > 0);
    QString why;
    QVERIFY2(UseDemoCamera(demo, &why), qPrintable(why));
    const QString book = dir_.path() + "/book.sqlite";
    PassCounter counter;
    QStringList statuses;
    {
      CVarkoDlg dlg;
      dlg.SetBookPath(book);
      QVERIFY2(LoadDemoTemplate(dlg, demo, &why), qPrintable(why));
      QVERIFY(!dlg.NumberColumns().empty());
      dlg.Session().AddObserver(&counter);
      dlg.Session().SetPauseDivisor(4);
      connect(&dlg.Keeper(), &ScoreKeeper::statusChanged,
              [&](const QString& status) { statuses << status; });
      dlg.show();
      QTest::mouseClick(dlg.findChild<QAbstractButton*>(ControlName(IDC_READ)), Qt::LeftButton);
      QTRY_VERIFY_WITH_TIMEOUT(counter.Passes() > 3 * frames, 180000);
      dlg.StopReading();
      QTRY_VERIFY_WITH_TIMEOUT(dlg.Session().ThreadEnded(), 60000);
      QCoreApplication::processEvents();  // what the tracker decided last reaches the book
    }
    std::vector<quorvel::results::SheetRecord> records = RecordsIn(book);
    std::sort(records.begin(), records.end(),
              [](const auto& a, const auto& b) { return a.studentNumber < b.studentNumber; });
    QCOMPARE(records.size(), size_t{2});
    QCOMPARE(records[0].studentNumber, std::string("2417"));
    QCOMPARE(records[0].score, 92.0f);
    QCOMPARE(records[1].studentNumber, std::string("2438"));
    QCOMPARE(records[1].score, 77.0f);
    // Both came back and were known.
    QVERIFY2(statuses.count(kAlreadyRecorded) >= 2, qPrintable(statuses.join(" | ")));
    QVERIFY(messages_.isEmpty());
  }
};

QTEST_MAIN(DemoRecordingTest)
#include "demo_recording_test.moc"
