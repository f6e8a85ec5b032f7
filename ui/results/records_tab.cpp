#include "ui/results/records_tab.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "results/roster.h"
#include "results/score_table.h"
#include "results/sheets.h"
#include "ui/results/book_message.h"
#include "ui/results/letters_input.h"
#include "ui/results/sheet_view.h"
#include "ui/widgets/message_box.h"

namespace quorvel::ui {

namespace {

// Whether a row's record counts, kept with the row's first cell.
constexpr int kCountsRole = Qt::UserRole + 1;
// What a cell sorts by when it is not its text: the score as a number, the record's id for
// its time (ids grow with every record, seconds do not tell two records of one second apart).
constexpr int kSortRole = Qt::UserRole + 2;

// A cell that sorts by its kSortRole value where it has one.
class RecordItem : public QTableWidgetItem {
 public:
  using QTableWidgetItem::QTableWidgetItem;
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant mine = data(kSortRole);
    const QVariant theirs = other.data(kSortRole);
    if (mine.isValid() && theirs.isValid()) {
      return QVariant::compare(mine, theirs) == QPartialOrdering::Less;
    }
    return QTableWidgetItem::operator<(other);
  }
};

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

QString TimeText(const std::string& iso) {
  const QDateTime t = QDateTime::fromString(Text(iso), Qt::ISODate);
  return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : Text(iso);
}

QString AnswersText(const results::SheetRecord& s) {
  QStringList letters;
  for (const results::AnswerRecord& a : s.answers) letters << LettersText(a.markedMask);
  return letters.join(QLatin1Char(' '));
}

}  // namespace

RecordsTab::RecordsTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent)
    : QWidget(parent), book_(book), hooks_(hooks) {
  table_ = new QTableWidget(0, kRecordColumns, this);
  table_->setObjectName(QStringLiteral("recordsTable"));
  table_->setHorizontalHeaderLabels(
      {tr("时间"), tr("学号"), tr("姓名"), tr("卷型"), tr("分数"), tr("答案"), tr("状态")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->horizontalHeader()->setSortIndicator(kTimeColumn, Qt::DescendingOrder);
  table_->setSortingEnabled(true);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("recordSearch"));
  search_->setPlaceholderText(tr("查找学号或姓名"));
  search_->setClearButtonEnabled(true);
  formFilter_ = new QComboBox(this);
  formFilter_->setObjectName(QStringLiteral("recordFormFilter"));
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("recordCount"));

  view_ = new SheetView(this);
  question_ = new QSpinBox(this);
  question_->setMinimum(1);
  letters_ = new QLineEdit(this);
  letters_->setPlaceholderText(tr("字母，如 AC；- 为未涂"));
  correct_ = new QPushButton(tr("改正"), this);
  remove_ = new QPushButton(tr("删除记录"), this);

  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* find = new QHBoxLayout;
  find->addWidget(search_, 1);
  find->addWidget(formFilter_);
  leftLayout->addLayout(find);
  leftLayout->addWidget(table_);
  leftLayout->addWidget(count_);
  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(view_, 1);
  auto* edit = new QHBoxLayout;
  edit->addWidget(new QLabel(tr("题号"), right));
  edit->addWidget(question_);
  edit->addWidget(letters_, 1);
  edit->addWidget(correct_);
  rightLayout->addLayout(edit);
  rightLayout->addWidget(remove_, 0, Qt::AlignRight);
  auto* split = new QSplitter(this);
  split->addWidget(left);
  split->addWidget(right);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);

  connect(table_, &QTableWidget::itemSelectionChanged, this, &RecordsTab::ShowSelected);
  connect(correct_, &QPushButton::clicked, this, &RecordsTab::Correct);
  connect(letters_, &QLineEdit::returnPressed, this, &RecordsTab::Correct);
  connect(remove_, &QPushButton::clicked, this, &RecordsTab::Remove);
  connect(question_, &QSpinBox::valueChanged, this, &RecordsTab::ShowSelected);
  connect(search_, &QLineEdit::textChanged, this, &RecordsTab::Filter);
  connect(formFilter_, &QComboBox::currentIndexChanged, this, &RecordsTab::Filter);
  ShowSelected();
}

