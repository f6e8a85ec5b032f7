// Camera faults during reading: whatever the camera does, the run ends as it should, the camera
// is closed, and the next start reads sheets again.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <opencv2/imgcodecs.hpp>

#include "app/varko_dlg.h"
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
    const QString changed = "摄像头连接存在异常!";
    // Grab 1 sizes the run; grabs 2 and on are graded passes.
    for (int grab = 1; grab <= 5; ++grab) {
      QTest::addRow("unplugged at grab %d", grab) << 0 << grab << "";
      // The count is taken after the first grab, so a change from grab 2 on is seen.
      if (grab > 1) QTest::addRow("camera added after grab %d", grab) << 1 << grab << changed;
      // The scripted grab gives up after 300 ms, as a real one does after its time limit.
      QTest::addRow("grab %d times out", grab) << 2 << grab << "";
    }
  }
  void faultEndsRunAndNextStartWorks() {
    QFETCH(int, fault);
    QFETCH(int, atGrab);
    QFETCH(QString, message);
    auto camera = std::make_shared<ScriptedBackend>();
    camera->SetCameras({{"Cam", 0, false}});
    camera->SetFrames({Frame(1)});
    if (fault == 0) camera->FailGrabsFrom(atGrab);
    if (fault == 1) camera->SetCameraCountAfterGrab(atGrab, 2);
    if (fault == 2) camera->BlockGrab(atGrab, std::chrono::milliseconds(300));
    CCameraDS::SetBackend(camera);
    messages_.clear();

    CVarkoDlg dlg;
    dlg.show();
    dlg.LoadTemplateFrom(templatePath_);
    quorvel::QuestionList keyed = dlg.Questions();
    for (auto& q : keyed) q.keyMask = 1, q.fullScore = 1.0f;
    dlg.SetQuestions(keyed);
    auto* readButton = dlg.findChild<QAbstractButton*>(ControlName(IDC_READ));
    auto* score = dlg.findChild<CDigiStatic*>(ControlName(IDC_SCORE));
    dlg.OnReadClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.Session().IsRunning() && !camera->IsOpen() &&
                                 readButton->text() == QString::fromUtf8(kCaptionStart),
                             5000);
    QCOMPARE(messages_, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(camera->OpenCount(), camera->CloseCount());

    // The camera comes back (the list the window knows of is kept): reading works again.
    camera->FailGrabsFrom(1 << 30);
    camera->SetCameraCountAfterGrab(camera->GrabCount(), 1);
    dlg.OnReadClicked();
    QTRY_COMPARE_WITH_TIMEOUT(score->DisplayText(), QString("4.0"), 5000);
    dlg.OnReadClicked();
    QTRY_VERIFY_WITH_TIMEOUT(!camera->IsOpen(), 5000);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  CameraFaultTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "camera_fault_test.moc"
