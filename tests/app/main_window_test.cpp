// The main window as a teacher uses it, with a scripted camera and sheets drawn by the test.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <thread>

#include "app/varko_dlg.h"
#include "camera/scripted_backend.h"
#include "engine/testing/synthetic_sheet.h"
#include "template/template_writer.h"
#include "tests/app/main_window_fixture.h"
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

// A one-pixel black line along all four edges of a view's picture on screen.
bool HasBlackFrame(const QImage& shot) {
  const int right = shot.width() - 1, bottom = shot.height() - 1;
  for (int x = 0; x <= right; ++x) {
    if (qGray(shot.pixel(x, 0)) != 0 || qGray(shot.pixel(x, bottom)) != 0) return false;
  }
  for (int y = 0; y <= bottom; ++y) {
    if (qGray(shot.pixel(0, y)) != 0 || qGray(shot.pixel(right, y)) != 0) return false;
  }
  return true;
}

// The cameras the scripted camera layer lists, by what is wrong with them (an int column of the
// test tables).
constexpr int kFree = 0;
constexpr int kNone = 1;
constexpr int kBusy = 2;
constexpr int kOpenFails = 3;
constexpr int kBusyAndOpenFails = 4;
// The same faults with the reason a user who may not use the camera is given.
constexpr int kOpenDenied = 5;
constexpr int kBusyTestDenied = 6;
constexpr int kNoneUsable = 7;

constexpr char kDenied[] = "cannot open /dev/video0: Permission denied";

std::vector<ScriptedBackend::Camera> Cameras(int script) {
  switch (script) {
    case kNone:
      return {};
    case kBusy:
      return {{"Cam A", 1, false}};
    case kOpenFails:
      return {{"Cam A", 0, true}};
    case kBusyAndOpenFails:
      return {{"Cam A", 1, true}};
    case kOpenDenied:
      return {{"Cam A", 0, true}};
    case kBusyTestDenied:
      return {{"Cam A", -EACCES, false}};
    case kNoneUsable:
      return {};
    default:
      return {{"Cam A", 0, false}};
  }
}

}  // namespace

class MainWindowTest : public MainWindowFixture {
  Q_OBJECT

  quorvel::QuestionList questions_;
  QString templatePath_;