void RecordsTab::SetExam(int64_t examId) {
  if (examId != examId_) latest_ = 0;
  examId_ = examId;
  Reload();
}

void RecordsTab::Reload() {
  const int64_t selected = SheetAt(table_->currentRow());
  std::vector<results::SheetRecord> sheets;
  std::vector<results::RosterEntry> roster;
  std::string error;
  if (examId_ != 0 &&
      (!results::ListSheets(book_, examId_, results::Pictures::kWithout, sheets, &error) ||
       !results::ListRoster(book_, roster, &error))) {
    ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
  }
  std::map<std::string, std::string> names;
  for (const results::RosterEntry& e : roster) names[e.number] = e.name;
  const std::vector<size_t> countedAt = results::CountedSheets(sheets);
  const std::set<size_t> counted(countedAt.begin(), countedAt.end());

  QSignalBlocker block(table_);
  // Rows would move while they are filled.
  table_->setSortingEnabled(false);
  table_->clearContents();
  table_->setRowCount(static_cast<int>(sheets.size()));
  int row = 0;
  for (size_t i = sheets.size(); i-- > 0; ++row) {  // newest on top
    const results::SheetRecord& s = sheets[i];
    const bool counts = counted.count(i) > 0;
    const bool unknown = !roster.empty() && results::IsKnownNumber(s.studentNumber) &&
                         names.count(s.studentNumber) == 0;
    QString name = Text(s.studentName);
    if (auto it = names.find(s.studentNumber); it != names.end()) name = Text(it->second);
    if (unknown) name = tr("不在名单上");
    QStringList status{counts ? tr("计分") : tr("不计")};
    if (s.review == results::Review::kCorrected) status << tr("已改正");
    if (s.review == results::Review::kConfirmed) status << tr("已确认");
    const QString cells[kRecordColumns] = {TimeText(s.gradedAt),
                                           Text(s.studentNumber),
                                           name,
                                           Text(results::FormText(s.form)),
                                           Text(results::FormatGradebookPoints(s.score)),
                                           AnswersText(s),
                                           status.join(QStringLiteral("，"))};
    for (int c = 0; c < kRecordColumns; ++c) {
      auto* item = new RecordItem(cells[c]);
      if (!counts) {
        item->setForeground(kReplacedText);
        QFont f = item->font();
        f.setItalic(true);
        item->setFont(f);
      }
      if (s.id == latest_) item->setBackground(kLatestRecordFill);
      table_->setItem(row, c, item);
    }
    table_->item(row, kTimeColumn)->setData(Qt::UserRole, QVariant::fromValue<qint64>(s.id));
    table_->item(row, kTimeColumn)->setData(kCountsRole, counts);
    table_->item(row, kTimeColumn)->setData(kSortRole, QVariant::fromValue<qint64>(s.id));
    table_->item(row, kScoreColumn)->setData(kSortRole, static_cast<double>(s.score));
    if (unknown) {
      table_->item(row, kNumberColumn)->setBackground(kUnknownNumberFill);
      table_->item(row, kNumberColumn)->setToolTip(tr("这个学号不在名单上"));
    }
  }
  count_->setText(tr("%1 条记录，%2 份计分").arg(sheets.size()).arg(counted.size()));
  // The forms read, for the column and the filter; an exam without form marks shows neither.
  std::set<int> forms;
  for (const results::SheetRecord& s : sheets) {
    if (s.form != results::kNoForm) forms.insert(s.form);
  }
  const QString chosen = formFilter_->currentIndex() > 0 ? formFilter_->currentText() : QString();
  {
    QSignalBlocker quiet(formFilter_);
    formFilter_->clear();
    formFilter_->addItem(tr("全部卷型"));
    for (const int f : forms) formFilter_->addItem(Text(results::FormText(f)));
    formFilter_->setCurrentIndex(std::max(0, formFilter_->findText(chosen)));
  }
  formFilter_->setVisible(!forms.empty());
  table_->setColumnHidden(kFormColumn, forms.empty());
  table_->setSortingEnabled(true);
  Filter();
  table_->resizeColumnsToContents();
  const int again = RowOf(selected);
  if (again >= 0) table_->selectRow(again);
  block.unblock();
  ShowSelected();
}

