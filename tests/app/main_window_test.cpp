// The main window as a teacher uses it, with a scripted camera and sheets drawn by the test.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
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

namespace {

const QString kStart = QString::fromUtf8(kCaptionStart);
const QString kStop = QString::fromUtf8(kCaptionStop);

bool IsAllWhite(const cv::Mat& m) {
  return !m.empty() && cv::countNonZero(m != 255) == 0;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

  std::shared_ptr<ScriptedBackend> camera_;
  std::unique_ptr<CVarkoDlg> dlg_;
  QStringList messages_;
  QTemporaryDir dir_;
  quorvel::QuestionList questions_;
  QString templatePath_;

  QString Caption() { return dlg_->m_btnRead->text(); }
  void Click(int id) {
    auto* b = dlg_->findChild<QAbstractButton*>(ControlName(id));
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // A camera frame showing the sheet with `filled` marks.
  cv::Mat Frame(const std::vector<uint32_t>& filled) {
    return syn::AsCameraFrame(
        syn::ViewSheet(syn::DrawSheet(questions_, filled), syn::DefaultQuad()));
  }
  void NewWindow() {
    dlg_.reset();
    dlg_ = std::make_unique<CVarkoDlg>();
    dlg_->show();
  }
  void LoadGoodTemplate() {
    dlg_->LoadTemplateFrom(templatePath_);
    QVERIFY(messages_.isEmpty());
    // Key A for every question, 1.0 for full marks, 0.5 partial.
    for (auto& q : dlg_->m_questions) {
      q.keyMask = 1;
      q.fullScore = 1.0f;
      q.partialScore = 0.5f;
    }
  }
  void WaitForRunEnd() {
    QTRY_VERIFY_WITH_TIMEOUT(!dlg_->m_bRunning && Caption() == kStart && !camera_->IsOpen(), 5000);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    questions_ = syn::MakeQuestions(6, 4, 2);
    templatePath_ = WriteTemplate(dir_.path(), questions_);
    SetMessageSink([this](QWidget*, const QString& text) { messages_ << text; });
  }
  void init() {
    camera_ = std::make_shared<ScriptedBackend>();
    camera_->SetCameras({{"Cam A", 0, false}, {"Cam B", 0, false}});
    CCameraDS::SetBackend(camera_);
    messages_.clear();
    NewWindow();
  }
  void cleanup() {
    dlg_.reset();
    CCameraDS::SetBackend(nullptr);
  }

  void startUpState() {
    QCOMPARE(dlg_->windowTitle(), QString("Quorvel(摄像头版)"));
    QCOMPARE(Caption(), kStart);
    QCOMPARE(dlg_->findChild<QAbstractButton*>(ControlName(IDC_UPDATE))->text(),
             QString("软件更新"));
    QCOMPARE(dlg_->findChild<QAbstractButton*>(ControlName(IDC_TEMPLATE))->text(),
             QString("2.模板设置"));
    QCOMPARE(dlg_->findChild<QAbstractButton*>(ControlName(IDC_ANSWERS))->text(),
             QString("3.答案设置"));
    QCOMPARE(dlg_->m_scoreDisplay->DisplayText(), QString("0.0"));
    QVERIFY(IsAllWhite(dlg_->m_previewView->BackingCopy()));
    QVERIFY(IsAllWhite(dlg_->m_resultView->BackingCopy()));
    QCOMPARE(dlg_->m_cameraList->count(), 2);
    QCOMPARE(dlg_->m_cameraList->itemText(0), QString("Cam A"));
    QCOMPARE(dlg_->m_cameraList->itemText(1), QString("Cam B"));
    QCOMPARE(dlg_->m_cameraList->currentIndex(), 0);
    // Tab order: update, camera list, template, answers, read.
    QWidget* order[] = {dlg_->m_btnUpdate, dlg_->m_cameraList, dlg_->m_btnTemplate,
                        dlg_->m_btnAnswers, dlg_->m_btnRead};
    QApplication::setActiveWindow(dlg_.get());
    QVERIFY(QTest::qWaitForWindowActive(dlg_.get()));
    QTRY_COMPARE(QApplication::focusWidget(), order[0]);
    for (int i = 0; i + 1 < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), order[i + 1]);
    }
  }

