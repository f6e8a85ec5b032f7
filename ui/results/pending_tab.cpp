#include "ui/results/pending_tab.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "results/exams.h"
#include "results/pending.h"
#include "results/sheets.h"
#include "ui/results/book_message.h"
#include "ui/results/letters_input.h"
#include "ui/results/sheet_view.h"
#include "ui/widgets/message_box.h"

namespace quorvel::ui {

namespace {

QString NumberText(const PendingSheet& s) {
  return s.studentNumber.empty() ? PendingTab::tr("（没有学号）")
                                 : QString::fromStdString(s.studentNumber);
}

QString ListText(const PendingSheet& s) {
  const QString number = NumberText(s);
  switch (s.reason) {
    case results::WaitReason::kSameAnswers:
      return PendingTab::tr("%1：答案和已记下的卷子相同").arg(number);
    case results::WaitReason::kNumberTaken:
      return PendingTab::tr("%1：学号已记下了别的答案").arg(number);
    case results::WaitReason::kFormUnread:
      return PendingTab::tr("%1：卷型读不出来").arg(number);
    case results::WaitReason::kUnsure:
      break;
  }
  QStringList questions;
  for (const int q : s.uncertain) questions << QString::number(q + 1);
  return questions.isEmpty() ? PendingTab::tr("%1：学号待确认").arg(number)
                             : PendingTab::tr("%1：第 %2 题不清楚")
                                   .arg(number, questions.join(PendingTab::tr("、")));
}

// "10:42" for a time of today, else with the date.
QString WhenText(const std::string& iso) {
  const QDateTime when = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODate);
  if (!when.isValid()) return QString::fromStdString(iso);
  const QDateTime local = when.toLocalTime();
  return local.date() == QDate::currentDate() ? local.toString(QStringLiteral("HH:mm"))
                                              : local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

bool Valid(const PendingSheet& s, int question) {
  return question >= 0 && question < static_cast<int>(s.readMasks.size());
}

std::vector<int32_t> MarkedOf(const results::SheetRecord& r) {
  std::vector<int32_t> marks;
  for (const results::AnswerRecord& a : r.answers) marks.push_back(a.markedMask);
  return marks;
}

}  // namespace

QString PendingTab::WaitText(const PendingSheet& sheet, const std::string& otherGradedAt) {
  switch (sheet.reason) {
    case results::WaitReason::kSameAnswers:
      return tr("答案和 %1 记下的卷子相同：是同一张卷子又读了一次吗？")
          .arg(WhenText(otherGradedAt));
    case results::WaitReason::kNumberTaken:
      return tr("学号 %1 已经记下了别的答案").arg(QString::fromStdString(sheet.studentNumber));
    case results::WaitReason::kFormUnread:
      return tr("卷型读不出来：没有按哪一种卷型的答案计分");
    case results::WaitReason::kUnsure:
      break;
  }
  return {};
}

PendingTab::PendingTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent)
    : QWidget(parent), book_(book), hooks_(hooks) {
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("pendingList"));
  view_ = new SheetView(this);
  reason_ = new QLabel(this);
  reason_->setWordWrap(true);
  questions_ = new QTableWidget(0, kPendingColumns, this);
  questions_->setHorizontalHeaderLabels({tr("题"), tr("读到"), tr("应为")});
  questions_->verticalHeader()->hide();
  questions_->horizontalHeader()->setStretchLastSection(true);
  number_ = new QLineEdit(this);
  form_ = new QComboBox(this);
  form_->setObjectName(QStringLiteral("pendingForm"));
  form_->setPlaceholderText(tr("卷型"));
  form_->hide();
  record_ = new QPushButton(tr("记录"), this);
  replace_ = new QPushButton(tr("替换"), this);
  drop_ = new QPushButton(tr("放弃"), this);

  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(reason_);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(new QLabel(tr("学号"), right));
  numberRow->addWidget(number_, 1);
  numberRow->addWidget(form_);
  rightLayout->addLayout(numberRow);
  rightLayout->addWidget(questions_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(drop_);
  buttons->addWidget(replace_);
  buttons->addWidget(record_);
  rightLayout->addLayout(buttons);

  auto* split = new QSplitter(this);
  split->addWidget(list_);
  split->addWidget(view_);
  split->addWidget(right);
  split->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);

  connect(list_, &QListWidget::currentRowChanged, this, &PendingTab::ShowSelected);
  connect(record_, &QPushButton::clicked, this, [this] { Record(false); });
  connect(replace_, &QPushButton::clicked, this, [this] { Record(true); });
  connect(drop_, &QPushButton::clicked, this, &PendingTab::Drop);
  ShowList(0);
}

