#include "app/varko_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <opencv2/imgcodecs.hpp>

#include "app/app_settings.h"
#include "app/stored_key.h"
#include "camera/device_name.h"
#include "camera/replay_backend.h"
#include "engine/frame_pipeline.h"
#include "template/load_template.h"
#include "template/orientation_mark.h"
#include "ui/answers/anser_dlg.h"
#include "ui/widgets/background.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_box.h"

namespace {

constexpr int kFontPoints = 9;
constexpr int kClosePauseMs = 500;  // the pause of a close, for the reading thread's last pass

QString ChooseJpgFile(QWidget* parent) {
  // The patterns stay out of the translated text, so that no translation can break them; they
  // are case-insensitive like the file systems the program's templates come from.
  const QString filter = QCoreApplication::translate("CVarkoDlg", "图像文件") +
                         QStringLiteral("(*.jpg *.JPG *.Jpg *.jpeg *.JPEG)");
  return ChooseFileToOpen(parent, QCoreApplication::translate("CVarkoDlg", "打开"), filter);
}

// Puts a control at a rectangle given in dialog units of its window's font.
void Place(QWidget* control, int x, int y, int cx, int cy) {
  control->setGeometry(DialogRect(control->parentWidget()->font(), x, y, cx, cy));
}

QLabel* MakeRightAlignedLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  return label;
}

bool HasAnyKey(const quorvel::QuestionList& questions) {
  return std::any_of(questions.begin(), questions.end(),
                     [](const quorvel::QuestionItem& q) { return q.keyMask != 0; });
}

// The numbers (1-based) of the questions without a key, runs joined: "2, 5-30".
QString UnansweredQuestions(const quorvel::QuestionList& questions, int& count) {
  QStringList runs;
  count = 0;
  for (size_t i = 0; i < questions.size();) {
    if (questions[i].keyMask != 0) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end + 1 < questions.size() && questions[end + 1].keyMask == 0) ++end;
    count += static_cast<int>(end - i + 1);
    runs << (end == i ? QString::number(i + 1) : QStringLiteral("%1-%2").arg(i + 1).arg(end + 1));
    i = end + 1;
  }
  return runs.join(QStringLiteral(", "));
}

// A text the reading session reported (its Chinese source) as the window shows it.
QString SessionText(const char* text) {
  return QCoreApplication::translate(kSessionTextContext, text);
}

// A camera's name as the list and the messages show it: a replayed folder says so in the
// window's language; the name itself stays the camera's, as the system or the replay gives it.
QString CameraCaption(const std::string& name) {
  const std::string_view prefix = quorvel::kReplayNamePrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return QString::fromStdString(name);
  return CVarkoDlg::tr("回放：%1").arg(QString::fromStdString(name.substr(prefix.size())));
}

}  // namespace

CVarkoDlg::CVarkoDlg()
    : QWidget(nullptr), m_follower([this](quorvel::TrackerEvent event) {
        // A copy of the event goes to the window's thread; the reading thread does not wait.
        HandOver([this, event = std::move(event)] { m_scoreKeeper->Take(event); },
                 HandOverWait::No);
      }) {
  m_hAppIcon = ProgramIcon("app");
  m_chooseTemplateFile = ChooseJpgFile;
  // The dialog offers a form list when the template has a form block; each form keeps its key.
  m_runAnswersDialog = [this](QWidget* parent, quorvel::QuestionList& list) {
    CAnserDlg answers(list, parent);
    answers.SetFormCount(m_extras.formBlock ? static_cast<int>(m_extras.formBlock->bubbles.size())
                                            : 1);
    for (const quorvel::FormKey& key : m_formKeys.forms) {
      if (key.form > 0) answers.SetFormKey(key.form, key);
    }
    if (answers.exec() != QDialog::Accepted) return false;
    list = answers.m_questionsCopy;
    if (answers.FormCount() > 1) SetFormKeys(answers.FormKeys());
    return true;
  };
  CreateControls();
  BindHandlers();
  m_session.AddObserver(this);
  m_session.AddObserver(&m_follower);
  m_session.SetThreadEndNotice([this] { emit readingThreadEnded(); });
  OnInitDialog();
}

