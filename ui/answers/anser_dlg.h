// The answer settings window ("答案设置"): the teacher enters the answer key and the points of
// every question, in the grid or one row at a time through the left panel. It works on its own
// copy of the main window's question list, written back only by "完成设置".
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

#include "template/answer_key_forms.h"
#include "template/question_list.h"

class CButtonST;
class CComboListCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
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
    kIdForm = 1040,     // the form whose key the grid shows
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
  // An exam handed out in several forms (the template has a form block): the list "卷型" beside
  // the question number chooses the form whose key the grid shows, each form's grid kept apart.
  // One form (the start) hides the list; m_questionsCopy is form A's key throughout.
  void SetFormCount(int forms);
  int FormCount() const { return static_cast<int>(m_forms.size()) + 1; }
  // A form's key as it stands (e.g. kept with the exam), the way m_questionsCopy is form A's:
  // rows left without an answer keep it on "完成设置". Form 0 is form A.
  void SetFormKey(int form, const quorvel::FormKey& key);
  // Every form's key after "完成设置" (or as loaded), form A first, with the maps and option
  // orders a key file gave.
  quorvel::ExamKeys FormKeys() const;
  // Shows form `form`'s key in the grid, as choosing it in the list does.
  void ShowForm(int form);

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
  // The grid's texts, row by row, and the same written into list the way WriteGridInto does.
  std::vector<QStringList> GridTexts() const;
  void WriteRowsInto(const std::vector<QStringList>& rows, quorvel::QuestionList& list) const;
  // Shows the key of list in the grid: letters and points of every row.
  void ShowKeyInGrid(const quorvel::QuestionList& list);
  // The list of form f (0: m_questionsCopy).
  quorvel::QuestionList& FormList(int f);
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
  // Forms B and on (form A is m_questionsCopy and the maps of a key file's form A are none).
  struct FormState {
    quorvel::FormKey key;                // form letter, map and option orders; entries unused
    quorvel::QuestionList list;          // the form's key and points, as m_questionsCopy is A's
    std::vector<QStringList> gridTexts;  // the grid while another form is shown; empty: defaults
  };
  std::vector<FormState> m_forms;
  std::vector<QStringList> m_formAGridTexts;  // form A's grid while another form is shown
  int m_nForm = 0;                            // the form the grid shows
  QComboBox* m_cbForm = nullptr;
  QLabel* m_lblForm = nullptr;
  KeyFileChooser m_chooseKeyToLoad;
  KeyFileChooser m_chooseKeyToSave;
};