const PendingSheet* PendingTab::Current() const {
  const int row = list_->currentRow();
  return row >= 0 && row < count() ? &sheets_[row] : nullptr;
}

void PendingTab::Add(PendingSheet sheet) {
  if (sheet.id == 0) {
    std::string error;
    if (!results::KeepPending(book_, sheet, nullptr, &error)) {
      ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
      return;
    }
  }
  ShowList(sheet.id);
}

void PendingTab::Reload() {
  const PendingSheet* current = Current();
  ShowList(current ? current->id : 0);
}

void PendingTab::ShowList(int64_t choose) {
  std::vector<PendingSheet> sheets;
  std::string error;
  if (!results::ListPending(book_, sheets, &error)) {
    ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
  }
  const PendingSheet* current = Current();
  if (choose == 0 && current) choose = current->id;
  sheets_ = std::move(sheets);
  otherGradedAt_.assign(sheets_.size(), std::string());
  int chosen = sheets_.empty() ? -1 : 0;
  {
    QSignalBlocker block(list_);
    list_->clear();
    for (size_t i = 0; i < sheets_.size(); ++i) {
      const PendingSheet& s = sheets_[i];
      results::SheetRecord other;
      if (s.otherSheetId != 0 && results::ReadSheet(book_, s.otherSheetId, other, nullptr)) {
        otherGradedAt_[i] = other.gradedAt;
      }
      list_->addItem(ListText(s));
      if (s.id == choose) chosen = static_cast<int>(i);
    }
    list_->setCurrentRow(chosen);
  }
  ShowSelected();
  emit countChanged(count());
}

void PendingTab::ShowSelected() {
  const PendingSheet* current = Current();
  const bool any = current != nullptr;
  const bool meets = any && (current->reason == results::WaitReason::kSameAnswers ||
                             current->reason == results::WaitReason::kNumberTaken);
  record_->setEnabled(any);
  drop_->setEnabled(any);
  number_->setEnabled(any);
  replace_->setVisible(meets);
  record_->setText(meets ? tr("两个都留") : tr("记录"));
  questions_->setRowCount(0);
  if (!any) {
    view_->Clear();
    number_->clear();
    reason_->clear();
    return;
  }
  const PendingSheet& s = *current;
  reason_->setText(WaitText(s, otherGradedAt_[list_->currentRow()]));
  // The forms of the exam, for a sheet that is recorded as one of them.
  std::vector<results::ExamKey> keys;
  form_->clear();
  if (results::LatestKeys(book_, s.examId, keys, nullptr) && keys.size() > 1) {
    for (const results::ExamKey& k : keys) {
      form_->addItem(QString(QChar(KeyFormLetter(k.form))), k.form);
    }
    form_->setCurrentIndex(s.form >= 0 ? form_->findData(s.form) : -1);
  }
  form_->setVisible(form_->count() > 0);
  std::vector<QuestionBox> framed;
  for (const int q : s.uncertain) {
    if (q >= 0 && q < static_cast<int>(s.boxes.size())) framed.push_back(s.boxes[q]);
  }
  view_->SetPicture(s.png, framed);
  number_->setText(QString::fromStdString(s.studentNumber));
  for (const int q : s.uncertain) {
    if (!Valid(s, q)) continue;
    const int r = questions_->rowCount();
    questions_->insertRow(r);
    auto* question = new QTableWidgetItem(QString::number(q + 1));
    auto* read = new QTableWidgetItem(LettersText(s.readMasks[q]));
    question->setFlags(question->flags() & ~Qt::ItemIsEditable);
    read->setFlags(read->flags() & ~Qt::ItemIsEditable);
    questions_->setItem(r, kQuestionColumn, question);
    questions_->setItem(r, kReadColumn, read);
    questions_->setItem(r, kChosenColumn, new QTableWidgetItem(LettersText(s.readMasks[q])));
  }
}

