#include "ui/results/pending_tab.h"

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
#include "results/sheets.h"
#include "ui/results/letters_input.h"
#include "ui/results/sheet_view.h"
#include "ui/widgets/message_box.h"

namespace quorvel::ui {

namespace {

QString ListText(const PendingSheet& s) {
  QStringList questions;
  for (const int q : s.uncertain) questions << QString::number(q + 1);
  const QString number = s.studentNumber.empty() ? PendingTab::tr("（没有学号）")
                                                 : QString::fromStdString(s.studentNumber);
  return questions.isEmpty() ? PendingTab::tr("%1：学号待确认").arg(number)
                             : PendingTab::tr("%1：第 %2 题不清楚")
                                   .arg(number, questions.join(PendingTab::tr("、")));
}

bool Valid(const PendingSheet& s, int question) {
  return question >= 0 && question < static_cast<int>(s.readMasks.size());
}

}  // namespace

PendingTab::PendingTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent)
    : QWidget(parent), book_(book), hooks_(hooks) {
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("pendingList"));
  view_ = new SheetView(this);
  questions_ = new QTableWidget(0, kPendingColumns, this);
  questions_->setHorizontalHeaderLabels({tr("题"), tr("读到"), tr("应为")});
  questions_->verticalHeader()->hide();
  questions_->horizontalHeader()->setStretchLastSection(true);
  number_ = new QLineEdit(this);
  record_ = new QPushButton(tr("记录"), this);
  drop_ = new QPushButton(tr("放弃"), this);

  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* numberRow = new QHBoxLayout;
  numberRow->addWidget(new QLabel(tr("学号"), right));
  numberRow->addWidget(number_, 1);
  rightLayout->addLayout(numberRow);
  rightLayout->addWidget(questions_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(drop_);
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
  connect(record_, &QPushButton::clicked, this, &PendingTab::Record);
  connect(drop_, &QPushButton::clicked, this, &PendingTab::Drop);
  ShowSelected();
}

void PendingTab::Add(PendingSheet sheet) {
  list_->addItem(ListText(sheet));
  sheets_.push_back(std::move(sheet));
  if (list_->currentRow() < 0) list_->setCurrentRow(0);
  emit countChanged(count());
}

void PendingTab::ShowSelected() {
  const int row = list_->currentRow();
  const bool any = row >= 0 && row < count();
  record_->setEnabled(any);
  drop_->setEnabled(any);
  number_->setEnabled(any);
  questions_->setRowCount(0);
  if (!any) {
    view_->Clear();
    number_->clear();
    return;
  }
  const PendingSheet& s = sheets_[row];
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

void PendingTab::Record() {
  const int row = list_->currentRow();
  if (row < 0 || row >= count()) return;
  const PendingSheet& s = sheets_[row];
  results::ExamKey key;
  std::string error;
  if (!results::ReadKey(book_, s.keyId, key, &error)) {
    ShowMessage(this, tr("读不出成绩册：%1").arg(QString::fromStdString(error)));
    return;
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
  results::SheetRecord record;
  record.examId = s.examId;
  record.keyId = s.keyId;
  record.source = s.source;
  record.studentNumber = number_->text().trimmed().toStdString();
  record.numberRead = s.studentNumber;
  record.png = s.png;
  const bool changed = marked != s.readMasks || record.studentNumber != s.studentNumber;
  record.review = changed ? results::Review::kCorrected : results::Review::kConfirmed;
  for (size_t q = 0; q < marked.size(); ++q) {
    const float points = results::PointsFor(key.questions[q], marked[q]);
    const bool uncertain =
        std::find(s.uncertain.begin(), s.uncertain.end(), static_cast<int>(q)) != s.uncertain.end();
    record.answers.push_back({marked[q], points, uncertain, s.readMasks[q]});
    record.score += points;
  }
  if (!results::AddSheet(book_, record, &error)) {
    ShowMessage(this, tr("卷子没有记下：%1").arg(QString::fromStdString(error)));
    return;
  }
  RemoveCurrent();
  emit recorded(record.id);
}

void PendingTab::Drop() {
  if (list_->currentRow() < 0) return;
  if (hooks_.confirm(this, tr("放弃这张卷子？它不会记进成绩册。"))) RemoveCurrent();
}

void PendingTab::RemoveCurrent() {
  const int row = list_->currentRow();
  if (row < 0 || row >= count()) return;
  sheets_.erase(sheets_.begin() + row);
  {
    QSignalBlocker block(list_);
    delete list_->takeItem(row);
    list_->setCurrentRow(std::min(row, count() - 1));
  }
  ShowSelected();
  emit countChanged(count());
}

}  // namespace quorvel::ui