  void noCameraAtStart() {
    camera_->SetCameras({});
    NewWindow();
    QCOMPARE(dlg_->m_cameraList->count(), 0);
    QCOMPARE(dlg_->m_cameraList->currentIndex(), -1);
  }

  void refusals_data() {
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<int>("cameraSetup");  // 0 normal, 1 none, 2 busy, 3 open fails
    QTest::addColumn<QString>("message");
    QTest::newRow("no template") << false << 0 << "请先设置\"模板\"与\"答案\"后，在进行此操作！";
    QTest::newRow("no camera") << true << 1 << "未检测到摄像头!";
    QTest::newRow("busy") << true << 2 << "当前摄像头已经打开!";
    QTest::newRow("open fails") << true << 3 << "打开摄像头失败!";
  }
  void refusals() {
    QFETCH(bool, withTemplate);
    QFETCH(int, cameraSetup);
    QFETCH(QString, message);
    if (cameraSetup == 1) camera_->SetCameras({});
    if (cameraSetup == 2) camera_->SetCameras({{"Cam A", 1, false}});
    if (cameraSetup == 3) camera_->SetCameras({{"Cam A", 0, true}});
    NewWindow();
    if (withTemplate) LoadGoodTemplate();
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(messages_, QStringList{message}, 5000);
    QTRY_COMPARE(Caption(), kStart);
    QVERIFY(!dlg_->m_bRunning);
    QCOMPARE(camera_->OpenCount(), 0);
    // The next click tries again.
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(messages_.size(), 2, 5000);
  }

  void runGradesSheetAndShowsBothViews() {
    LoadGoodTemplate();
    // Question 1 right (A), question 2 partial? key A only: mark B is wrong. Others blank.
    camera_->SetFrames({Frame({0b0001, 0b0010, 0b0001})});
    Click(IDC_READ);
    QCOMPARE(Caption(), kStop);
    QTRY_COMPARE_WITH_TIMEOUT(dlg_->m_scoreDisplay->DisplayText(), QString("2.0"), 5000);
    QVERIFY(!IsAllWhite(dlg_->m_previewView->BackingCopy()));
    QTRY_VERIFY(!IsAllWhite(dlg_->m_resultView->BackingCopy()));
    QVERIFY(dlg_->m_bRunning);
    QVERIFY(camera_->IsOpen());
    Click(IDC_READ);
    QCOMPARE(Caption(), kStart);  // at once
    WaitForRunEnd();
    // The main list never holds reading results. Read only once the thread has ended: it resets
    // the list on every pass.
    for (const auto& q : dlg_->m_questions) QCOMPARE(q.markedMask, 0);
    QCOMPARE(camera_->CloseCount(), 1);
    QCOMPARE(dlg_->m_scoreDisplay->DisplayText(), QString("2.0"));  // the last score stays
    QVERIFY(messages_.isEmpty());
  }

  void stopRules_data() {
    QTest::addColumn<int>("how");  // 0 camera change, 1 template (cancelled), 2 answers, 3 close
    QTest::newRow("camera change") << 0;
    QTest::newRow("template button") << 1;
    QTest::newRow("answers button") << 2;
    QTest::newRow("closing") << 3;
  }
  void stopRules() {
    QFETCH(int, how);
    LoadGoodTemplate();
    dlg_->m_chooseTemplateFile = [](QWidget*) { return QString(); };
    dlg_->m_runAnswersDialog = [](QWidget*, quorvel::QuestionList&) { return true; };
    camera_->SetFrames({Frame({1})});
    Click(IDC_READ);
    QVERIFY(camera_->WaitForGrabCount(3, std::chrono::seconds(5)));
    switch (how) {
      case 0:
        dlg_->m_cameraList->setCurrentIndex(1);
        emit dlg_->m_cameraList->activated(1);
        QCOMPARE(Caption(), kStart);
        break;
      case 1:
        Click(IDC_TEMPLATE);
        // The wait happened inside the click: the thread is gone already.
        QVERIFY(!camera_->IsOpen());
        QCOMPARE(dlg_->m_questions.size(), questions_.size());  // cancelled: nothing else changed
        break;
      case 2:
        Click(IDC_ANSWERS);
        QVERIFY(!camera_->IsOpen());
        break;
      case 3:
        dlg_->close();
        QVERIFY(!camera_->IsOpen());
        QVERIFY(!dlg_->m_previewView->HasBacking());
        dlg_->close();  // a second close releases nothing twice
        break;
    }
    WaitForRunEnd();
    QCOMPARE(camera_->CloseCount(), 1);
    QVERIFY(messages_.isEmpty());
  }