void RecordsTab::Filter() {
  const QString wanted = search_->text().trimmed();
  for (int r = 0; r < table_->rowCount(); ++r) {
    bool shown = wanted.isEmpty();
    for (const int c : {kNumberColumn, kNameColumn}) {
      const QTableWidgetItem* item = table_->item(r, c);
      if (item && item->text().contains(wanted, Qt::CaseInsensitive)) shown = true;
    }
    const QTableWidgetItem* form = table_->item(r, kFormColumn);
    if (formFilter_->currentIndex() > 0 && (!form || form->text() != formFilter_->currentText())) {
      shown = false;
    }
    table_->setRowHidden(r, !shown);
  }
}

void RecordsTab::Highlight(int64_t sheetId) {
  latest_ = sheetId;
  Reload();
  const int row = RowOf(sheetId);
  if (row >= 0) {
    table_->selectRow(row);
    table_->scrollToItem(table_->item(row, kTimeColumn));
  }
}

int64_t RecordsTab::SheetAt(int row) const {
  const QTableWidgetItem* item = row >= 0 ? table_->item(row, kTimeColumn) : nullptr;
  return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

int RecordsTab::RowOf(int64_t sheetId) const {
  for (int r = 0; r < table_->rowCount(); ++r) {
    if (sheetId != 0 && SheetAt(r) == sheetId) return r;
  }
  return -1;
}

void RecordsTab::ShowSelected() {
  const int row = table_->currentRow();
  const int64_t id = SheetAt(row);
  // A correction of a replaced record would count in place of the record that replaced it.
  correct_->setEnabled(id != 0 && table_->item(row, kTimeColumn)->data(kCountsRole).toBool());
  remove_->setEnabled(id != 0);
  results::SheetRecord s;
  std::string error;
  if (id == 0 || !results::ReadSheet(book_, id, s, &error)) {
    view_->Clear();
    return;
  }
  view_->SetPicture(s.png, {});
  question_->setMaximum(std::max<int>(1, static_cast<int>(s.answers.size())));
  const int q = question_->value() - 1;
  if (q < static_cast<int>(s.answers.size()))
    letters_->setText(LettersText(s.answers[q].markedMask));
}

void RecordsTab::Correct() {
  const int64_t id = SheetAt(table_->currentRow());
  if (id == 0 || !correct_->isEnabled()) return;
  results::SheetRecord s;
  results::ExamKey key;
  std::string error;
  if (!results::ReadSheet(book_, id, s, &error) || !results::ReadKey(book_, s.keyId, key, &error)) {
    ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
    return;
  }
  const int q = question_->value() - 1;
  if (q < 0 || q >= static_cast<int>(s.answers.size()) ||
      q >= static_cast<int>(key.questions.size())) {
    return;
  }
  const std::optional<int32_t> mask = ParseLetters(letters_->text(), key.questions[q].optionCount);
  if (!mask) {
    ShowMessage(this, tr("“%1”不是第 %2 题的选项字母。").arg(letters_->text()).arg(q + 1));
    return;
  }
  results::SheetCorrection correction{s.studentNumber, {}};
  for (const results::AnswerRecord& a : s.answers) correction.markedMasks.push_back(a.markedMask);
  correction.markedMasks[q] = *mask;
  results::SheetRecord corrected;
  if (!results::CorrectSheet(book_, id, correction, corrected, &error)) {
    ShowMessage(this, tr("改正没有记下：%1").arg(BookMessage::Of(book_, error)));
    return;
  }
  Highlight(corrected.id);
  emit changed();
}

void RecordsTab::Remove() {
  const int row = table_->currentRow();
  const int64_t id = SheetAt(row);
  if (id == 0) return;
  const QString who = table_->item(row, kNumberColumn)->text();
  if (!hooks_.confirm(this, tr("删除 %1 的这条记录？删除后不能恢复。").arg(who))) return;
  std::string error;
  if (!hooks_.removeSheet(book_, id, &error)) {
    ShowMessage(this, tr("记录没有删除：%1").arg(BookMessage::Of(book_, error)));
    return;
  }
  if (latest_ == id) latest_ = 0;
  Reload();
  emit changed();
}

}  // namespace quorvel::ui
