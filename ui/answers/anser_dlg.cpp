#include "ui/answers/anser_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <algorithm>

#include "template/answer_key.h"
#include "template/answer_letters.h"
#include "template/points_text.h"
#include "ui/answers/answer_rules.h"
#include "ui/answers/combo_list_ctrl.h"
#include "ui/answers/key_file_text.h"
#include "ui/widgets/background.h"
#include "ui/widgets/button_st.h"
#include "ui/widgets/control_ids.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/file_dialogs.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/write_failure.h"

namespace {

constexpr int kDialogPointSize = 8;
constexpr int kColumnWidth = 80;

bool IsEnterOrEsc(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

QString KeyFileFilter() {
  return CAnserDlg::tr("答案文件") + QStringLiteral(" (*.txt);;") + CAnserDlg::tr("所有文件") +
         QStringLiteral(" (*)");
}

}  // namespace

QString CAnserDlg::HelpText() {
  return tr(
      "帮助:\n"
      "        1.\"单选题\"设置选项后, 软件会自动将内容同步到右边表格\n"
      "        2.\"多选题\"设置选项后, 通过按下\"->\"按钮来同步\n"
      "        3.也可以\"双击\"相应区域来直接编辑右边的表格内容, "
      "其中答案栏下的\"none\"菜单表示清除当前项答案内容, 双击题号可以同步设置左边的题号");
}

CAnserDlg::CAnserDlg(const quorvel::QuestionList& questions, QWidget* parent)
    : QDialog(parent),
      m_questionsCopy(questions),
      m_nQuestions(static_cast<int>(questions.size())) {
  setWindowTitle(tr("答案设置"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFont(DialogFont(kDialogPointSize));
  setFixedSize(DialogRect(font(), 0, 0, 575, 285).size());
  m_chooseKeyToLoad = [](QWidget* parent) {
    return ChooseFileToOpen(parent, tr("载入答案"), KeyFileFilter());
  };
  m_chooseKeyToSave = [](QWidget* parent) {
    return ChooseFileToSave(parent, tr("保存答案"), KeyFileFilter());
  };
  CreateControls();
  OnInitDialog();
}

void CAnserDlg::SetKeyFileChoosers(KeyFileChooser open, KeyFileChooser save) {
  m_chooseKeyToLoad = std::move(open);
  m_chooseKeyToSave = std::move(save);
}

void CAnserDlg::CreateControls() {
  const QFont& f = font();
  auto place = [&](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(DialogRect(f, x, y, width, height));
  };
  auto group = [&](const QString& title, int x, int y, int width, int height) {
    auto* box = new QGroupBox(title, this);
    // A line around the panel with the title on it, nothing filled: the picture shows through.
    box->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); margin-top: 0.5em; background: transparent; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
    place(box, x, y, width, height);
    // Only a frame: clicks go to the controls it surrounds, and it stays beneath them.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->lower();
  };
  auto label = [&](const QString& text, int x, int y, int width, int height) {
    auto* l = new QLabel(text, this);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    place(l, x, y, width, height);
  };
  // A drop-down list's height includes its opened list; the closed box takes the style's height.
  auto dropDown = [&](int id, int x, int y, int width, int height) {
    auto* cb = new QComboBox(this);
    SetControlId(cb, id);
    const QRect full = DialogRect(f, x, y, width, height);
    const int closed = cb->sizeHint().height();
    cb->setGeometry(full.x(), full.y(), full.width(), closed);
    const int itemHeight = cb->fontMetrics().height() + 2;
    cb->setMaxVisibleItems(std::max(1, (full.height() - closed) / itemHeight));
    return cb;
  };
  auto option = [&](const QString& letter, int id, int x, int y) {
    auto* chk = new QCheckBox(letter, this);
    SetControlId(chk, id);
    QRect r = DialogRect(f, x, y, 16, 9);
    r.setWidth(std::max(r.width(), chk->sizeHint().width()));
    chk->setGeometry(r);
    return chk;
  };

  // Creation order is the tab order.
  group(QString(), 11, 10, 158, 132);
  m_grid = new CComboListCtrl(this);
  SetControlId(m_grid, kIdGrid);
  place(m_grid, 177, 15, 381, 255);
  label(tr("1.题号:"), 19, 21, 26, 8);
  m_btnFinish = new CButtonST(this);
  SetControlId(m_btnFinish, kIdFinish);
  m_btnFinish->setText(tr("完成设置"));
  place(m_btnFinish, 63, 244, 61, 20);
  group(tr("4.选项:"), 14, 93, 149, 42);
  m_btnSync = new CButtonST(this);
  SetControlId(m_btnSync, kIdSync);
  m_btnSync->setToolButtonStyle(Qt::ToolButtonIconOnly);
  place(m_btnSync, 134, 105, 21, 21);
  label(tr("2.题型:"), 19, 39, 26, 8);
  auto* help = new QLabel(HelpText(), this);
  help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  help->setWordWrap(true);
  help->setFrameStyle(QFrame::Box | QFrame::Plain);
  place(help, 10, 154, 158, 82);
  m_cbQuestion = dropDown(kIdQuestion, 49, 19, 48, 170);
  m_cbType = dropDown(kIdType, 49, 37, 48, 51);
  label(tr("全对:"), 25, 68, 20, 8);
  m_cbFullScore = dropDown(kIdFullScore, 48, 66, 35, 141);
  m_chkA = option(QStringLiteral("A"), kIdOptionA, 45, 112);
  m_chkB = option(QStringLiteral("B"), kIdOptionA + 1, 66, 112);
  m_chkC = option(QStringLiteral("C"), kIdOptionA + 2, 84, 112);
  m_chkD = option(QStringLiteral("D"), kIdOptionA + 3, 105, 112);
  group(tr("3.分值:"), 14, 54, 149, 36);
  label(tr("漏选:"), 93, 68, 20, 8);
  m_cbPartialScore = dropDown(kIdPartialScore, 116, 66, 34, 141);
  // Beside "完成设置": the key as a file, for points the grid does not offer and for the batch
  // grader.
  m_btnLoadKey = new QPushButton(tr("载入答案"), this);
  m_btnLoadKey->setObjectName(QStringLiteral("loadKeyButton"));
  place(m_btnLoadKey, 10, 244, 50, 20);
  m_btnSaveKey = new QPushButton(tr("保存答案"), this);
  m_btnSaveKey->setObjectName(QStringLiteral("saveKeyButton"));
  place(m_btnSaveKey, 126, 244, 50, 20);
  for (QPushButton* b : {m_btnLoadKey, m_btnSaveKey})
    b->setAutoDefault(false);  // Enter stays inert
  // Beside the question number, shown only for an exam in several forms.
  m_lblForm = new QLabel(tr("卷型:"), this);
  m_lblForm->setAlignment(Qt::AlignRight | Qt::AlignTop);
  place(m_lblForm, 99, 21, 20, 8);
  m_cbForm = dropDown(kIdForm, 121, 19, 36, 100);
  m_lblForm->hide();
  m_cbForm->hide();

  // Enter and Esc are dropped before any control of the window sees them; the grid's in-place
  // editors are not among these and still get them.
  for (QWidget* w : std::initializer_list<QWidget*>{
           m_grid, m_btnFinish, m_btnSync, m_cbQuestion, m_cbType, m_cbFullScore, m_chkA, m_chkB,
           m_chkC, m_chkD, m_cbPartialScore, m_btnLoadKey, m_btnSaveKey, m_cbForm}) {
    w->installEventFilter(this);
  }

  for (QCheckBox* chk : {m_chkA, m_chkB, m_chkC, m_chkD}) {
    connect(chk, &QCheckBox::clicked, this, &CAnserDlg::OnOptionClicked);
  }
  connect(m_btnSync, &QToolButton::clicked, this, &CAnserDlg::OnSyncClicked);
  connect(m_btnFinish, &QToolButton::clicked, this, &CAnserDlg::OnFinishClicked);
  connect(m_btnLoadKey, &QPushButton::clicked, this, [this] {
    const QString path = m_chooseKeyToLoad ? m_chooseKeyToLoad(this) : QString();
    if (!path.isEmpty()) LoadKeyFile(path);
  });
  connect(m_btnSaveKey, &QPushButton::clicked, this, [this] {
    const QString path = m_chooseKeyToSave ? m_chooseKeyToSave(this) : QString();
    if (!path.isEmpty()) SaveKeyFile(path);
  });
  connect(m_cbType, &QComboBox::activated, this, &CAnserDlg::OnTypeChanged);
  connect(m_cbForm, &QComboBox::activated, this, &CAnserDlg::ShowForm);
  connect(m_grid, &CComboListCtrl::CellDoubleClicked, this, &CAnserDlg::OnGridDblClk);
  connect(m_grid, &CComboListCtrl::EntriesRequested, this, &CAnserDlg::OnGridEntries);
}

void CAnserDlg::OnInitDialog() {
  for (int i = 0; i < m_nQuestions; ++i) m_cbQuestion->insertItem(i, QString::number(i + 1));
  m_cbQuestion->setCurrentIndex(m_nQuestions > 0 ? 0 : -1);
  m_cbType->insertItem(0, tr("单选题"));
  m_cbType->insertItem(1, tr("多选题"));
  m_cbType->setCurrentIndex(0);
  m_cbFullScore->addItems(quorvel::ScoreEntries());
  m_cbFullScore->setCurrentIndex(2);
  m_cbPartialScore->addItems(quorvel::ScoreEntries());
  m_cbPartialScore->setCurrentIndex(0);

  m_btnFinish->SetIcon(ProgramIcon(QStringLiteral("pencil")));
  m_btnSync->SetIcon(ProgramIcon(QStringLiteral("arrow")));

  m_grid->setColumnCount(kColumnCount);
  m_grid->setHorizontalHeaderLabels(
      {tr("题号"), tr("答案"), tr("全对得分"), tr("漏选得分"), tr("错选得分")});
  for (int c = 0; c < kColumnCount; ++c) m_grid->setColumnWidth(c, kColumnWidth);
  m_grid->AddReadOnlyColumn(kColNumber);
  for (int c = kColAnswer; c <= kColWrong; ++c) m_grid->AddDropDownColumn(c);
  m_grid->SetInPlaceEditing(true);
  FillGrid();
}

bool CAnserDlg::IsSingleChoice() const {
  return m_cbType->currentIndex() == 0;
}

void CAnserDlg::FillGrid() {
  m_grid->setRowCount(0);
  m_grid->setFocus(Qt::OtherFocusReason);
  // Each new row takes the focus mark, without scrolling to it.
  const bool autoScroll = m_grid->hasAutoScroll();
  m_grid->setAutoScroll(false);
  for (int i = 0; i < m_nQuestions; ++i) {
    m_grid->insertRow(i);
    m_grid->SetCellText(i, kColNumber, QString::number(i + 1));
    m_grid->SetCellText(i, kColAnswer, QString());
    m_grid->SetCellText(i, kColFull, QStringLiteral("1.0"));
    m_grid->SetCellText(i, kColPartial, QStringLiteral("0.0"));
    m_grid->SetCellText(i, kColWrong, QStringLiteral("0.0"));
    m_grid->setCurrentCell(i, kColNumber, QItemSelectionModel::NoUpdate);
  }
  m_grid->setAutoScroll(autoScroll);
  if (m_nQuestions != 0) {
    m_grid->setCurrentCell(0, kColNumber,
                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  if (IsSingleChoice()) {
    m_btnSync->setEnabled(false);
    m_cbPartialScore->setEnabled(false);
  }
}

void CAnserDlg::SyncToGrid() {
  int32_t checked = 0;
  QCheckBox* const boxes[quorvel::kKeyOptionCount] = {m_chkA, m_chkB, m_chkC, m_chkD};
  for (int k = 0; k < quorvel::kKeyOptionCount; ++k) {
    if (boxes[k]->isChecked()) {
      checked |= 1 << k;
      boxes[k]->setChecked(false);
    }
  }
  const QString answer = QString::fromStdString(quorvel::MaskToLetters(checked));
  if (answer.isEmpty()) return;

  const QString q = m_cbQuestion->currentText();
  const QString full = m_cbFullScore->currentText();
  const QString partial = m_cbPartialScore->currentText();  // taken even while disabled
  const int row = q.toInt() - 1;
  if (row < 0 || row >= m_grid->rowCount()) return;  // no question to write to
  m_grid->SetCellText(row, kColNumber, q);
  m_grid->SetCellText(row, kColAnswer, answer);
  m_grid->SetCellText(row, kColFull, full);
  m_grid->SetCellText(row, kColPartial, partial);
  if (row + 1 < m_nQuestions) m_cbQuestion->setCurrentIndex(row + 1);

  m_grid->setFocus(Qt::OtherFocusReason);
  m_grid->clearSelection();
  m_grid->setCurrentCell(row, kColNumber,
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_grid->EnsureRowVisible(row, false);
}

void CAnserDlg::OnOptionClicked() {
  if (IsSingleChoice()) SyncToGrid();
}

void CAnserDlg::OnSyncClicked() {
  SyncToGrid();
}

void CAnserDlg::OnTypeChanged() {
  const bool multiple = !IsSingleChoice();
  m_btnSync->setEnabled(multiple);
  m_cbPartialScore->setEnabled(multiple);
  for (QCheckBox* box : {m_chkA, m_chkB, m_chkC, m_chkD}) box->setChecked(false);
}

void CAnserDlg::OnGridDblClk(int row, int column) {
  if (row != -1 && column == kColNumber && row < m_cbQuestion->count()) {
    m_cbQuestion->setCurrentIndex(row);
  }
}

void CAnserDlg::OnGridEntries(int column, QStringList* entries) {
  entries->clear();
  // Entries only while the focus is inside the grid (it always is when the grid asks).
  const QWidget* focus = QApplication::focusWidget();
  if (!focus) return;
  const QPoint corner = focus->mapToGlobal(QPoint(0, 0));
  const QPoint gridTopLeft = m_grid->mapToGlobal(QPoint(0, 0));
  const bool inside =
      corner.x() >= gridTopLeft.x() && corner.x() <= gridTopLeft.x() + m_grid->width() &&
      corner.y() >= gridTopLeft.y() && corner.y() <= gridTopLeft.y() + m_grid->height();
  if (!inside) return;
  if (column == kColAnswer) {
    *entries = quorvel::AnswerEntries();
  } else if (column >= kColFull && column <= kColWrong) {
    *entries = quorvel::ScoreEntries();
  }
}

void CAnserDlg::OnFinishClicked() {
  // A cell still being edited commits when the focus leaves it; a mouse click has done so
  // already, a click from the keyboard or a program has not.
  m_btnFinish->setFocus(Qt::OtherFocusReason);
  WriteGridInto(FormList(m_nForm));
  for (int f = 0; f < FormCount(); ++f) {
    const std::vector<QStringList>& kept = f == 0 ? m_formAGridTexts : m_forms[f - 1].gridTexts;
    if (f != m_nForm) WriteRowsInto(kept, FormList(f));
  }
  accept();
}

std::vector<QStringList> CAnserDlg::GridTexts() const {
  std::vector<QStringList> rows;
  for (int i = 0; i < m_grid->rowCount(); ++i) {
    QStringList texts;
    for (int c = 0; c < kColumnCount; ++c) texts << m_grid->CellText(i, c);
    rows.push_back(texts);
  }
  return rows;
}

void CAnserDlg::WriteGridInto(quorvel::QuestionList& list) const {
  WriteRowsInto(GridTexts(), list);
}

void CAnserDlg::WriteRowsInto(const std::vector<QStringList>& texts,
                              quorvel::QuestionList& list) const {
  const int rows =
      std::min({m_nQuestions, static_cast<int>(texts.size()), static_cast<int>(list.size())});
  for (int i = 0; i < rows; ++i) {
    const QStringList& row = texts[static_cast<size_t>(i)];
    const QString answer = row.value(kColAnswer);
    if (answer.isEmpty()) continue;  // no answer entered: the record keeps its key and points
    quorvel::QuestionItem& item = list[static_cast<size_t>(i)];
    item.keyMask = quorvel::AnswerKeyMask(answer);
    item.fullScore = quorvel::CellPoints(row.value(kColFull));
    item.partialScore = quorvel::CellPoints(row.value(kColPartial));
    item.wrongScore = quorvel::CellPoints(row.value(kColWrong));
  }
}

quorvel::QuestionList& CAnserDlg::FormList(int f) {
  return f <= 0 || f > static_cast<int>(m_forms.size()) ? m_questionsCopy : m_forms[f - 1].list;
}

void CAnserDlg::SetFormCount(int forms) {
  forms = std::clamp(forms, 1, quorvel::kMaxKeyForms);
  if (m_nForm >= forms) ShowForm(0);
  m_forms.resize(static_cast<size_t>(forms - 1));
  for (size_t i = 0; i < m_forms.size(); ++i) {
    FormState& state = m_forms[i];
    if (state.list.size() == m_questionsCopy.size()) continue;  // kept from before
    state.key.form = static_cast<int>(i) + 1;
    state.list = m_questionsCopy;
    for (quorvel::QuestionItem& q : state.list) {
      q.keyMask = 0;
      q.fullScore = q.partialScore = q.wrongScore = 0.0f;
    }
  }
  m_cbForm->clear();
  for (int f = 0; f < forms; ++f) m_cbForm->addItem(QString(QChar(quorvel::KeyFormLetter(f))));
  m_cbForm->setCurrentIndex(m_nForm);
  m_cbForm->setVisible(forms > 1);
  m_lblForm->setVisible(forms > 1);
}

void CAnserDlg::SetFormKey(int form, const quorvel::FormKey& key) {
  if (form < 0 || form >= FormCount()) return;
  quorvel::QuestionList keyed = FormList(form);
  if (!quorvel::ApplyAnswerKey(key.entries, keyed, nullptr)) return;
  FormList(form) = std::move(keyed);
  if (form > 0) {
    m_forms[form - 1].key.questionMap = key.questionMap;
    m_forms[form - 1].key.optionOrders = key.optionOrders;
  }
}

quorvel::ExamKeys CAnserDlg::FormKeys() const {
  quorvel::ExamKeys keys;
  keys.forms.push_back({0, quorvel::AnswerKeyOf(m_questionsCopy), {}, {}, 0});
  for (const FormState& state : m_forms) {
    quorvel::FormKey key = state.key;
    key.entries = quorvel::AnswerKeyOf(state.list);
    keys.forms.push_back(std::move(key));
  }
  return keys;
}

void CAnserDlg::ShowForm(int form) {
  if (form == m_nForm || form < 0 || form >= FormCount()) return;
  m_grid->setFocus(Qt::OtherFocusReason);  // commits a cell still being edited
  (m_nForm == 0 ? m_formAGridTexts : m_forms[m_nForm - 1].gridTexts) = GridTexts();
  m_nForm = form;
  m_cbForm->setCurrentIndex(form);
  const std::vector<QStringList>& kept = form == 0 ? m_formAGridTexts : m_forms[form - 1].gridTexts;
  if (kept.empty()) {
    FillGrid();
    return;
  }
  for (int i = 0; i < std::min(m_grid->rowCount(), static_cast<int>(kept.size())); ++i) {
    for (int c = 0; c < kColumnCount; ++c) m_grid->SetCellText(i, c, kept[i].value(c));
  }
}

namespace {

// The grid's texts for a list's key: letters and the three points of every question.
std::vector<QStringList> KeyTexts(const quorvel::QuestionList& list) {
  std::vector<QStringList> rows;
  for (size_t i = 0; i < list.size(); ++i) {
    const quorvel::QuestionItem& q = list[i];
    rows.push_back({QString::number(i + 1),
                    QString::fromStdString(quorvel::MaskToLetters(q.keyMask)),
                    QString::fromStdString(quorvel::FormatPoints(q.fullScore)),
                    QString::fromStdString(quorvel::FormatPoints(q.partialScore)),
                    QString::fromStdString(quorvel::FormatPoints(q.wrongScore))});
  }
  return rows;
}

}  // namespace

void CAnserDlg::ShowKeyInGrid(const quorvel::QuestionList& list) {
  const std::vector<QStringList> rows = KeyTexts(list);
  for (int i = 0; i < std::min(m_grid->rowCount(), static_cast<int>(rows.size())); ++i) {
    for (int c = kColAnswer; c < kColumnCount; ++c) m_grid->SetCellText(i, c, rows[i].value(c));
  }
}

bool CAnserDlg::LoadKeyFile(const QString& path) {
  quorvel::ExamKeys keys;
  quorvel::KeyFileError error;
  // Every form the exam has that the file gives, checked before any is taken.
  std::vector<std::pair<int, quorvel::QuestionList>> keyed;
  bool ok = quorvel::ReadExamKeysFile(path.toStdString(), keys, error);
  for (size_t i = 0; ok && i < keys.forms.size(); ++i) {
    const int f = keys.forms[i].form;
    if (f >= FormCount()) continue;  // a form this template's sheets do not have
    quorvel::QuestionList list = FormList(f);
    const std::vector<quorvel::AnswerKeyEntry> entries = quorvel::FormEntries(keys, i);
    ok = quorvel::ApplyAnswerKey(entries, list, nullptr);
    if (!ok) {
      error.problem = quorvel::KeyFileProblem::kLineCount;
      error.line = 0;
      error.count = static_cast<int64_t>(entries.size());
      error.questions = static_cast<int64_t>(list.size());
    }
    if (ok) keyed.emplace_back(f, std::move(list));
  }
  if (!ok) {
    ShowMessage(this, tr("答案文件读取失败：%1").arg(KeyFileText::Describe(path, error)));
    return false;
  }
  // The file's key becomes the form's list: a question it leaves without a key ("-") shows an
  // empty answer cell, which keeps that record (now keyless) on "完成设置".
  for (auto& [f, list] : keyed) {
    FormList(f) = std::move(list);
    if (f > 0) {
      const quorvel::FormKey& read = keys.forms[quorvel::FindFormKey(keys, f)];
      m_forms[f - 1].key.questionMap = read.questionMap;
      m_forms[f - 1].key.optionOrders = read.optionOrders;
    }
    if (f == m_nForm) {
      ShowKeyInGrid(FormList(f));
    } else {
      (f == 0 ? m_formAGridTexts : m_forms[f - 1].gridTexts) = KeyTexts(FormList(f));
    }
  }
  return true;
}

bool CAnserDlg::SaveKeyFile(const QString& path) {
  m_btnSaveKey->setFocus(Qt::OtherFocusReason);  // commits a cell still being edited
  quorvel::ExamKeys keys = FormKeys();
  for (int f = 0; f < FormCount(); ++f) {
    quorvel::QuestionList list = FormList(f);
    if (f == m_nForm) {
      WriteGridInto(list);
    } else {
      WriteRowsInto(f == 0 ? m_formAGridTexts : m_forms[f - 1].gridTexts, list);
    }
    keys.forms[f].entries = quorvel::AnswerKeyOf(list);
  }
  const std::string text = quorvel::ExamKeysFileText(keys);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    ShowMessage(this, tr("答案文件保存失败：%1").arg(WriteFailure::At(path)));
    return false;
  }
  return true;
}

void CAnserDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintBackground(this, painter);
}

void CAnserDlg::keyPressEvent(QKeyEvent* event) {
  if (IsEnterOrEsc(event)) {
    event->accept();  // never ends the dialog
    return;
  }
  QDialog::keyPressEvent(event);
}

bool CAnserDlg::eventFilter(QObject* watched, QEvent* event) {
  if (IsEnterOrEsc(event)) return true;
  return QDialog::eventFilter(watched, event);
}