CVarkoDlg::~CVarkoDlg() {
  // Whatever ended the window, the reading and preview threads are gone before the members they
  // report to.
  m_previewEnabled = false;
  StopPreview();
  StopReading();
}

// ---- Layout ----

void CVarkoDlg::CreateControls() {
  SetUpWindowFrame();
  // Creation order follows the window's layout; the tab order is set afterwards.
  CreateViews();
  CreateUpdateButton();
  CreateCameraChoice();
  CreateStepButtons();
  CreateScoreGroup();
  CreateRecordingControls();
  SetTabOrder();
}

void CVarkoDlg::SetUpWindowFrame() {
  const QFont font = DialogFont(kFontPoints);
  setFont(font);
  setWindowTitle(tr("Quorvel(摄像头版)"));
  // A normal window, so that window managers give it a minimise box and a task-bar entry; no
  // maximise box, fixed size.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  setFixedSize(DialogRect(font, 0, 0, 575, 285).size());
}

void CVarkoDlg::CreateViews() {
  m_previewView = new CImageView(this);
  SetControlId(m_previewView, IDC_PREVIEW);
  Place(m_previewView, 17, 31, 200, 150);
  m_stopNote = new QLabel(this);
  m_stopNote->setObjectName(QStringLiteral("stopNote"));
  m_stopNote->setWordWrap(true);
  m_stopNote->setMargin(3);
  m_stopNote->setStyleSheet(
      QStringLiteral("QLabel { background: #e65100; color: white; font-weight: bold; }"));
  Place(m_stopNote, 17, 160, 200, 21);
  m_stopNote->hide();
  m_resultView = new CImageView(this);
  SetControlId(m_resultView, IDC_RESULT);
  Place(m_resultView, 237, 31, 320, 240);
}

void CVarkoDlg::CreateUpdateButton() {
  m_btnUpdate = new CButtonST(this);
  SetControlId(m_btnUpdate, IDC_UPDATE);
  m_btnUpdate->setText(tr("软件更新"));
  Place(m_btnUpdate, 502, 7, 54, 21);
}

void CVarkoDlg::CreateCameraChoice() {
  m_cameraList = new QComboBox(this);
  SetControlId(m_cameraList, IDC_CAMERAS);
  Place(m_cameraList, 73, 16, 118, 12);
  m_cameraList->setMaxVisibleItems(6);

  Place(MakeRightAlignedLabel(this, tr("1.摄像头预览:")), 17, 17, 47, 10);

  // Right of the camera list, in the free strip above the views.
  m_chkPreview = new QCheckBox(tr("预览"), this);
  m_chkPreview->setObjectName(QStringLiteral("previewBox"));
  m_chkPreview->setChecked(true);
  Place(m_chkPreview, 195, 17, 40, 10);
}

void CVarkoDlg::CreateStepButtons() {
  auto* stepsGroup = new QGroupBox(this);
  Place(stepsGroup, 17, 181, 200, 88);
  stepsGroup->lower();

  auto makeButton = [this](int id, const QString& text, int y) {
    auto* b = new CButtonST(this);
    SetControlId(b, id);
    b->setText(text);
    Place(b, 31, y, 54, 18);
    return b;
  };
  m_btnTemplate = makeButton(IDC_TEMPLATE, tr("2.模板设置"), 191);
  m_btnAnswers = makeButton(IDC_ANSWERS, tr("3.答案设置"), 216);
  m_btnRead = makeButton(IDC_READ, SessionText(kCaptionStart), 242);
}

void CVarkoDlg::CreateScoreGroup() {
  auto* scoreGroup = new QGroupBox(tr("6.识别结果:"), this);
  Place(scoreGroup, 105, 193, 105, 70);
  scoreGroup->lower();

  Place(MakeRightAlignedLabel(this, tr("5.识别效果图")), 237, 16, 43, 10);

  m_scoreDisplay = new CDigiStatic(this);
  SetControlId(m_scoreDisplay, IDC_SCORE);
  Place(m_scoreDisplay, 118, 206, 79, 49);

  // The free strip under the step buttons and the digits: whose sheet the digits show.
  m_sheetOwner = new QLabel(this);
  m_sheetOwner->setObjectName(QStringLiteral("sheetOwner"));
  Place(m_sheetOwner, 17, 272, 200, 10);
}

