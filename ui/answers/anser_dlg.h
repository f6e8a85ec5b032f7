// The answer settings window ("答案设置"): the teacher enters the answer key and the points of
// every question, in the grid or one row at a time through the left panel. It works on its own
// copy of the main window's question list, written back only by "完成设置".
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "template/question_list.h"

class CButtonST;
class CComboListCtrl;
class QCheckBox;
class QComboBox;
class QPushButton;

class CAnserDlg : public QDialog {
  Q_OBJECT
 public:
  // Control ids of the window's layout; tests find the controls by them ("id1007", ...).
  enum ControlId {
    kIdFinish = 1003,
    kIdSync = 1004,
    kIdQuestion = 1007,
    kIdType = 1008,
    kIdFullScore = 1009,
    kIdPartialScore = 1010,
    kIdGrid = 1028,
    kIdOptionA = 1032,  // B, C and D follow
  };
  // Grid columns.
  enum Column { kColNumber, kColAnswer, kColFull, kColPartial, kColWrong, kColumnCount };

  // Takes a copy of questions; nothing of the records is read before "完成设置".
  CAnserDlg(const quorvel::QuestionList& questions, QWidget* parent = nullptr);

  // The dialog's own list: keys and points of the rows with an answer are written into it just
  // before the dialog ends with Accepted; the owner takes it over only then.
  quorvel::QuestionList m_questionsCopy;

  // The help text below the left panel, in the interface's language.
  static QString HelpText();

  // Answer-key files, the format quorvel-grade reads (one line per question: letters, full,
  // partial and wrong points), through the buttons "载入答案" and "保存答案". Their points need
  // not be among the grid's entries.
  // Loading fills every row of the grid and the dialog's list at once (a "-" line: no key);
  // false, with a message and nothing changed, when the file is unreadable, has a bad line or
  // another number of questions.
  bool LoadKeyFile(const QString& path);
  // Saves what "完成设置" would hand back; false with a message when the file cannot be written.
  bool SaveKeyFile(const QString& path);
  // Where the buttons ask for the file (an empty result: cancelled); tests replace the dialogs.
  using KeyFileChooser = std::function<QString(QWidget* parent)>;
  void SetKeyFileChoosers(KeyFileChooser open, KeyFileChooser save);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateControls();
  void OnInitDialog();
  void FillGrid();
  void SyncToGrid();
  void OnOptionClicked();
  void OnSyncClicked();
  void OnTypeChanged();
  void OnGridDblClk(int row, int column);
  void OnGridEntries(int column, QStringList* entries);
  void OnFinishClicked();
  // The grid's rows with an answer, written into list as "完成设置" writes them.
  void WriteGridInto(quorvel::QuestionList& list) const;
  bool IsSingleChoice() const;

  int m_nQuestions = 0;
  QComboBox* m_cbQuestion = nullptr;
  QComboBox* m_cbType = nullptr;
  QComboBox* m_cbFullScore = nullptr;
  QComboBox* m_cbPartialScore = nullptr;
  CButtonST* m_btnFinish = nullptr;
  CButtonST* m_btnSync = nullptr;
  QCheckBox* m_chkA = nullptr;
  QCheckBox* m_chkB = nullptr;
  QCheckBox* m_chkC = nullptr;
  QCheckBox* m_chkD = nullptr;
  CComboListCtrl* m_grid = nullptr;
  QPushButton* m_btnLoadKey = nullptr;
  QPushButton* m_btnSaveKey = nullptr;
  KeyFileChooser m_chooseKeyToLoad;
  KeyFileChooser m_chooseKeyToSave;
};
