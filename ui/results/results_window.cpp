#include "ui/results/results_window.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "results/exams.h"
#include "results/sheets.h"
#include "ui/results/analysis_tab.h"
#include "ui/results/book_message.h"
#include "ui/results/pending_tab.h"
#include "ui/results/records_tab.h"
#include "ui/results/roster_tab.h"
#include "ui/widgets/message_box.h"

namespace quorvel::ui {

namespace {
constexpr int kWidth = 1100;
constexpr int kHeight = 680;
// How often a shown window looks whether another program changed the book.
constexpr int kBookCheckMs = 3000;

// What of the exams a change of the book shows in: their names and record counts.
std::string StateOf(const std::vector<results::ExamSummary>& exams) {
  std::string state;
  for (const results::ExamSummary& e : exams) {
    state += std::to_string(e.exam.id) + ' ' + e.exam.name + ' ' + std::to_string(e.sheets) + '\n';
  }
  return state;
}
}  // namespace

ResultsWindow::ResultsWindow(results::Book& book, QWidget* parent)
    : QWidget(parent), book_(book), hooks_(DefaultResultsHooks()) {
  setWindowTitle(tr("成绩记录"));
  resize(kWidth, kHeight);
  exams_ = new QComboBox(this);
  exams_->setObjectName(QStringLiteral("examChooser"));
  exams_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  rename_ = new QPushButton(tr("改名…"), this);
  rename_->setToolTip(tr("给这次考试换个名字"));
  regrade_ = new QPushButton(tr("按最新答案重新评分"), this);
  regrade_->setToolTip(tr("用这次考试最新的答案给以前的答案评的记录重新评分"));
  tabs_ = new QTabWidget(this);
  records_ = new RecordsTab(book_, hooks_, tabs_);
  pending_ = new PendingTab(book_, hooks_, tabs_);
  roster_ = new RosterTab(book_, hooks_, tabs_);
  analysis_ = new AnalysisTab(book_, hooks_, tabs_);
  tabs_->addTab(records_, tr("记录"));
  tabs_->addTab(pending_, tr("待确认"));
  tabs_->addTab(roster_, tr("名单"));
  tabs_->addTab(analysis_, tr("分析"));

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(tr("考试"), this));
  top->addWidget(exams_);
  top->addWidget(rename_);
  top->addWidget(regrade_);
  top->addStretch();
  top->addWidget(analysis_->exportBar());
  analysis_->exportBar()->show();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(tabs_, 1);

  connect(exams_, &QComboBox::currentIndexChanged, this, &ResultsWindow::ExamChosen);
  connect(rename_, &QPushButton::clicked, this, &ResultsWindow::Rename);
  connect(regrade_, &QPushButton::clicked, this, &ResultsWindow::Regrade);
  connect(records_, &RecordsTab::changed, this, [this] {
    roster_->Reload();
    analysis_->Reload();
  });
  connect(roster_, &RosterTab::rosterChanged, this, [this] {
    records_->Reload();
    analysis_->Reload();
  });
  connect(pending_, &PendingTab::recorded, this, [this](int64_t id) {
    RecordAdded(id);
    emit sheetRecorded(id);
  });
  connect(pending_, &PendingTab::countChanged, this, &ResultsWindow::ShowPendingCount);
  ShowPendingCount(pending_->count());  // the sheets that waited in the book already
  ShowExam(0);

  auto* check = new QTimer(this);
  check->setInterval(kBookCheckMs);
  connect(check, &QTimer::timeout, this, [this] {
    if (isVisible()) ReloadIfChanged();
  });
  check->start();
}

int64_t ResultsWindow::examId() const {
  return exams_->currentData().toLongLong();
}

