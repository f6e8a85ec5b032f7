// Camera faults during reading: whatever the camera does, the run ends as it should, the camera
// is closed, and the next start reads sheets again.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "app/varko_dlg.h"
#include "camera/replay_backend.h"
#include "camera/scripted_backend.h"
#include "engine/testing/synthetic_sheet.h"
#include "template/template_writer.h"
#include "tests/app/template_files.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

using quorvel::ScriptedBackend;
namespace syn = quorvel::synthetic;

class CameraFaultTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  quorvel::QuestionList questions_;
  QString templatePath_;
  QStringList messages_;

  cv::Mat Frame(uint32_t marks) {
    return syn::AsCameraFrame(
        syn::ViewSheet(syn::DrawSheet(questions_, std::vector<uint32_t>(questions_.size(), marks)),
                       syn::DefaultQuad()));
  }

  // Shows the window with the test's template, keyed A for every question.
  void ShowKeyed(CVarkoDlg& dlg) {
    dlg.show();
    dlg.LoadTemplateFrom(templatePath_);
    quorvel::QuestionList keyed = dlg.Questions();
    for (auto& q : keyed) q.keyMask = 1, q.fullScore = 1.0f;
    dlg.SetQuestions(keyed);
  }

 private slots:
  void initTestCase() {
    questions_ = syn::MakeQuestions(4, 4, 1);
    templatePath_ = WriteTemplate(dir_.path(), questions_, "fault.jpg");
    SetMessageSink([this](QWidget*, const QString& text) { messages_ << text; });
  }
  void cleanup() { CCameraDS::SetBackend(nullptr); }

  void faultEndsRunAndNextStartWorks_data() {
    QTest::addColumn<int>("fault");  // 0 unplugged (no frames), 1 camera count changes, 2 times out
    QTest::addColumn<int>("atGrab");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("note");  // over the preview, why the run ended by itself
    const QString changed = "摄像头连接存在异常!";
    const QString noPicture = "读卡已停止：“Cam”不再送来画面";
    // Grab 1 sizes the run; grabs 2 and on are graded passes.
    for (int grab = 1; grab <= 5; ++grab) {
      QTest::addRow("unplugged at grab %d", grab) << 0 << grab << "" << noPicture;
      // The count is taken after the first grab, so a change from grab 2 on is seen.
      if (grab > 1) {
        QTest::addRow("camera added after grab %d", grab) << 1 << grab << changed << "";
      }
      // The scripted grab gives up after 300 ms, as a real one does after its time limit.
      QTest::addRow("grab %d times out", grab) << 2 << grab << "" << noPicture;
    }
  }
  void faultEndsRunAndNextStartWorks() {
    QFETCH(int, fault);
    QFETCH(int, atGrab);
    QFETCH(QString, message);
    QFETCH(QString, note);
    auto camera = std::make_shared<ScriptedBackend>();
    camera->SetCameras({{"Cam", 0, false}});
    camera->SetFrames({Frame(1)});
    if (fault == 0) camera->FailGrabsFrom(atGrab);
    if (fault == 1) camera->SetCameraCountAfterGrab(atGrab, 2);
    if (fault == 2) camera->BlockGrab(atGrab, std::chrono::milliseconds(300));
    CCameraDS::SetBackend(camera);
    messages_.clear();

    CVarkoDlg dlg;
    ShowKeyed(dlg);
    auto* readButton = dlg.findChild<QAbstractButton*>(ControlName(IDC_READ));
    auto* score = dlg.findChild<CDigiStatic*>(ControlName(IDC_SCORE));
    dlg.OnReadClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.Session().IsRunning() && !camera->IsOpen() &&
                                 readButton->text() == QString::fromUtf8(kCaptionStart),
                             5000);
    QCOMPARE(messages_, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(camera->OpenCount(), camera->CloseCount());
    QCOMPARE(dlg.StopNote()->isVisible() ? dlg.StopNote()->text() : QString(), note);

    // The camera comes back (the list the window knows of is kept): reading works again.
    camera->FailGrabsFrom(1 << 30);
    camera->SetCameraCountAfterGrab(camera->GrabCount(), 1);
    dlg.OnReadClicked();
    QTRY_COMPARE_WITH_TIMEOUT(score->DisplayText(), QString("4.0"), 5000);
    QVERIFY(!dlg.StopNote()->isVisible());
    dlg.OnReadClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!camera->IsOpen(), 5000);
    // A run the teacher stopped needs no note.
    QTRY_VERIFY_WITH_TIMEOUT(dlg.Session().ThreadEnded(), 5000);
    QCoreApplication::processEvents();
    QVERIFY(!dlg.StopNote()->isVisible());
  }

  // The replay folder taken away while the window reads it: the run ends, and the window says
  // why, in place of a message box, naming the replay.
  void replayFolderTakenAwayEndsRunSayingWhy() {
    QTemporaryDir replay;
    QVERIFY(replay.isValid());
    const QString folder = replay.path() + "/frames";
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < 3; ++i) {
      QVERIFY(cv::imwrite(QString("%1/%2.png").arg(folder).arg(i).toStdString(), Frame(1)));
    }
    std::string error;
    std::shared_ptr<CameraBackend> backend =
        quorvel::MakeReplayBackend(folder.toStdString(), &error);
    QVERIFY2(backend, error.c_str());
    CCameraDS::SetBackend(backend);
    messages_.clear();

    CVarkoDlg dlg;
    ShowKeyed(dlg);
    auto* score = dlg.findChild<CDigiStatic*>(ControlName(IDC_SCORE));
    dlg.OnReadClicked();
    QTRY_COMPARE_WITH_TIMEOUT(score->DisplayText(), QString("4.0"), 5000);
    QVERIFY(QDir(folder).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(dlg.Session().ThreadEnded(), 5000);
    QCoreApplication::processEvents();
    QVERIFY(dlg.StopNote()->isVisible());
    QCOMPARE(dlg.StopNote()->text(), QString("读卡已停止：“回放：frames”不再送来画面"));
    QVERIFY(messages_.isEmpty());
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CameraFaultTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "camera_fault_test.moc"