// In the free strip above the result view, right of its label, and the free line below it.
void CVarkoDlg::CreateRecordingControls() {
  m_btnResults = new CButtonST(this);
  m_btnResults->setObjectName(QStringLiteral("resultsButton"));
  m_btnResults->setText(tr("5.成绩记录"));
  Place(m_btnResults, 300, 9, 60, 18);
  m_chkRecord = new QCheckBox(tr("记录成绩"), this);
  m_chkRecord->setObjectName(QStringLiteral("recordBox"));
  m_chkRecord->setChecked(true);
  Place(m_chkRecord, 370, 13, 70, 10);
  m_recordStatus = new QLabel(this);
  m_recordStatus->setObjectName(QStringLiteral("recordStatus"));
  Place(m_recordStatus, 237, 273, 320, 10);
  // Over the top of both views, the whole text wrapped: a failure must not be a line cut off at
  // the window's edge while the score goes on.
  m_recordAlert = new QLabel(this);
  m_recordAlert->setObjectName(QStringLiteral("recordingAlert"));
  m_recordAlert->setWordWrap(true);
  m_recordAlert->setMargin(4);
  m_recordAlert->setStyleSheet(
      QStringLiteral("QLabel { background: #c62828; color: white; font-weight: bold; }"));
  m_recordAlert->setGeometry(DialogRect(font(), 17, 31, 540, 22));
  m_recordAlert->hide();
  m_scoreKeeper = new ScoreKeeper(m_previewView, this);
  connect(m_scoreKeeper, &ScoreKeeper::statusChanged, this, &CVarkoDlg::OnKeeperStatus);
  // A sheet that could not be recorded (a full disk, a book gone bad) raises the alert; the next
  // one that is recorded takes it away.
  connect(m_scoreKeeper, &ScoreKeeper::sheetRefused, this, [this](const QString& status) {
    ShowRecordingAlert(status + QLatin1Char('\n') +
                       tr("这张卷子没有记录，请把它再放一次，或在成绩记录中补上。"));
  });
  connect(m_scoreKeeper, &ScoreKeeper::sheetRecorded, m_recordAlert, &QWidget::hide);
}

void CVarkoDlg::OnKeeperStatus(const QString& status) {
  // The keeper speaks of the sheet the tracker decided on, which is the one on the digits: its
  // events follow that sheet's passes on this thread. Before any sheet it speaks of the run.
  SetSheetLine(status, m_shownSheet.has_value());
}

void CVarkoDlg::ShowRecordingAlert(const QString& text) {
  m_recordAlert->setText(text);
  const int width = m_recordAlert->width();
  m_recordAlert->resize(width, std::max(m_recordAlert->heightForWidth(width), 0));
  m_recordAlert->show();
  m_recordAlert->raise();
}

void CVarkoDlg::SetTabOrder() {
  setTabOrder(m_btnUpdate, m_cameraList);
  setTabOrder(m_cameraList, m_btnTemplate);
  setTabOrder(m_btnTemplate, m_btnAnswers);
  setTabOrder(m_btnAnswers, m_btnRead);
  setTabOrder(m_btnRead, m_btnResults);
  setTabOrder(m_btnResults, m_chkRecord);
  setTabOrder(m_chkRecord, m_chkPreview);  // the steps' order first
  for (QWidget* w : {static_cast<QWidget*>(m_previewView), static_cast<QWidget*>(m_resultView),
                     static_cast<QWidget*>(m_scoreDisplay)}) {
    w->setFocusPolicy(Qt::NoFocus);
  }
}

void CVarkoDlg::BindHandlers() {
  connect(m_btnUpdate, &QAbstractButton::clicked, this, &CVarkoDlg::OnUpdateClicked);
  connect(m_btnTemplate, &QAbstractButton::clicked, this, &CVarkoDlg::LoadTemplate);
  connect(m_btnAnswers, &QAbstractButton::clicked, this, &CVarkoDlg::OnAnswersClicked);
  connect(m_btnRead, &QAbstractButton::clicked, this, &CVarkoDlg::OnReadClicked);
  connect(m_btnResults, &QAbstractButton::clicked, this, &CVarkoDlg::OnResultsClicked);
  // Switched off, events of a run still going are dropped at once.
  connect(m_chkRecord, &QCheckBox::toggled, this, [this](bool on) {
    if (on) return;
    m_scoreKeeper->EndRecording();
    m_recordAlert->hide();
  });
  connect(m_chkPreview, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) {
      StopPreview();
    } else if (!m_session.HasThread() || m_session.ThreadEnded()) {
      StartPreviewIfIdle();
    }
  });
  // A new selection stops reading; picking the entry already selected does not. Filling the
  // list blocks the signal (RefreshCameraList).
  connect(m_cameraList, &QComboBox::currentIndexChanged, this, [this] { OnCameraSelChange(); });
}