void ResultsWindow::ShowExam(int64_t examId) {
  const int64_t wanted = examId != 0 ? examId : this->examId();
  std::vector<results::ExamSummary> exams;
  std::string error;
  if (!results::ListExams(book_, exams, &error)) {
    ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
  }
  shownState_ = StateOf(exams);
  {
    QSignalBlocker block(exams_);
    exams_->clear();
    for (auto it = exams.rbegin(); it != exams.rend(); ++it) {  // the newest exam first
      exams_->addItem(QString::fromStdString(it->exam.name),
                      QVariant::fromValue<qint64>(it->exam.id));
    }
    const int at = exams_->findData(QVariant::fromValue<qint64>(wanted));
    exams_->setCurrentIndex(at >= 0 ? at : (exams_->count() > 0 ? 0 : -1));
  }
  ExamChosen();
}

void ResultsWindow::ExamChosen() {
  const int64_t id = examId();
  rename_->setEnabled(id != 0);
  regrade_->setEnabled(id != 0);
  records_->SetExam(id);
  roster_->SetExam(id);
  results::Exam exam;
  std::string error;
  if (id != 0 &&
      results::FindExam(book_, "#" + std::to_string(id), exam, &error) != results::Found::kYes) {
    exam = results::Exam{};
  }
  analysis_->SetExam(exam);
}

void ResultsWindow::Rename() {
  const int64_t id = examId();
  if (id == 0) return;
  const QString old = exams_->currentText();
  const QString name = hooks_.askText(this, tr("“%1”的新名字：").arg(old), old).trimmed();
  if (name.isEmpty() || name == old) return;
  std::string error;
  switch (results::RenameExam(book_, id, name.toStdString(), &error)) {
    case results::Renamed::kYes:
      break;
    case results::Renamed::kNameInUse:
      ShowMessage(this, tr("已经有一次考试叫“%1”，换一个名字。").arg(name));
      return;
    case results::Renamed::kNoExam:
    case results::Renamed::kFailed:
      ShowMessage(this, tr("没有改名：%1").arg(BookMessage::Of(book_, error)));
      break;
  }
  ShowExam(id);
}

void ResultsWindow::Regrade() {
  const int64_t id = examId();
  if (id == 0) return;
  if (!hooks_.confirm(this, tr("用“%1”最新的答案重新评分以前的记录？原来的记录留着，但不再计分。")
                                .arg(exams_->currentText()))) {
    return;
  }
  int regraded = 0;
  std::string error;
  if (!results::RegradeExam(book_, id, regraded, &error)) {
    ShowMessage(this, tr("没有重新评分：%1").arg(BookMessage::Of(book_, error)));
  } else {
    ShowMessage(this, regraded > 0 ? tr("重新评分了 %1 份记录。").arg(regraded)
                                   : tr("所有记录都已经按最新的答案评分。"));
  }
  ShowExam(id);
}

void ResultsWindow::RecordAdded(int64_t sheetId) {
  results::SheetRecord sheet;
  std::string error;
  if (!results::ReadSheet(book_, sheetId, sheet, &error)) {
    ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
    return;
  }
  // The exam may be new to the window; the list of exams is read again each time.
  ShowExam(sheet.examId);
  records_->Highlight(sheetId);
}

void ResultsWindow::AddPending(PendingSheet sheet) {
  pending_->Add(std::move(sheet));
}

void ResultsWindow::PendingChanged() {
  pending_->Reload();
}

void ResultsWindow::ReloadAll() {
  ShowExam(0);
  pending_->Reload();
}

std::string ResultsWindow::BookState() {
  std::vector<results::ExamSummary> exams;
  if (!results::ListExams(book_, exams, nullptr)) return {};
  return StateOf(exams);
}

void ResultsWindow::ReloadIfChanged() {
  if (BookState() != shownState_) ReloadAll();
}

void ResultsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ReloadAll();
}

bool ResultsWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) ReloadIfChanged();
  return QWidget::event(event);
}

void ResultsWindow::ShowPendingCount(int count) {
  const int at = tabs_->indexOf(pending_);
  tabs_->setTabText(at, count > 0 ? tr("待确认 (%1)").arg(count) : tr("待确认"));
}

}  // namespace quorvel::ui
