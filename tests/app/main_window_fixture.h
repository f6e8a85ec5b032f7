// The main window under test: a scripted camera in place of the camera layer, the window's
// message boxes caught into a list, and its controls found by their fixed numbers. The window
// tests derive from it and call its set-up steps from their own test slots.
#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>
#include <vector>

#include "app/varko_dlg.h"
#include "camera/scripted_backend.h"
#include "engine/testing/synthetic_sheet.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/message_box.h"

class MainWindowFixture : public QObject {
 protected:
  std::shared_ptr<quorvel::ScriptedBackend> camera_;
  std::unique_ptr<CVarkoDlg> dlg_;
  QStringList messages_;  // every message box's text, in order
  QTemporaryDir dir_;

  template <typename W>
  W* Control(int id) {
    return dlg_->findChild<W*>(ControlName(id));
  }
  QAbstractButton* Button(int id) { return Control<QAbstractButton>(id); }
  QString Caption() { return Button(IDC_READ)->text(); }
  void Click(int id) {
    QAbstractButton* b = Button(id);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }

  // For initTestCase: the temporary folder, and the message boxes caught into messages_.
  void CatchMessages() {
    QVERIFY(dir_.isValid());
    SetMessageSink([this](QWidget*, const QString& text) { messages_ << text; });
  }
  // For init: a scripted camera layer listing `cameras`, and no message yet.
  void UseScriptedCameras(std::vector<quorvel::ScriptedBackend::Camera> cameras) {
    camera_ = std::make_shared<quorvel::ScriptedBackend>();
    camera_->SetCameras(std::move(cameras));
    CCameraDS::SetBackend(camera_);
    messages_.clear();
  }
  // For cleanup: the window closed and the camera layer given back.
  void CloseWindow() {
    dlg_.reset();
    CCameraDS::SetBackend(nullptr);
  }
  // The empty desk as the camera sees it.
  static cv::Mat EmptyDesk() {
    return quorvel::synthetic::AsCameraFrame(cv::Mat(480, 640, CV_8UC1, cv::Scalar(150)));
  }
  // Each picture lies still for its number of grabs, in order, after a first grab that only
  // sizes the run; the camera fails after the last one, which ends the run.
  void Script(const std::vector<std::pair<cv::Mat, int>>& shots) {
    std::vector<cv::Mat> frames{EmptyDesk()};
    for (const auto& [frame, passes] : shots) frames.insert(frames.end(), passes, frame);
    camera_->SetFrames(frames);
    camera_->FailGrabsFrom(static_cast<int>(frames.size()) + 1);
  }
  // Starts reading and waits for the run's end (the scripted camera failing).
  void RunToEnd() {
    Click(IDC_READ);
    QTRY_VERIFY_WITH_TIMEOUT(dlg_->Session().HasThread() && dlg_->Session().ThreadEnded(), 20000);
    dlg_->StopReading();
    QCoreApplication::processEvents();
  }
  // Loads the template of the picture at `picture` and keys it: A for every question, 1.0 for
  // full marks, `partial` for part of them.
  void LoadKeyedTemplate(const QString& picture, float partial) {
    dlg_->LoadTemplateFrom(picture);
    quorvel::QuestionList keyed = dlg_->Questions();
    for (auto& q : keyed) {
      q.keyMask = 1;
      q.fullScore = 1.0f;
      q.partialScore = partial;
    }
    dlg_->SetQuestions(keyed);
  }
};