void PendingTab::Record(bool replace) {
  const PendingSheet* current = Current();
  if (!current) return;
  const PendingSheet s = *current;
  results::ExamKey key;
  std::string error;
  if (!results::ReadKey(book_, s.keyId, key, &error)) {
    ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
    return;
  }
  int form = s.form;
  if (form_->count() > 0) {
    if (form_->currentIndex() < 0) {
      ShowMessage(this, tr("请先选择这张卷子的卷型。"));
      return;
    }
    form = form_->currentData().toInt();
    if (!results::LatestFormKey(book_, s.examId, form, key, &error)) {
      ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
      return;
    }
  }
  if (key.questions.size() != s.readMasks.size()) {
    ShowMessage(this, tr("这张卷子的题数和答案不一致，不能记录。"));
    return;
  }
  std::vector<int32_t> marked = s.readMasks;
  for (int r = 0; r < questions_->rowCount(); ++r) {
    const int q = questions_->item(r, kQuestionColumn)->text().toInt() - 1;
    const QString text = questions_->item(r, kChosenColumn)->text();
    const std::optional<int32_t> mask = ParseLetters(text, key.questions[q].optionCount);
    if (!mask) {
      ShowMessage(this, tr("“%1”不是第 %2 题的选项字母。").arg(text).arg(q + 1));
      return;
    }
    marked[q] = *mask;
  }
  const std::string number = number_->text().trimmed().toStdString();

  // The choice made for the record this sheet meets covers that record only: any other number
  // the sheet is recorded under may have a record already, never replaced without a word.
  const bool chosen = s.reason != results::WaitReason::kUnsure && number == s.studentNumber;
  if (!chosen && StopsAtRecord(s, number, marked)) return;
  if (s.reason == results::WaitReason::kNumberTaken && !replace && number == s.studentNumber) {
    ShowMessage(this, tr("学号 %1 已有记录。两个都留时，请填上这位学生的学号，或清空学号。")
                          .arg(QString::fromStdString(number)));
    return;
  }

  results::SheetRecord record;
  record.examId = s.examId;
  record.keyId = key.id;
  record.form = form;
  record.source = s.source;
  record.studentNumber = number;
  record.numberRead = s.studentNumber;
  record.png = s.png;
  results::SheetRecord other;
  if (replace && s.otherSheetId != 0 && results::ReadSheet(book_, s.otherSheetId, other, nullptr)) {
    record.replaces = other.id;
  }
  const bool changed = marked != s.readMasks || record.studentNumber != s.studentNumber;
  record.review = changed ? results::Review::kCorrected : results::Review::kConfirmed;
  for (size_t q = 0; q < marked.size(); ++q) {
    const float points = results::PointsFor(key.questions[q], marked[q]);
    const bool uncertain =
        std::find(s.uncertain.begin(), s.uncertain.end(), static_cast<int>(q)) != s.uncertain.end();
    record.answers.push_back({marked[q], points, uncertain, s.readMasks[q]});
    record.score += points;
  }
  if (!results::RecordPending(book_, s.id, record, &error)) {
    ShowMessage(this, tr("卷子没有记下：%1").arg(BookMessage::Of(book_, error)));
    ShowList(0);
    return;
  }
  ShowList(0);
  emit recorded(record.id);
}

bool PendingTab::StopsAtRecord(const PendingSheet& s, const std::string& number,
                               const std::vector<int32_t>& marked) {
  if (!results::IsKnownNumber(number)) return false;
  results::SheetRecord held;
  bool found = false;
  std::string error;
  if (!results::CountedRecordOf(book_, s.examId, number, held, found, &error)) {
    ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
    return true;
  }
  if (!found) return false;
  const QString shown = QString::fromStdString(number);
  if (MarkedOf(held) == marked) {
    ShowMessage(this, tr("学号 %1 的这份答案已经记录过，不再记一次。").arg(shown));
    if (!results::DropPending(book_, s.id, &error)) {
      ShowMessage(this, tr("成绩册没有改动：%1").arg(BookMessage::Of(book_, error)));
    }
    ShowList(0);
    return true;
  }
  // It waits for the teacher's choice, under the number it is to be recorded with.
  PendingSheet meets = s;
  meets.studentNumber = number;
  meets.reason = results::WaitReason::kNumberTaken;
  meets.otherSheetId = held.id;
  if (!results::UpdatePending(book_, meets, &error)) {
    ShowMessage(this, tr("成绩册没有改动：%1").arg(BookMessage::Of(book_, error)));
  }
  ShowList(meets.id);
  ShowMessage(this, tr("学号 %1 已经记下了别的答案：请选择替换、两个都留，或放弃。").arg(shown));
  return true;
}

void PendingTab::Drop() {
  const PendingSheet* current = Current();
  if (!current) return;
  const int64_t id = current->id;
  if (!hooks_.confirm(this, tr("放弃这张卷子？它不会记进成绩册。"))) return;
  std::string error;
  if (!results::DropPending(book_, id, &error)) {
    ShowMessage(this, tr("成绩册没有改动：%1").arg(BookMessage::Of(book_, error)));
  }
  ShowList(0);
}

}  // namespace quorvel::ui