// ---- Start-up ----

void CVarkoDlg::OnInitDialog() {
  setWindowIcon(m_hAppIcon);
  m_templateImage.release();
  CreateViewImages();
  SetUpStepButtons();
  m_session.SetKnownCameras(0);
  RefreshCameraList();
  SetUpScoreDisplay();
  m_btnUpdate->setFocus();
}

void CVarkoDlg::CreateViewImages() {
  m_previewView->CreateBacking();
  m_resultView->CreateBacking();
}

void CVarkoDlg::SetUpStepButtons() {
  m_btnUpdate->SetIcon(ProgramIcon("info"));
  m_btnTemplate->SetIcon(ProgramIcon("landscape"));
  m_btnAnswers->SetIcon(ProgramIcon("pencil"));
  m_btnRead->SetIcon(ProgramIcon("bubble"));
}

void CVarkoDlg::SetUpScoreDisplay() {
  m_scoreDisplay->SetSegmentColors(QColor(255, 0, 0), QColor(52, 0, 0));
  m_scoreDisplay->SetDisplayText(QStringLiteral("0.0"));
  m_scoreDisplay->SetSeeThrough(true);
  m_scoreDisplay->ChangeDigitStyle(0, CDigiStatic::SmoothSegments);
  m_scoreDisplay->ChangeDigitStyle(CDigiStatic::FourteenSegments, 0);
  m_scoreDisplay->ChangeDigitStyle(0, CDigiStatic::KeepAspect);
  m_scoreDisplay->ChangeDigitStyle(0, CDigiStatic::HideUnlit);
}

void CVarkoDlg::RefreshCameraList() {
  const int n = CCameraDS::DeviceCount();
  if (n == 0) return;
  if (n == m_session.KnownCameras() && m_cameraList->count() > 0) return;
  // Filling the list is not a choice of the user: it must not stop reading.
  const QSignalBlocker filling(m_cameraList);
  m_cameraList->clear();
  m_session.SetKnownCameras(n);
  char buffer[quorvel::kDeviceNameMaxBytes + 1] = {};
  for (int i = 0; i < n; ++i) {
    CCameraDS::DeviceName(i, buffer);
    m_cameraList->insertItem(i, CameraCaption(buffer), QString::fromUtf8(buffer));
  }
  if (m_cameraList->count() > 0) m_cameraList->setCurrentIndex(0);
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

void CVarkoDlg::SetTemplateFileChooser(TemplateFileChooser chooser) {
  m_chooseTemplateFile = std::move(chooser);
}

void CVarkoDlg::SetAnswersDialogRunner(AnswersDialogRunner runner) {
  m_runAnswersDialog = std::move(runner);
}

// ---- Handlers ----

void CVarkoDlg::OnUpdateClicked() {
  QDesktopServices::openUrl(QUrl(UpdatePageAddress()));
}

void CVarkoDlg::LoadTemplate() {
  StopReading();
  const QString path = m_chooseTemplateFile ? m_chooseTemplateFile(this) : QString();
  if (path.isEmpty()) return;
  LoadTemplateFrom(path);
}

void CVarkoDlg::LoadTemplateFrom(const QString& picturePath) {
  StopReading();
  // What is in force until the new template has loaded whole.
  cv::Mat previousImage = m_templateImage;
  m_templateImage.release();
  const std::string path = picturePath.toStdString();
  m_templateImage = cv::imread(path, cv::IMREAD_GRAYSCALE);
  if (m_templateImage.empty()) {
    ShowMessage(this, tr("模板加载失败1!"));
    return;
  }
  ShowInView(m_resultView, m_templateImage);
  // The number block, the form block and the orientation mark are read beside the questions and
  // never refuse a template: bad number lines only mean that no number is read, a bad orientation
  // line that sheets are taken as they lie, a bad form line that no form is read (every sheet
  // then waits for a look). One reading of the file gives the blocks and the questions, which
  // the question reader reads as it always has.
  quorvel::TemplateLoad load = quorvel::LoadTemplate(path + ".dat");
  if (!load.questionsOk) {
    // The questions read before the bad line are not a template: the one loaded before (or
    // none) stays in force, picture, questions, key and all.
    m_templateImage = previousImage;
    if (!m_templateImage.empty()) {
      ShowInView(m_resultView, m_templateImage);
    } else {
      m_questions.clear();
      m_extras = {};
      m_templatePath.clear();
      ShowInView(m_resultView, cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)));  // white
    }
    ShowMessage(this, tr("模板加载失败2!"));
    return;
  }
  m_templatePath = picturePath;
  m_questions = std::move(load.questions);
  m_extras = std::move(load.extras);
  m_formKeys = {};
  OfferStoredKey(picturePath);
}

