#include "ui/results/roster_tab.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "results/roster.h"
#include "results/sheets.h"
#include "ui/results/book_message.h"
#include "ui/widgets/message_box.h"

namespace quorvel::ui {

namespace {
QString Text(const std::string& s) {
  return QString::fromStdString(s);
}
}  // namespace

RosterTab::RosterTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent)
    : QWidget(parent), book_(book), hooks_(hooks) {
  import_ = new QPushButton(tr("导入名单…"), this);
  summary_ = new QLabel(this);
  table_ = new QTableWidget(0, kRosterColumns, this);
  table_->setObjectName(QStringLiteral("rosterTable"));
  table_->setHorizontalHeaderLabels({tr("学号"), tr("姓名"), tr("班级")});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->horizontalHeader()->setSortIndicator(kRosterNumberColumn, Qt::AscendingOrder);
  table_->setSortingEnabled(true);
  missing_ = new QListWidget(this);
  missing_->setObjectName(QStringLiteral("missingList"));

  auto* top = new QHBoxLayout;
  top->addWidget(import_);
  top->addWidget(summary_, 1);
  auto* lists = new QHBoxLayout;
  lists->addWidget(table_, 3);
  auto* missingColumn = new QVBoxLayout;
  missingColumn->addWidget(new QLabel(tr("还没有记录的学生"), this));
  missingColumn->addWidget(missing_);
  lists->addLayout(missingColumn, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(lists);
  connect(import_, &QPushButton::clicked, this, &RosterTab::Import);
}

void RosterTab::SetExam(int64_t examId) {
  examId_ = examId;
  Reload();
}

void RosterTab::Reload() {
  std::vector<results::RosterEntry> roster;
  std::vector<results::SheetRecord> sheets;
  std::string error;
  if (!results::ListRoster(book_, roster, &error) ||
      (examId_ != 0 &&
       !results::ListSheets(book_, examId_, results::Pictures::kWithout, sheets, &error))) {
    ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
  }
  std::set<std::string> graded;
  for (const results::SheetRecord& s : sheets) graded.insert(s.studentNumber);
  table_->setSortingEnabled(false);  // rows would move while they are filled
  table_->setRowCount(static_cast<int>(roster.size()));
  missing_->clear();
  for (int r = 0; r < static_cast<int>(roster.size()); ++r) {
    const results::RosterEntry& e = roster[r];
    table_->setItem(r, kRosterNumberColumn, new QTableWidgetItem(Text(e.number)));
    table_->setItem(r, kRosterNameColumn, new QTableWidgetItem(Text(e.name)));
    table_->setItem(r, kRosterClassColumn, new QTableWidgetItem(Text(e.className)));
    if (examId_ != 0 && graded.count(e.number) == 0) {
      missing_->addItem(QStringLiteral("%1  %2").arg(Text(e.number), Text(e.name)));
    }
  }
  table_->setSortingEnabled(true);
  table_->resizeColumnsToContents();
}

QString RosterTab::ProblemText(const results::RosterError& e) {
  using results::RosterProblem;
  switch (e.problem) {
    case RosterProblem::kNotUtf8:
      return tr("文件不是 UTF-8 文本（电子表格软件可能存成了 GBK）：请另存为“CSV UTF-8”");
    case RosterProblem::kUnclosedQuote:
      return tr("引号里的内容在这一行没有结束（姓名不能跨行）");
    case RosterProblem::kTextAfterQuote:
      return tr("右引号后面还有文字；引号里的引号要写成两个（\"\"）");
    case RosterProblem::kQuoteInField:
      return tr("没有引号的内容里有引号；请把整项放进引号里");
    case RosterProblem::kNoHeader:
      return tr("第一行必须是标题 id,name 或 id,name,class（或 学号,姓名,班级）");
    case RosterProblem::kTooManyFields:
      return tr("应有 %1 项（%2），却有 %3 项").arg(e.columns).arg(Text(e.header)).arg(e.value);
    case RosterProblem::kNoNumber:
      return tr("学号（id）是空的");
    case RosterProblem::kQuestionMark:
      return tr("学号“%1”里有“?”").arg(Text(e.number));
    case RosterProblem::kNoName:
      return tr("学号 %1 的姓名是空的").arg(Text(e.number));
    case RosterProblem::kNumberTwice:
      return tr("学号 %1 在第 %2 行已经出现过").arg(Text(e.number)).arg(e.value);
    case RosterProblem::kEmptyFile:
      return tr("文件是空的；需要标题 id,name 或 id,name,class");
  }
  return Text(e.message);
}

void RosterTab::Import() {
  const QString path = hooks_.openFile(this, tr("导入名单"), tr("名单 (*.csv);;所有文件 (*)"));
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    // Qt's reason would be English in every window.
    const QFileInfo info(path);
    const QString why = !info.exists()       ? tr("文件不存在")
                        : info.isDir()       ? tr("这是一个文件夹")
                        : !info.isReadable() ? tr("没有读取它的权限")
                                             : tr("读不出来");
    ShowMessage(this, tr("打不开 %1：%2").arg(path, why));
    return;
  }
  const QByteArray bytes = file.readAll();
  const results::RosterParse parse =
      results::ParseRoster(std::string_view(bytes.constData(), bytes.size()));
  if (!parse.ok) {
    QStringList lines{tr("名单 %1 有错，没有导入：").arg(QFileInfo(path).fileName())};
    for (const results::RosterError& e : parse.errors) {
      lines << tr("第 %1 行：%2").arg(e.line).arg(ProblemText(e));
    }
    if (parse.errors.size() >= results::kMaxRosterErrors) {
      lines << tr("（只列出前 %1 个问题）").arg(results::kMaxRosterErrors);
    }
    ShowMessage(this, lines.join(QLatin1Char('\n')));
    return;
  }
  results::RosterImport result;
  std::string error;
  if (!results::ImportRoster(book_, parse.entries, result, &error)) {
    ShowMessage(this, tr("名单没有导入：%1").arg(BookMessage::Of(book_, error)));
    return;
  }
  summary_->setText(tr("已导入：新增 %1 人，更新 %2 人，不变 %3 人")
                        .arg(result.added)
                        .arg(result.updated)
                        .arg(result.unchanged));
  Reload();
  emit rosterChanged();
}

}  // namespace quorvel::ui