  void stopRightAfterStartIsNeverLost() {
    // A stop that reaches the thread before it has begun its run must still end that run.
    LoadGoodTemplate();
    for (int i = 0; i < 100; ++i) {
      dlg_->OnReadClicked();
      dlg_->StopReading();
      QVERIFY(!dlg_->IsReadingThreadAlive());
      QVERIFY(!camera_->IsOpen());
      dlg_->m_btnRead->setText(kStart);
    }
  }

  void cameraUnpluggedMidRun() {
    LoadGoodTemplate();
    camera_->SetFrames({Frame({})});
    camera_->SetCameraCountAfterGrab(4, 1);
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(messages_, QStringList{"摄像头连接存在异常!"}, 5000);
    WaitForRunEnd();
    // A new start works again on the remaining camera list entries.
    camera_->SetCameraCountAfterGrab(1000, 2);
  }

  void grabWithoutFrameEndsRunSilently() {
    LoadGoodTemplate();
    camera_->FailGrab(3);
    Click(IDC_READ);
    WaitForRunEnd();
    QVERIFY(messages_.isEmpty());
    QCOMPARE(camera_->CloseCount(), 1);
  }

  void messageBoxWhileWindowWaitsDoesNotDeadlock() {
    // The window waits for the reading thread while that thread needs a message box shown
    // on the window's thread: the wait must deliver it.
    LoadGoodTemplate();
    camera_->BlockGrab(3, std::chrono::seconds(5));
    camera_->SetCameraCountAfterGrab(3, 3);
    Click(IDC_READ);
    QTRY_VERIFY_WITH_TIMEOUT(camera_->IsGrabBlocked(), 5000);
    QTimer::singleShot(50, [this] { camera_->ReleaseBlockedGrab(); });
    dlg_->StopReading();
    QCOMPARE(messages_, QStringList{"摄像头连接存在异常!"});
    WaitForRunEnd();
  }