void CVarkoDlg::OfferStoredKey(const QString& picturePath) {
  // Without recording there is no book to ask: the program's old behaviour, an empty key.
  if (!IsRecording()) return;
  std::string exam;
  if (!TakeStoredKey(m_scoreKeeper->BookPath().toStdString(), picturePath.toStdString(),
                     m_questions, exam, &m_formKeys)) {
    return;
  }
  SetSheetLine(
      tr("已载入考试“%1”上次使用的答案，可在“3.答案设置”中修改").arg(QString::fromStdString(exam)),
      false);
}

void CVarkoDlg::SetFormKeys(quorvel::ExamKeys keys) {
  StopReading();
  m_formKeys = std::move(keys);
}

quorvel::ExamKeys CVarkoDlg::FormKeysOfRun() const {
  if (!m_extras.formBlock || m_formKeys.forms.size() < 2) return {};
  quorvel::ExamKeys keys = m_formKeys;
  keys.forms[0] = {0, quorvel::AnswerKeyOf(m_questions), {}, {}, 0};
  return keys;
}

void CVarkoDlg::SetQuestions(quorvel::QuestionList questions) {
  StopReading();
  m_questions = std::move(questions);
}

void CVarkoDlg::OnAnswersClicked() {
  StopReading();
  if (m_templateImage.empty() || m_questions.empty()) {
    ShowMessage(this, tr("请先设置\"模板\"后,再进行此操作!"));
    return;
  }
  quorvel::QuestionList copy = m_questions;
  if (m_runAnswersDialog && m_runAnswersDialog(this, copy)) {
    m_questions = std::move(copy);
    const QString note = AnswersTakenNote();
    if (!note.isEmpty()) ShowMessage(this, note);
  } else {
    ShowMessage(this, AnswersKeptNote());
  }
}

QString CVarkoDlg::AnswersTakenNote() const {
  if (!m_answerNotes) return QString();
  int unanswered = 0;
  const QString which = UnansweredQuestions(m_questions, unanswered);
  if (unanswered == 0) return QString();
  return tr("答案已设置，但 %1 题中有 %2 题没有答案（第 %3 题），这些题不得分。")
      .arg(m_questions.size())
      .arg(unanswered)
      .arg(which);
}

QString CVarkoDlg::AnswersKeptNote() const {
  const QString notSet = tr("答案未设置");
  if (!m_answerNotes || !HasAnyKey(m_questions)) return notSet;
  int unanswered = 0;
  UnansweredQuestions(m_questions, unanswered);
  return notSet + QLatin1Char('\n') +
         tr("原来的答案仍然有效（%1 题中有 %2 题有答案）。")
             .arg(m_questions.size())
             .arg(static_cast<int>(m_questions.size()) - unanswered);
}

