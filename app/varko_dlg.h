// The main window: camera list, the numbered step buttons, the preview and result views and the
// score display. It owns everything that outlives one reading run and starts and stops the
// reading thread.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <opencv2/core.hpp>
#include <thread>

#include "app/image_view.h"
#include "camera/camera_ds.h"
#include "template/question_list.h"
#include "ui/display/digi_static.h"
#include "ui/widgets/button_st.h"

// Fixed control numbers of the main window.
enum MainWindowControl {
  IDC_PREVIEW = 1000,
  IDC_RESULT = 1001,
  IDC_UPDATE = 1003,
  IDC_TEMPLATE = 1004,
  IDC_ANSWERS = 1005,
  IDC_READ = 1006,
  IDC_CAMERAS = 1007,
  IDC_SCORE = 1040,
};

inline constexpr const char* kCaptionStart = "4.开始读卡";
inline constexpr const char* kCaptionStop = "4.停止读卡";

class CVarkoDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CVarkoDlg(QWidget* parent = nullptr);
  ~CVarkoDlg() override;

  // Button handlers; public so that the program's start-up and tests can drive them.
  void OnUpdateClicked();
  void LoadTemplate();
  void OnAnswersClicked();
  void OnReadClicked();
  void OnCameraSelChange();

  // Loads a template picture and its ".dat" file as LoadTemplate does after the file dialog.
  void LoadTemplateFrom(const QString& picturePath);

  void RefreshCameraList();
  void ReleaseViewImages();

  // Clears m_bRunning and waits for the reading thread's end while the thread's hand-overs
  // (captions, message boxes, view updates) keep being delivered.
  void StopReading();
  // Asks a running or starting reading thread to end after its current pass; does not wait.
  void RequestStop();
  bool IsReadingThreadAlive() const { return m_pReadingThread.joinable(); }

  // Where LoadTemplate asks for a picture; tests replace the file dialog. An empty result is a
  // cancelled dialog.
  std::function<QString(QWidget*)> m_chooseTemplateFile;
  // Runs the answer settings dialog on a copy of the list; true with the new list on OK.
  std::function<bool(QWidget*, quorvel::QuestionList&)> m_runAnswersDialog;

  // Members shared with the reading thread and the template command. The reading thread uses
  // them only while a run lasts; the window changes none of them before that thread has ended.
  QIcon m_hAppIcon;
  CImageView* m_previewView = nullptr;
  CImageView* m_resultView = nullptr;
  cv::Mat* m_pFrame = nullptr;
  CCameraDS m_camera;
  std::atomic<bool> m_bRunning{false};
  // Set by every stop request, cleared by a start click. The reading thread sets m_bRunning
  // only after its first checks; a stop that came before would otherwise be lost and the run
  // would never end.
  std::atomic<bool> m_stopRequested{false};
  std::thread m_pReadingThread;
  std::atomic<bool> m_readingThreadDone{true};
  CButtonST* m_btnUpdate = nullptr;
  CButtonST* m_btnTemplate = nullptr;
  CButtonST* m_btnAnswers = nullptr;
  CButtonST* m_btnRead = nullptr;
  QComboBox* m_cameraList = nullptr;
  std::atomic<int> m_cameraCount{0};       // entries of m_cameraList, readable from any thread
  std::atomic<int> m_cameraSelection{-1};  // its current position, readable from any thread
  std::atomic<int> m_nKnownCameras{0};
  quorvel::QuestionList m_questions;
  cv::Mat m_templateImage;
  CDigiStatic* m_scoreDisplay = nullptr;

  // Divides the pause after each pass; only soak runs raise it, to reach many passes quickly.
  int m_pauseDivisor = 1;

  // Hand-overs from the reading thread to the window's thread.
  void SetReadCaptionFromAnyThread(const QString& text);
  void ShowMessageFromAnyThread(const QString& text);  // returns when the box is closed

  // The update page; fixed when the program is built.
  static QString UpdatePageAddress();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Work the reading thread hands to the window's thread, run there in order. A queue of our
  // own, announced by a queued call, keeps the hand-over visible to thread checkers.
  void HandOver(std::function<void()> task, bool waitForIt);
  Q_INVOKABLE void RunHandOvers();
  std::mutex m_handOverLock;  // protects m_handOvers, m_handOversPosted, m_handOversDone
  std::condition_variable m_handOverDone;
  std::deque<std::function<void()>> m_handOvers;
  uint64_t m_handOversPosted = 0;
  uint64_t m_handOversDone = 0;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Escape, or the close box after OnClose
  void accept() override;

 private:
  void OnInitDialog();
  void PauseKeepingHandOvers(int milliseconds);
  // Delivers hand-overs from the reading thread (no user input) until done() is true.
  void DeliverHandOversUntil(const std::function<bool()>& done);
  void StopPauseAndRelease();
  void OnClose();
  void OnCancel();
  bool m_closing = false;
};