  void templateLoading_data() {
    QTest::addColumn<int>(
        "kind");  // 0 cancelled, 1 bad picture, 2 missing .dat, 3 good, 4 upper-case name
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("picture");
    QTest::newRow("cancelled") << 0 << "" << 3 << true;
    QTest::newRow("bad picture") << 1 << "模板加载失败1!" << 3 << false;
    QTest::newRow("missing template file") << 2 << "模板加载失败2!" << 0 << true;
    QTest::newRow("good") << 3 << "" << 6 << true;
    QTest::newRow("a.JPG with a.JPG.dat") << 4 << "" << 6 << true;
    // The decoder fills what is missing of a cut picture; it is only shown, so that is fine.
    QTest::newRow("truncated JPEG") << 5 << "" << 6 << true;
    QTest::newRow("picture claiming 100000 x 100000 pixels") << 6 << "模板加载失败1!" << 3 << false;
  }
  void templateLoading() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(int, questions);
    QFETCH(bool, picture);
    // Start from a loaded three-question template.
    quorvel::QuestionList three(questions_.begin(), questions_.begin() + 3);
    const QString first = WriteTemplate(dir_.path(), three, "three.jpg");
    dlg_->LoadTemplateFrom(first);
    QCOMPARE(dlg_->m_questions.size(), size_t{3});
    QString chosen;
    if (kind == 1) {
      chosen = dir_.path() + "/not-a-picture.jpg";
      std::ofstream(chosen.toStdString()) << "this is text";
    } else if (kind == 2) {
      chosen = dir_.path() + "/lonely.jpg";
      cv::imwrite(chosen.toStdString(), cv::Mat(48, 64, CV_8UC1, cv::Scalar(200)));
    } else if (kind == 3) {
      chosen = templatePath_;
    } else if (kind == 4) {
      chosen = WriteTemplate(dir_.path(), questions_, "a.JPG");
    } else if (kind == 5) {
      // The first half of a real JPEG, with its template file beside it.
      const QString whole = WriteTemplate(dir_.path(), questions_, "whole.jpg");
      std::ifstream in(whole.toStdString(), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes.resize(bytes.size() / 2);
      chosen = dir_.path() + "/cut.jpg";
      std::ofstream(chosen.toStdString(), std::ios::binary) << bytes;
      QFile::copy(whole + ".dat", chosen + ".dat");
    } else if (kind == 6) {
      // A PNG header announcing a picture far beyond what may be decoded, and nothing else.
      const unsigned char header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1a, '\n', 0,
                                      0,    0,    13,  'I', 'H',  'D',  'R',  0,    1,
                                      0x86, 0xa0, 0,   1,   0x86, 0xa0,  // 100000 x 100000
                                      8,    0,    0,   0,   0,    0x7c, 0x2e, 0x1b, 0x47};
      chosen = dir_.path() + "/huge.jpg";
      std::ofstream(chosen.toStdString(), std::ios::binary)
          .write(reinterpret_cast<const char*>(header), sizeof header);
    }
    dlg_->m_chooseTemplateFile = [chosen](QWidget*) { return chosen; };
    Click(IDC_TEMPLATE);
    QCOMPARE(messages_, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(dlg_->m_questions.size(), size_t(questions));
    QCOMPARE(!dlg_->m_templateImage.empty(), picture);
    if (picture && kind != 0) QVERIFY(!IsAllWhite(dlg_->m_resultView->BackingCopy()));
  }

  void answersButtonOpensTheAnswerDialog() {
    LoadGoodTemplate();
    for (auto& q : dlg_->m_questions) q.keyMask = 0;
    // In the dialog (single choice by default), tick A for question 1, then finish.
    QTimer::singleShot(0, [] {
      QWidget* box = QApplication::activeModalWidget();
      QVERIFY(box && box->windowTitle() == QString("答案设置"));
      QTest::mouseClick(box->findChild<QAbstractButton*>(ControlName(1032)), Qt::LeftButton);
      QTest::mouseClick(box->findChild<QAbstractButton*>(ControlName(1003)), Qt::LeftButton);
    });
    Click(IDC_ANSWERS);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(dlg_->m_questions[0].keyMask, 1);
    QCOMPARE(dlg_->m_questions[0].fullScore, 1.0f);
    QCOMPARE(dlg_->m_questions[1].keyMask, 0);  // rows without an answer keep their key
    // Closing the dialog any other way keeps the key and says so.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    Click(IDC_ANSWERS);
    QCOMPARE(messages_, QStringList{"答案未设置"});
    QCOMPARE(dlg_->m_questions[0].keyMask, 1);
  }

  void answersButton() {
    // Without a template.
    Click(IDC_ANSWERS);
    QCOMPARE(messages_, QStringList{"请先设置\"模板\"后,再进行此操作!"});
    messages_.clear();
    LoadGoodTemplate();
    const int keyBefore = dlg_->m_questions[0].keyMask;
    // Cancelled: the list stays.
    dlg_->m_runAnswersDialog = [](QWidget*, quorvel::QuestionList& list) {
      list[0].keyMask = 8;
      return false;
    };
    Click(IDC_ANSWERS);
    QCOMPARE(messages_, QStringList{"答案未设置"});
    QCOMPARE(dlg_->m_questions[0].keyMask, keyBefore);
    messages_.clear();
    // Confirmed: the dialog's copy replaces the list.
    dlg_->m_runAnswersDialog = [](QWidget*, quorvel::QuestionList& list) {
      list[0].keyMask = 8;
      list[0].fullScore = 2.0f;
      return true;
    };
    Click(IDC_ANSWERS);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(dlg_->m_questions[0].keyMask, 8);
    QCOMPARE(dlg_->m_questions[0].fullScore, 2.0f);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