void CVarkoDlg::OnReadClicked() {
  if (m_btnRead->text() == SessionText(kCaptionStart)) {
    StopReading();
    if (RefuseRecordingWithoutKey()) return;
    StopPreview();  // the run opens the camera itself
    m_btnRead->setText(SessionText(kCaptionStop));
    m_stopNote->hide();
    ResetShownSheet();
    BeginRecording();
    StartLens();
    std::vector<quorvel::QuestionList> formLists;
    if (!quorvel::FormQuestionLists(FormKeysOfRun(), m_questions, formLists, nullptr)) {
      formLists.clear();  // a form's key that does not fit: every sheet with form A's key
    }
    m_session.SetFormLists(std::move(formLists));
    m_session.Start(m_questions, CameraChoice{m_cameraList->count(), m_cameraList->currentIndex()},
                    m_extras, m_cameraLens ? &*m_cameraLens : nullptr);
  } else {
    RequestStop();
    m_btnRead->setText(SessionText(kCaptionStart));
  }
}

bool CVarkoDlg::RefuseRecordingWithoutKey() {
  // Reading without recording stays what it always was: any list with questions reads.
  if (!IsRecording() || m_questions.empty() || HasAnyKey(m_questions)) return false;
  ShowMessage(this, SessionText(kMessageNoTemplate));
  return true;
}

void CVarkoDlg::BeginRecording() {
  // Only a run that can start records: a refused start opens no book.
  const bool canRead = HasTemplatePicture() && !m_questions.empty() && m_cameraList->count() > 0;
  const bool recording =
      IsRecording() && canRead &&
      m_scoreKeeper->BeginRun(m_templatePath, m_questions, m_cameraList->currentData().toString(),
                              FormKeysOfRun());
  if (!recording) m_scoreKeeper->EndRecording();
  // A run that should record but cannot says so over the views for as long as it reads: the
  // book refused, or a picture that failed to load left the questions without their template.
  const bool runStarts = !m_questions.empty() && m_cameraList->count() > 0;
  if (IsRecording() && runStarts && !recording) {
    const QString why = canRead ? m_scoreKeeper->Status() : tr("成绩记录已关闭：没有载入模板图片");
    ShowRecordingAlert(why + QLatin1Char('\n') + tr("读卡继续，但成绩不会被记录。"));
  } else {
    m_recordAlert->hide();
  }
  m_follower.BeginRun(recording ? SheetFollower::Following::kOn : SheetFollower::Following::kOff,
                      m_templateImage, m_questions, m_extras);
}

void CVarkoDlg::OnResultsClicked() {
  m_scoreKeeper->ShowResultsWindow();
}

void CVarkoDlg::OnCameraSelChange() {
  RequestStop();
  m_btnRead->setText(SessionText(kCaptionStart));
  // A preview goes on with the camera now chosen; a run's end starts it by itself.
  if (m_preview.Running()) StartPreviewIfIdle();
}

void CVarkoDlg::EnablePreview() {
  m_previewEnabled = true;
  StartPreviewIfIdle();
}

void CVarkoDlg::StartPreviewIfIdle() {
  if (!m_previewEnabled || !m_chkPreview->isChecked() || m_cameraList->count() == 0) return;
  if (m_btnRead->text() != SessionText(kCaptionStart)) return;
  m_preview.Start(m_cameraList->currentIndex(),
                  [this](cv::Mat gray) { HandOverPicture(kPreviewView, std::move(gray)); });
}

// ---- The reading thread ----

void CVarkoDlg::RequestStop() {
  m_session.RequestStop();
}