  QString Score() { return Control<CDigiStatic>(IDC_SCORE)->DisplayText(); }
  CImageView* View(int id) { return Control<CImageView>(id); }
  QComboBox* CameraList() { return Control<QComboBox>(IDC_CAMERAS); }
  bool IsRunning() { return dlg_->Session().IsRunning(); }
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
    LoadKeyedTemplate(templatePath_, 0.5f);
    QVERIFY(messages_.isEmpty());
  }
  void WaitForRunEnd() {
    QTRY_VERIFY_WITH_TIMEOUT(!IsRunning() && Caption() == kStart && !camera_->IsOpen(), 5000);
  }

 private slots:
  void initTestCase() {
    CatchMessages();
    questions_ = syn::MakeQuestions(6, 4, 2);
    templatePath_ = WriteTemplate(dir_.path(), questions_);
  }
  void init() {
    UseScriptedCameras({{"Cam A", 0, false}, {"Cam B", 0, false}});
    NewWindow();
  }
  void cleanup() { CloseWindow(); }

  void startUpState() {
    QCOMPARE(dlg_->windowTitle(), QString("Quorvel(摄像头版)"));
    QCOMPARE(Caption(), kStart);
    QCOMPARE(dlg_->findChild<QAbstractButton*>(ControlName(IDC_UPDATE))->text(),
             QString("软件更新"));
    QCOMPARE(dlg_->findChild<QAbstractButton*>(ControlName(IDC_TEMPLATE))->text(),
             QString("2.模板设置"));
    QCOMPARE(dlg_->findChild<QAbstractButton*>(ControlName(IDC_ANSWERS))->text(),
             QString("3.答案设置"));
    QCOMPARE(Score(), QString("0.0"));
    QVERIFY(IsAllWhite(View(IDC_PREVIEW)->BackingCopy()));
    QVERIFY(IsAllWhite(View(IDC_RESULT)->BackingCopy()));
    QCOMPARE(CameraList()->count(), 2);
    QCOMPARE(CameraList()->itemText(0), QString("Cam A"));
    QCOMPARE(CameraList()->itemText(1), QString("Cam B"));
    QCOMPARE(CameraList()->currentIndex(), 0);
    // Tab order: update, camera list, template, answers, read.
    QWidget* order[] = {Control<QWidget>(IDC_UPDATE), CameraList(), Control<QWidget>(IDC_TEMPLATE),
                        Control<QWidget>(IDC_ANSWERS), Control<QWidget>(IDC_READ)};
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
    QCOMPARE(CameraList()->count(), 0);
    QCOMPARE(CameraList()->currentIndex(), -1);
  }

  void refusals_data() {
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<int>("camerasAtStart");  // cameras when the window opens
    QTest::addColumn<int>("camerasAtClick");  // cameras when reading is started
    QTest::addColumn<QString>("message");
    const QString noTemplate = "请先设置\"模板\"与\"答案\"后，在进行此操作！";
    const QString noCamera = "未检测到摄像头!";
    const QString busy = "当前摄像头已经打开!";
    QTest::newRow("no template") << false << kFree << kFree << noTemplate;
    QTest::newRow("no camera") << true << kNone << kNone << noCamera;
    QTest::newRow("busy") << true << kBusy << kBusy << busy;
    QTest::newRow("open fails") << true << kOpenFails << kOpenFails << "打开摄像头失败!";
    // Two faults at once: the check made first wins, so these rows pin down the order.
    QTest::newRow("no template, no camera") << false << kNone << kNone << noTemplate;
    QTest::newRow("no template, busy") << false << kBusy << kBusy << noTemplate;
    QTest::newRow("no template, open fails") << false << kOpenFails << kOpenFails << noTemplate;
    // The window's list stays empty although a camera was plugged in later (busy): the empty
    // list is reported, before any attempt to open a camera.
    QTest::newRow("empty camera list, busy camera") << true << kNone << kBusy << noCamera;
    QTest::newRow("busy, open fails") << true << kBusyAndOpenFails << kBusyAndOpenFails << busy;
    // The camera layer's reason follows the message on a line of its own.
    const QString denied = QString::fromLatin1(kDenied);
    QTest::newRow("open denied") << true << kOpenDenied << kOpenDenied
                                 << "打开摄像头失败!\n" + denied;
    QTest::newRow("busy test denied")
        << true << kBusyTestDenied << kBusyTestDenied << busy + "\nPermission denied";
    QTest::newRow("no camera the user may open")
        << true << kNoneUsable << kNoneUsable << noCamera + "\n" + denied;
  }
  void refusals() {
    QFETCH(bool, withTemplate);
    QFETCH(int, camerasAtStart);
    QFETCH(int, camerasAtClick);
    QFETCH(QString, message);
    camera_->SetCameras(Cameras(camerasAtStart));
    NewWindow();
    if (withTemplate) LoadGoodTemplate();
    camera_->SetCameras(Cameras(camerasAtClick));
    if (camerasAtClick == kOpenDenied) camera_->SetOpenFailure(kDenied);
    if (camerasAtClick == kNoneUsable) camera_->SetListProblem(kDenied);
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(messages_, QStringList{message}, 5000);
    QTRY_COMPARE(Caption(), kStart);
    QVERIFY(!IsRunning());
    QCOMPARE(camera_->OpenCount(), 0);
    // The next click tries again.
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(messages_, (QStringList{message, message}), 5000);
  }

  void startWhileAnEarlierRunGoesRefusesSilentlyAndStopsIt() {
    LoadGoodTemplate();
    camera_->SetFrames({Frame({1})});
    Click(IDC_READ);
    QVERIFY(camera_->WaitForGrabCount(3, std::chrono::seconds(5)));
    QVERIFY(IsRunning());
    // A second loop on the same session, as when a start overtakes a run that has not ended.
    QCOMPARE(dlg_->Session().ReadingLoop(), 0);
    QVERIFY(!IsRunning());  // the flag is cleared at once...
    QCOMPARE(Caption(), kStart);
    WaitForRunEnd();  // ...so the earlier run ends after its pass, without a stop click
    QVERIFY(messages_.isEmpty());
    QCOMPARE(camera_->OpenCount(), 1);
    QCOMPARE(camera_->CloseCount(), 1);
  }

  void runGradesSheetAndShowsBothViews() {
    LoadGoodTemplate();
    // Question 1 right (A), question 2 partial? key A only: mark B is wrong. Others blank.
    camera_->SetFrames({Frame({0b0001, 0b0010, 0b0001})});
    Click(IDC_READ);
    QCOMPARE(Caption(), kStop);
    QTRY_COMPARE_WITH_TIMEOUT(Score(), QString("2.0"), 5000);
    QVERIFY(!IsAllWhite(View(IDC_PREVIEW)->BackingCopy()));
    QTRY_VERIFY(!IsAllWhite(View(IDC_RESULT)->BackingCopy()));
    QVERIFY(IsRunning());
    QVERIFY(camera_->IsOpen());
    Click(IDC_READ);
    QCOMPARE(Caption(), kStart);  // at once
    WaitForRunEnd();
    // The main list never holds reading results.
    for (const auto& q : dlg_->Questions()) QCOMPARE(q.markedMask, 0);
    QCOMPARE(camera_->CloseCount(), 1);
    QCOMPARE(Score(), QString("2.0"));  // the last score stays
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
    dlg_->SetTemplateFileChooser([](QWidget*) { return QString(); });
    dlg_->SetAnswersDialogRunner([](QWidget*, quorvel::QuestionList&) { return true; });
    camera_->SetFrames({Frame({1})});
    Click(IDC_READ);
    QVERIFY(camera_->WaitForGrabCount(3, std::chrono::seconds(5)));
    switch (how) {
      case 0:
        QTest::keyClick(CameraList(), Qt::Key_Down);  // the user picks "Cam B"
        QCOMPARE(CameraList()->currentIndex(), 1);
        QCOMPARE(Caption(), kStart);
        break;
      case 1:
        Click(IDC_TEMPLATE);
        // The wait happened inside the click: the thread is gone already.
        QVERIFY(!camera_->IsOpen());
        QCOMPARE(dlg_->Questions().size(), questions_.size());  // cancelled: nothing else changed
        break;
      case 2:
        Click(IDC_ANSWERS);
        QVERIFY(!camera_->IsOpen());
        break;
      case 3:
        dlg_->close();
        QVERIFY(!camera_->IsOpen());
        QVERIFY(!View(IDC_PREVIEW)->HasBacking());
        dlg_->close();  // a second close releases nothing twice
        break;
    }
    WaitForRunEnd();
    QCOMPARE(camera_->CloseCount(), 1);
    QVERIFY(messages_.isEmpty());
  }

  // A close pauses for the reading thread's last pass only while there is one; the window of
  // before, which paused at every close, is still to be had.
  void closePausesOnlyForAWorkingThread_data() {
    QTest::addColumn<int>("before");   // 0 nothing run, 1 a run that has ended, 2 a run going
    QTest::addColumn<bool>("escape");  // Escape instead of the close box
    QTest::addColumn<bool>("alwaysPause");
    QTest::addColumn<int>("pauses");
    QTest::newRow("nothing run, close box") << 0 << false << false << 0;
    QTest::newRow("nothing run, Escape") << 0 << true << false << 0;
    QTest::newRow("run ended, close box") << 1 << false << false << 0;
    // OnClose pauses and waits; the OnCancel after it finds the thread gone.
    QTest::newRow("run going, close box") << 2 << false << false << 1;
    QTest::newRow("run going, Escape") << 2 << true << false << 1;
    QTest::newRow("always, nothing run, close box") << 0 << false << true << 2;
    QTest::newRow("always, nothing run, Escape") << 0 << true << true << 1;
  }
  void closePausesOnlyForAWorkingThread() {
    QFETCH(int, before);
    QFETCH(bool, escape);
    QFETCH(bool, alwaysPause);
    QFETCH(int, pauses);
    if (alwaysPause) dlg_->SetClosePause(CVarkoDlg::ClosePause::kAlways);
    LoadGoodTemplate();
    if (before == 1) {
      camera_->FailGrab(3);
      Click(IDC_READ);
      WaitForRunEnd();
    } else if (before == 2) {
      camera_->SetFrames({Frame({1})});
      Click(IDC_READ);
      QVERIFY(camera_->WaitForGrabCount(3, std::chrono::seconds(5)));
    }
    QTimer::singleShot(0, [&] {
      if (escape) {
        QTest::keyClick(Control<QWidget>(IDC_UPDATE), Qt::Key_Escape);
      } else {
        dlg_->close();
      }
      if (dlg_->isVisible()) dlg_->hide();  // ends the modal run, so that the test can fail
    });
    QCOMPARE(dlg_->DoModal(), int(CVarkoDlg::IDCANCEL));
    QCOMPARE(dlg_->ClosePausesTaken(), pauses);
    // However quickly it closed, the close did all it must.
    QVERIFY(!dlg_->Session().HasThread());
    QVERIFY(!camera_->IsOpen());
    QVERIFY(!View(IDC_PREVIEW)->HasBacking());
    QVERIFY(!View(IDC_RESULT)->HasBacking());
    QVERIFY(!dlg_->HasTemplatePicture());
  }

  // The window's wait for the reading thread is woken by the session's end notice: it must come
  // once per run, on the reading thread, when the session already counts the thread as ended.
  void threadEndNoticeComesLastOnTheReadingThread_data() {
    QTest::addColumn<int>("run");  // 0 refused (no questions), 1 camera stops, 2 asked to stop
    QTest::newRow("refused start") << 0;
    QTest::newRow("camera stops sending") << 1;
    QTest::newRow("asked to stop") << 2;
  }
  void threadEndNoticeComesLastOnTheReadingThread() {
    QFETCH(int, run);
    ReadingSession session;
    std::atomic<int> notices{0};
    std::atomic<bool> endedBefore{true};
    std::atomic<bool> onReadingThread{true};
    const std::thread::id testThread = std::this_thread::get_id();
    session.SetThreadEndNotice([&] {
      ++notices;
      if (!session.ThreadEnded()) endedBefore = false;
      if (std::this_thread::get_id() == testThread) onReadingThread = false;
    });
    if (run == 1) camera_->FailGrabsFrom(3);
    for (int round = 0; round < 2; ++round) {
      session.Start(run == 0 ? quorvel::QuestionList{} : questions_, CameraChoice{1, 0});
      if (run == 2) {
        QVERIFY(camera_->WaitForGrabCount(2 + round * 2, std::chrono::seconds(5)));
        session.RequestStop();
      }
      session.Join();
      QCOMPARE(notices.load(), round + 1);
    }
    QVERIFY(endedBefore);
    QVERIFY(onReadingThread);
  }

  void stopRightAfterStartIsNeverLost() {
    // A stop that reaches the thread before it has begun its run must still end that run.
    LoadGoodTemplate();
    for (int i = 0; i < 100; ++i) {
      dlg_->OnReadClicked();
      dlg_->StopReading();
      QVERIFY(!dlg_->Session().HasThread());
      QVERIFY(!camera_->IsOpen());
      QCOMPARE(Caption(), kStart);
    }
  }

  void cameraUnpluggedMidRun() {
    LoadGoodTemplate();
    camera_->SetFrames({Frame({})});
    camera_->SetCameraCountAfterGrab(4, 1);
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(messages_, QStringList{"摄像头连接存在异常!"}, 5000);
    WaitForRunEnd();
    // A new start works again with the camera that is left (the window's list keeps both
    // entries; the first is still there).
    camera_->SetFrames({Frame({1, 1, 1})});
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(Score(), QString("3.0"), 5000);
    QVERIFY(IsRunning());
    Click(IDC_READ);
    WaitForRunEnd();
    QCOMPARE(messages_, QStringList{"摄像头连接存在异常!"});
    QCOMPARE(camera_->OpenCount(), 2);
    QCOMPARE(camera_->CloseCount(), 2);
  }

  void pickingTheSelectedCameraAgainKeepsReading() {
    LoadGoodTemplate();
    camera_->SetFrames({Frame({1})});
    Click(IDC_READ);
    QVERIFY(camera_->WaitForGrabCount(3, std::chrono::seconds(5)));
    // The user opens the list and picks the entry that is already selected.
    QComboBox* list = CameraList();
    list->showPopup();
    QAbstractItemView* popup = list->view();
    QTRY_VERIFY(popup->isVisible());
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                      popup->visualRect(popup->model()->index(0, 0)).center());
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(list->currentIndex(), 0);
    QCOMPARE(Caption(), kStop);
    const int grabs = camera_->GrabCount();
    QVERIFY(camera_->WaitForGrabCount(grabs + 2, std::chrono::seconds(5)));
    QVERIFY(IsRunning());
    // Another entry stops reading at once.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(Caption(), kStart);
    WaitForRunEnd();
    QVERIFY(messages_.isEmpty());
  }

  void viewsAlwaysShowTheirBlackFrame() {
    const int views[] = {IDC_PREVIEW, IDC_RESULT};
    // At start: a white picture inside the frame.
    for (int id : views) {
      const QImage shot = View(id)->grab().toImage();
      QVERIFY2(HasBlackFrame(shot), qPrintable(ControlName(id)));
      QCOMPARE(qGray(shot.pixel(shot.width() / 2, shot.height() / 2)), 255);
    }
    // While showing pictures.
    LoadGoodTemplate();
    camera_->SetFrames({Frame({1})});
    Click(IDC_READ);
    QTRY_COMPARE_WITH_TIMEOUT(Score(), QString("1.0"), 5000);
    Click(IDC_READ);
    WaitForRunEnd();
    for (int id : views) {
      QVERIFY(!IsAllWhite(View(id)->BackingCopy()));
      QVERIFY2(HasBlackFrame(View(id)->grab().toImage()), qPrintable(ControlName(id)));
    }
    // After the pictures were released.
    dlg_->ReleaseViewImages();
    for (int id : views) {
      QVERIFY(!View(id)->HasBacking());
      QVERIFY2(HasBlackFrame(View(id)->grab().toImage()), qPrintable(ControlName(id)));
    }
  }

  void isANormalTopLevelWindowRunModally() {
    // A dialog would lose its minimise box and task-bar entry under some window managers.
    QCOMPARE(dlg_->windowType(), Qt::Window);
    QCOMPARE(dlg_->windowHandle()->type(), Qt::Window);  // what the window system is told
    const Qt::WindowFlags flags = dlg_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(dlg_->minimumSize(), dlg_->maximumSize());
    QCOMPARE(dlg_->windowModality(), Qt::NonModal);
    // The program's run: DoModal returns once the window is closed.
    QTimer::singleShot(0, [this] { dlg_->close(); });
    QCOMPARE(dlg_->DoModal(), int(CVarkoDlg::IDCANCEL));
    QVERIFY(!dlg_->isVisible());
  }

  void escapeStopsReleasesAndEndsTheModalRun() {
    LoadGoodTemplate();
    camera_->SetFrames({Frame({1})});
    bool endedByEscape = false;
    QTimer::singleShot(0, [&] {
      Click(IDC_READ);
      camera_->WaitForGrabCount(3, std::chrono::seconds(5));
      // Focus is on a button, which leaves Escape to the window.
      QTest::keyClick(Control<QWidget>(IDC_UPDATE), Qt::Key_Escape);
      endedByEscape = !dlg_->isVisible();
      if (!endedByEscape) dlg_->close();  // ends the modal run, so that the test can fail
    });
    QCOMPARE(dlg_->DoModal(), int(CVarkoDlg::IDCANCEL));
    QVERIFY(endedByEscape);
    QVERIFY(camera_->GrabCount() >= 3);
    QVERIFY(!dlg_->isVisible());
    QVERIFY(!dlg_->Session().HasThread());
    QVERIFY(!camera_->IsOpen());
    QCOMPARE(camera_->CloseCount(), 1);
    QVERIFY(!View(IDC_PREVIEW)->HasBacking());
    QVERIFY(!View(IDC_RESULT)->HasBacking());
    QVERIFY(!dlg_->HasTemplatePicture());
    QVERIFY(messages_.isEmpty());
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
    // A template file that cannot be read leaves the template loaded before in force.
    QTest::newRow("missing template file") << 2 << "模板加载失败2!" << 3 << true;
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
    QCOMPARE(dlg_->Questions().size(), size_t{3});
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
    dlg_->SetTemplateFileChooser([chosen](QWidget*) { return chosen; });
    Click(IDC_TEMPLATE);
    QCOMPARE(messages_, message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(dlg_->Questions().size(), size_t(questions));
    QCOMPARE(dlg_->HasTemplatePicture(), picture);
    if (picture && kind != 0) QVERIFY(!IsAllWhite(View(IDC_RESULT)->BackingCopy()));
  }

  void answersButtonOpensTheAnswerDialog() {
    LoadGoodTemplate();
    quorvel::QuestionList unkeyed = dlg_->Questions();
    for (auto& q : unkeyed) q.keyMask = 0;
    dlg_->SetQuestions(unkeyed);
    // In the dialog (single choice by default), tick A for question 1, then finish.
    QTimer::singleShot(0, [] {
      QWidget* box = QApplication::activeModalWidget();
      QVERIFY(box && box->windowTitle() == QString("答案设置"));
      QTest::mouseClick(box->findChild<QAbstractButton*>(ControlName(1032)), Qt::LeftButton);
      QTest::mouseClick(box->findChild<QAbstractButton*>(ControlName(1003)), Qt::LeftButton);
    });
    Click(IDC_ANSWERS);
    // Taken, with a word on the questions still without an answer.
    QCOMPARE(messages_,
             QStringList{"答案已设置，但 6 题中有 5 题没有答案（第 2-6 题），这些题不得分。"});
    QCOMPARE(dlg_->Questions()[0].keyMask, 1);
    QCOMPARE(dlg_->Questions()[0].fullScore, 1.0f);
    QCOMPARE(dlg_->Questions()[1].keyMask, 0);  // rows without an answer keep their key
    messages_.clear();
    // Closing the dialog any other way keeps the key and says so, and what is in force.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    Click(IDC_ANSWERS);
    QCOMPARE(messages_, QStringList{"答案未设置\n原来的答案仍然有效（6 题中有 1 题有答案）。"});
    QCOMPARE(dlg_->Questions()[0].keyMask, 1);
  }

  void answersButton() {
    // Without a template.
    Click(IDC_ANSWERS);
    QCOMPARE(messages_, QStringList{"请先设置\"模板\"后,再进行此操作!"});
    messages_.clear();
    LoadGoodTemplate();
    const int keyBefore = dlg_->Questions()[0].keyMask;
    // Cancelled: the list stays.
    dlg_->SetAnswersDialogRunner([](QWidget*, quorvel::QuestionList& list) {
      list[0].keyMask = 8;
      return false;
    });
    Click(IDC_ANSWERS);
    QCOMPARE(messages_, QStringList{"答案未设置\n原来的答案仍然有效（6 题中有 6 题有答案）。"});
    QCOMPARE(dlg_->Questions()[0].keyMask, keyBefore);
    messages_.clear();
    // Without the notes: the bare message.
    dlg_->SetAnswerNotes(false);
    Click(IDC_ANSWERS);
    QCOMPARE(messages_, QStringList{"答案未设置"});
    dlg_->SetAnswerNotes(true);
    messages_.clear();
    // Confirmed: the dialog's copy replaces the list.
    dlg_->SetAnswersDialogRunner([](QWidget*, quorvel::QuestionList& list) {
      list[0].keyMask = 8;
      list[0].fullScore = 2.0f;
      return true;
    });
    Click(IDC_ANSWERS);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(dlg_->Questions()[0].keyMask, 8);
    QCOMPARE(dlg_->Questions()[0].fullScore, 2.0f);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
