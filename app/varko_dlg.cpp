#include "app/varko_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QUrl>
#include <clocale>
#include <opencv2/imgcodecs.hpp>

#include "app/app_settings.h"
#include "app/reading_loop.h"
#include "template/template_file.h"
#include "ui/answers/anser_dlg.h"
#include "ui/widgets/background.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_box.h"

namespace {

bool RunAnswersDialog(QWidget* parent, quorvel::QuestionList& list) {
  CAnserDlg answers(list, parent);
  if (answers.exec() != QDialog::Accepted) return false;
  list = answers.m_questionsCopy;
  return true;
}

QString ChooseJpgFile(QWidget* parent) {
  // Case-insensitive like the file systems the program's templates come from.
  return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                      QStringLiteral("图像文件(*.jpg *.JPG *.Jpg *.jpeg *.JPEG)"));
}

}  // namespace

CVarkoDlg::CVarkoDlg(QWidget* parent) : QDialog(parent) {
  m_hAppIcon = ProgramIcon("app");
  m_chooseTemplateFile = ChooseJpgFile;
  m_runAnswersDialog = RunAnswersDialog;
  OnInitDialog();
}

CVarkoDlg::~CVarkoDlg() {
  // Whatever ended the window, the reading thread is gone before the members it uses.
  StopReading();
  m_camera.Close();
}