void CVarkoDlg::StopReading() {
  m_session.RequestStop();
  if (!m_session.HasThread()) return;
  // The reading thread may be waiting for a caption change or a message box on this thread:
  // keep delivering those hand-overs (but no clicks) until it has ended.
  WaitForReadingThread();
  m_session.Join();
  KeepLens();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CVarkoDlg::StartLens() {
  m_cameraLens.reset();
  // The exact locator straightens by the four corners alone: no lens is learnt or used.
  if (quorvel::DefaultLocatorOptions().exact || m_cameraList->count() == 0) return;
  const int index = m_cameraList->currentIndex();
  // Only a camera the system can tell apart (by the port it is plugged into) keeps its lens from
  // run to run; a replayed folder or a camera without a bus path learns it anew each run.
  const quorvel::CameraIdentity camera{m_cameraList->currentData().toString().toStdString(),
                                       CCameraDS::DeviceBusPath(index)};
  m_cameraLens.emplace(m_lensStore, camera, cv::Size(quorvel::kFrameWidth, quorvel::kFrameHeight));
}

void CVarkoDlg::KeepLens() {
  if (m_cameraLens && !m_cameraLens->Identity().busPath.empty()) m_cameraLens->Keep(m_lensStore);
}

void CVarkoDlg::PauseKeepingHandOvers(int milliseconds) {
  QEventLoop pause;
  QTimer::singleShot(milliseconds, &pause, &QEventLoop::quit);
  pause.exec(QEventLoop::ExcludeUserInputEvents);
}

void CVarkoDlg::WaitForReadingThread() {
  QEventLoop wait;
  connect(this, &CVarkoDlg::readingThreadEnded, &wait, &QEventLoop::quit);
  // The end of a thread waited for before may still be queued and end one round early: the
  // session's state says whether this one has ended.
  while (!m_session.ThreadEnded()) wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void CVarkoDlg::OnScoreText(const std::string& text) {
  HandOver([this, text] { m_scoreDisplay->SetDisplayText(QString::fromStdString(text)); },
           HandOverWait::No);
}

void CVarkoDlg::OnPreviewPicture(cv::Mat picture) {
  HandOverPicture(kPreviewView, std::move(picture));
}

void CVarkoDlg::OnResultPicture(cv::Mat picture) {
  HandOverPicture(kResultView, std::move(picture));
}

void CVarkoDlg::HandOverPicture(PictureView view, cv::Mat picture) {
  const uint64_t number = ++m_newestPicture[view];
  HandOver(
      [this, view, number, picture = std::move(picture)] {
        if (number != m_newestPicture[view].load()) return;  // a newer one follows
        ShowInView(view == kPreviewView ? m_previewView : m_resultView, picture);
      },
      HandOverWait::No);
}

void CVarkoDlg::OnPass(const quorvel::FrameOutcome& outcome, const quorvel::QuestionList*,
                       const quorvel::NumberReading* number) {
  PassSeen seen = PassSeen::kEmpty;
  ShownSheet sheet;
  if (outcome.located) {
    seen = PassSeen::kLocated;
    sheet.score = outcome.scoreText;
    if (number) sheet.number = number->number;
  } else if (outcome.statusText == quorvel::kStatusUpsideDown) {
    seen = PassSeen::kTurned;
  } else if (outcome.statusText == quorvel::kStatusMoving) {
    seen = PassSeen::kMoving;
  }
  HandOver([this, seen, sheet = std::move(sheet)] { ShowPass(seen, sheet); }, HandOverWait::No);
}

void CVarkoDlg::OnRunStopped(const char* why, const std::string& camera) {
  HandOver(
      [this, why, camera] {
        m_stopNote->setText(SessionText(why).arg(CameraCaption(camera)));
        m_stopNote->show();
        m_stopNote->raise();
      },
      HandOverWait::No);
}

void CVarkoDlg::ResetShownSheet() {
  m_shownSheet.reset();
  m_sheetTurned = false;
  m_maxScore = 0.0f;
  for (const quorvel::QuestionItem& q : m_questions) m_maxScore += q.fullScore;
  m_sheetOwner->clear();
  ShowSheetLine();
}

void CVarkoDlg::ShowPass(PassSeen seen, const ShownSheet& sheet) {
  switch (seen) {
    case PassSeen::kLocated:
      m_sheetTurned = false;
      m_shownSheet = sheet;
      ShowSheetOwner(sheet);
      break;
    case PassSeen::kTurned:
      m_sheetTurned = true;
      break;
    case PassSeen::kEmpty:
      m_sheetTurned = false;  // the turned sheet was taken away
      break;
    case PassSeen::kMoving:  // a sheet being turned round moves: the line waits for it
      break;
  }
  ShowSheetLine();
}

void CVarkoDlg::SetSheetLine(const QString& text, bool aboutShownSheet) {
  m_lineText = text;
  m_lineSheet = aboutShownSheet ? m_shownSheet : std::nullopt;
  ShowSheetLine();
}

void CVarkoDlg::ShowSheetLine() {
  if (m_sheetTurned) {
    // Said on the line in the window's own colours: the picture's status text may be drawn
    // white on white paper.
    m_recordStatus->setStyleSheet(
        QStringLiteral("QLabel { background: #fff3c4; color: #b71c1c; font-weight: bold; }"));
    m_recordStatus->setText(tr("这张卷子放反了：请转过来"));
    return;
  }
  m_recordStatus->setStyleSheet(QString());
  // What the keeper said of a sheet that has left the digits is not said of the one now there.
  const bool sameSheet = !m_lineSheet || m_lineSheet == m_shownSheet;
  const QString line = sameSheet ? m_lineText : QString();
  // A book's path can be longer than the line: its middle gives way, the whole line is the tip.
  m_recordStatus->setText(
      m_recordStatus->fontMetrics().elidedText(line, Qt::ElideMiddle, m_recordStatus->width()));
  m_recordStatus->setToolTip(line);
}

void CVarkoDlg::ShowSheetOwner(const ShownSheet& sheet) {
  QStringList parts;
  if (!sheet.number.empty()) {
    const QString number = QString::fromStdString(sheet.number);
    parts << tr("学号 %1").arg(number);
    const QString name = m_scoreKeeper->RosterName(sheet.number);
    if (!name.isEmpty()) parts << name;
  }
  parts << QStringLiteral("%1 / %2").arg(QString::fromStdString(sheet.score),
                                         QString::number(m_maxScore, 'g', 6));
  m_sheetOwner->setText(parts.join(QStringLiteral("  ")));
}

// The session's Chinese texts are translated on the window's thread, like every other text.
void CVarkoDlg::OnReadCaption(const std::string& caption) {
  HandOver(
      [this, caption] {
        m_btnRead->setText(SessionText(caption.c_str()));
        // The run has closed its camera before it puts the caption back.
        if (caption == kCaptionStart) StartPreviewIfIdle();
      },
      HandOverWait::No);
}

void CVarkoDlg::OnMessage(const std::string& text, const std::string& reason) {
  HandOver(
      [this, text, reason] {
        QString shown = SessionText(text.c_str());
        if (!reason.empty()) shown += QLatin1Char('\n') + QString::fromLocal8Bit(reason);
        ShowMessage(this, shown);
      },
      HandOverWait::UntilDone);
}

void CVarkoDlg::HandOver(std::function<void()> task, HandOverWait wait) {
  if (QThread::currentThread() == thread()) {
    task();
    return;
  }
  uint64_t ticket;
  {
    std::lock_guard lock(m_handOverLock);
    m_handOvers.push_back(std::move(task));
    ticket = ++m_handOversPosted;
  }
  QMetaObject::invokeMethod(this, "RunHandOvers", Qt::QueuedConnection);
  if (wait == HandOverWait::No) return;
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

// ---- Closing ----

int CVarkoDlg::DoModal() {
  show();
  QEventLoop loop;
  m_modalLoop = &loop;
  m_modalResult = IDCANCEL;
  loop.exec(QEventLoop::DialogExec);
  m_modalLoop = nullptr;
  return m_modalResult;
}

void CVarkoDlg::EndModalRun(ModalResult result) {
  m_modalResult = result;
  hide();
  if (m_modalLoop) m_modalLoop->quit();
}

// Both the close box and the cancel that follows it stop, pause (while a reading thread works)
// and release; after the close box there is nothing left to release the second time.
void CVarkoDlg::OnClose() {
  StopPauseAndRelease();
  OnCancel();  // what the close box turns into
}

void CVarkoDlg::OnCancel() {
  StopPauseAndRelease();
  EndModalRun(IDCANCEL);
}

void CVarkoDlg::StopPauseAndRelease() {
  m_previewEnabled = false;  // a closing window previews no more
  StopPreview();
  RequestStop();
  // The pause is for a reading thread's last pass; without one it would only delay the close.
  const bool threadWorks = m_session.HasThread() && !m_session.ThreadEnded();
  if (threadWorks || m_closePause == ClosePause::kAlways) {
    ++m_closePausesTaken;
    PauseKeepingHandOvers(kClosePauseMs);
  }
  StopReading();
  ReleaseViewImages();
}

void CVarkoDlg::closeEvent(QCloseEvent* event) {
  if (m_closing) {
    event->ignore();  // the close in progress ends the window
    return;
  }
  m_closing = true;
  OnClose();
  m_closing = false;
  event->accept();
}

void CVarkoDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (m_closing) return;
    m_closing = true;
    OnCancel();
    m_closing = false;
    return;
  }
  QWidget::keyPressEvent(event);
}