void CVarkoDlg::OnInitDialog() {
  const QFont font = DialogFont(9);
  setFont(font);
  setWindowTitle(QStringLiteral("Quorvel(摄像头版)"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  setFixedSize(DialogRect(font, 0, 0, 575, 285).size());
  setWindowIcon(m_hAppIcon);

  auto place = [&](QWidget* w, int x, int y, int cx, int cy) {
    w->setGeometry(DialogRect(font, x, y, cx, cy));
  };

  // Creation order follows the window's layout; the tab order is set explicitly below.
  m_previewView = new CImageView(this);
  SetControlId(m_previewView, IDC_PREVIEW);
  place(m_previewView, 17, 31, 200, 150);
  m_resultView = new CImageView(this);
  SetControlId(m_resultView, IDC_RESULT);
  place(m_resultView, 237, 31, 320, 240);

  auto makeButton = [&](int id, const char* text, int x, int y, int cx, int cy) {
    auto* b = new CButtonST(this);
    SetControlId(b, id);
    b->setText(QString::fromUtf8(text));
    place(b, x, y, cx, cy);
    return b;
  };
  m_btnUpdate = makeButton(IDC_UPDATE, "软件更新", 502, 7, 54, 21);

  m_cameraList = new QComboBox(this);
  SetControlId(m_cameraList, IDC_CAMERAS);
  place(m_cameraList, 73, 16, 118, 12);
  m_cameraList->setMaxVisibleItems(6);

  auto* cameraLabel = new QLabel(QStringLiteral("1.摄像头预览:"), this);
  cameraLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  place(cameraLabel, 17, 17, 47, 10);

  auto* stepsGroup = new QGroupBox(this);
  place(stepsGroup, 17, 181, 200, 88);
  stepsGroup->lower();

  m_btnTemplate = makeButton(IDC_TEMPLATE, "2.模板设置", 31, 191, 54, 18);
  m_btnAnswers = makeButton(IDC_ANSWERS, "3.答案设置", 31, 216, 54, 18);
  m_btnRead = makeButton(IDC_READ, kCaptionStart, 31, 242, 54, 18);

  auto* scoreGroup = new QGroupBox(QStringLiteral("6.识别结果:"), this);
  place(scoreGroup, 105, 193, 105, 70);
  scoreGroup->lower();

  auto* resultLabel = new QLabel(QStringLiteral("5.识别效果图"), this);
  resultLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  place(resultLabel, 237, 16, 43, 10);

  m_scoreDisplay = new CDigiStatic(this);
  SetControlId(m_scoreDisplay, IDC_SCORE);
  place(m_scoreDisplay, 118, 206, 79, 49);

  setTabOrder(m_btnUpdate, m_cameraList);
  setTabOrder(m_cameraList, m_btnTemplate);
  setTabOrder(m_btnTemplate, m_btnAnswers);
  setTabOrder(m_btnAnswers, m_btnRead);
  for (QWidget* w : {static_cast<QWidget*>(m_previewView), static_cast<QWidget*>(m_resultView),
                     static_cast<QWidget*>(m_scoreDisplay)}) {
    w->setFocusPolicy(Qt::NoFocus);
  }

  m_pFrame = nullptr;
  m_templateImage.release();
  m_previewView->CreateBacking();
  m_resultView->CreateBacking();

  m_btnUpdate->SetIcon(ProgramIcon("info"));
  m_btnTemplate->SetIcon(ProgramIcon("landscape"));
  m_btnAnswers->SetIcon(ProgramIcon("pencil"));
  m_btnRead->SetIcon(ProgramIcon("bubble"));

  connect(m_btnUpdate, &QAbstractButton::clicked, this, &CVarkoDlg::OnUpdateClicked);
  connect(m_btnTemplate, &QAbstractButton::clicked, this, &CVarkoDlg::LoadTemplate);
  connect(m_btnAnswers, &QAbstractButton::clicked, this, &CVarkoDlg::OnAnswersClicked);
  connect(m_btnRead, &QAbstractButton::clicked, this, &CVarkoDlg::OnReadClicked);
  connect(m_cameraList, &QComboBox::currentIndexChanged, this, [this](int index) {
    m_cameraSelection = index;
    m_cameraCount = m_cameraList->count();
  });
  // Only a choice the user makes stops reading, not the list being filled.
  connect(m_cameraList, &QComboBox::activated, this, [this](int) { OnCameraSelChange(); });

  m_nKnownCameras = 0;
  m_bRunning = false;
  RefreshCameraList();

  if (!std::setlocale(LC_ALL, "zh_CN.UTF-8")) std::setlocale(LC_ALL, "C.UTF-8");

  m_scoreDisplay->SetSegmentColors(QColor(255, 0, 0), QColor(52, 0, 0));
  m_scoreDisplay->SetDisplayText(QStringLiteral("0.0"));
  m_scoreDisplay->SetSeeThrough(true);
  m_scoreDisplay->ChangeDigitStyle(0, CDigiStatic::SmoothSegments);
  m_scoreDisplay->ChangeDigitStyle(CDigiStatic::FourteenSegments, 0);
  m_scoreDisplay->ChangeDigitStyle(0, CDigiStatic::KeepAspect);
  m_scoreDisplay->ChangeDigitStyle(0, CDigiStatic::HideUnlit);

  m_btnUpdate->setFocus();
}

void CVarkoDlg::RefreshCameraList() {
  const int n = CCameraDS::DeviceCount();
  if (n == 0) return;
  if (n == m_nKnownCameras && m_cameraList->count() > 0) return;
  m_cameraList->clear();
  m_nKnownCameras = n;
  char buffer[32] = {};
  for (int i = 0; i < n; ++i) {
    CCameraDS::DeviceName(i, buffer);
    m_cameraList->insertItem(i, QString::fromUtf8(buffer));
  }
  if (m_cameraList->count() > 0) m_cameraList->setCurrentIndex(0);
  m_cameraCount = m_cameraList->count();
  m_cameraSelection = m_cameraList->currentIndex();
}

void CVarkoDlg::ReleaseViewImages() {
  m_previewView->ReleaseBacking();
  m_resultView->ReleaseBacking();
  m_templateImage.release();
}

void CVarkoDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBackground(this, painter);
  // The views are child widgets and repaint their own backing images.
}

QString CVarkoDlg::UpdatePageAddress() {
  return QStringLiteral(QUORVEL_UPDATE_URL);
}

void CVarkoDlg::OnUpdateClicked() {
  QDesktopServices::openUrl(QUrl(UpdatePageAddress()));
}

void CVarkoDlg::RequestStop() {
  m_stopRequested = true;
  m_bRunning = false;
}

void CVarkoDlg::StopReading() {
  RequestStop();
  if (!m_pReadingThread.joinable()) return;
  // The reading thread may be waiting for a caption change or a message box on this thread:
  // keep delivering those hand-overs (but no clicks) until it has ended.
  DeliverHandOversUntil([this] { return m_readingThreadDone.load(); });
  m_pReadingThread.join();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CVarkoDlg::PauseKeepingHandOvers(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  DeliverHandOversUntil([&] { return timer.elapsed() >= milliseconds; });
}

void CVarkoDlg::DeliverHandOversUntil(const std::function<bool()>& done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    QThread::msleep(2);
  }
}

void CVarkoDlg::LoadTemplate() {
  StopReading();
  const QString path = m_chooseTemplateFile ? m_chooseTemplateFile(this) : QString();
  if (path.isEmpty()) return;
  LoadTemplateFrom(path);
}

void CVarkoDlg::LoadTemplateFrom(const QString& picturePath) {
  StopReading();
  m_templateImage.release();
  const std::string path = picturePath.toStdString();
  m_templateImage = cv::imread(path, cv::IMREAD_GRAYSCALE);
  if (m_templateImage.empty()) {
    ShowMessage(this, QStringLiteral("模板加载失败1!"));
    return;
  }
  ShowInView(m_resultView, m_templateImage);
  m_questions.clear();
  if (!quorvel::ReadTemplateFile(m_questions, path + ".dat", quorvel::kQuestionKeyword)) {
    ShowMessage(this, QStringLiteral("模板加载失败2!"));
  }
}

void CVarkoDlg::OnAnswersClicked() {
  StopReading();
  if (m_templateImage.empty() || m_questions.empty()) {
    ShowMessage(this, QStringLiteral("请先设置\"模板\"后,再进行此操作!"));
    return;
  }
  quorvel::QuestionList copy = m_questions;
  if (m_runAnswersDialog && m_runAnswersDialog(this, copy)) {
    m_questions = std::move(copy);
  } else {
    ShowMessage(this, QStringLiteral("答案未设置"));
  }
}

void CVarkoDlg::OnReadClicked() {
  if (m_btnRead->text() == QString::fromUtf8(kCaptionStart)) {
    StopReading();
    m_btnRead->setText(QString::fromUtf8(kCaptionStop));
    m_stopRequested = false;
    m_readingThreadDone = false;
    m_pReadingThread = std::thread([this] {
      ReadingThreadProc(this);
      m_readingThreadDone = true;
    });
  } else {
    RequestStop();
    m_btnRead->setText(QString::fromUtf8(kCaptionStart));
  }
}

void CVarkoDlg::OnCameraSelChange() {
  RequestStop();
  m_btnRead->setText(QString::fromUtf8(kCaptionStart));
}

void CVarkoDlg::SetReadCaptionFromAnyThread(const QString& text) {
  if (QThread::currentThread() == thread()) {
    m_btnRead->setText(text);
  } else {
    HandOver([this, text] { m_btnRead->setText(text); }, false);
  }
}

void CVarkoDlg::ShowMessageFromAnyThread(const QString& text) {
  if (QThread::currentThread() == thread()) {
    ShowMessage(this, text);
  } else {
    HandOver([this, text] { ShowMessage(this, text); }, true);
  }
}

void CVarkoDlg::HandOver(std::function<void()> task, bool waitForIt) {
  uint64_t ticket;
  {
    std::lock_guard lock(m_handOverLock);
    m_handOvers.push_back(std::move(task));
    ticket = ++m_handOversPosted;
  }
  QMetaObject::invokeMethod(this, "RunHandOvers", Qt::QueuedConnection);
  if (!waitForIt) return;
  std::unique_lock lock(m_handOverLock);
  m_handOverDone.wait(lock, [&] { return m_handOversDone >= ticket; });
}

void CVarkoDlg::RunHandOvers() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(m_handOverLock);
      if (m_handOvers.empty()) return;
      task = std::move(m_handOvers.front());
      m_handOvers.pop_front();
    }
    task();
    {
      std::lock_guard lock(m_handOverLock);
      ++m_handOversDone;
    }
    m_handOverDone.notify_all();
  }
}

// Both the close box and the cancel that follows it stop, pause and release; after the close
// box there is nothing left to release the second time.
void CVarkoDlg::OnClose() {
  StopPauseAndRelease();
}

void CVarkoDlg::OnCancel() {
  StopPauseAndRelease();
}

void CVarkoDlg::StopPauseAndRelease() {
  RequestStop();
  PauseKeepingHandOvers(500);
  StopReading();
  ReleaseViewImages();
}

void CVarkoDlg::closeEvent(QCloseEvent* event) {
  OnClose();
  QDialog::closeEvent(event);  // turns the close into reject(), that is OnCancel
}

void CVarkoDlg::reject() {
  if (m_closing) return;
  m_closing = true;
  OnCancel();
  QDialog::reject();
  m_closing = false;
}

void CVarkoDlg::accept() {
  OnCancel();
  QDialog::accept();
}
