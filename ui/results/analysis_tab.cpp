#include "ui/results/analysis_tab.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "results/csv_export.h"
#include "results/exams.h"
#include "results/report/exam_report.h"
#include "results/report/handouts.h"
#include "results/report/page_text.h"
#include "results/report/report_layout.h"
#include "results/xlsx_export.h"
#include "ui/results/book_message.h"
#include "ui/widgets/message_box.h"
#include "ui/widgets/write_failure.h"

namespace quorvel::ui {

namespace {

constexpr double kPercent = 100.0;
constexpr double kMaxTicks = 10.0;
// Labels below the bars at most: more would be cut short ("10…") in a chart of half the window.
constexpr int kMaxAxisLabels = 10;

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

// The step of 1, 2, 5, 10, 20, 50, ... between labelled positions that labels at most
// kMaxAxisLabels of `count` positions.
int LabelStep(int count) {
  for (int decade = 1;; decade *= 10) {
    for (const int step : {decade, 2 * decade, 5 * decade}) {
      if ((count + step - 1) / step <= kMaxAxisLabels) return step;
    }
  }
}

// An axis below bars 0 .. bars - 1 (bar i stands centred on i), labelled at the given positions
// (in increasing order).
QCategoryAxis* BarAxis(int bars, const std::vector<std::pair<double, QString>>& labels) {
  auto* axis = new QCategoryAxis;
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  axis->setRange(-0.5, std::max(bars, 1) - 0.5);
  axis->setStartValue(-0.5);
  for (const auto& [at, text] : labels) axis->append(text, at);
  return axis;
}

// Bars of one point are labelled with their score; wider ones at their edges, so that "10"
// stands between the bar up to 10 and the bar from 10.
QCategoryAxis* HistogramAxis(const std::vector<results::report::HistogramBin>& bins) {
  const int n = static_cast<int>(bins.size());
  std::vector<std::pair<double, QString>> labels;
  const bool unit = n > 0 && bins.front().to - bins.front().from <= 1.0;
  if (unit) {
    const int step = LabelStep(n);
    for (int i = 0; i < n; i += step) labels.emplace_back(i, QString::number(bins[i].from));
  } else {
    const int step = LabelStep(n + 1);
    for (int edge = 0; edge <= n; edge += step) {
      const double value = edge == n ? bins[n - 1].to : bins[edge].from;
      labels.emplace_back(edge - 0.5, QString::number(value));
    }
  }
  return BarAxis(n, labels);
}

// Every step-th question on its bar, and question 1 where it is not next to the first of them.
QCategoryAxis* QuestionAxis(int questions) {
  const int step = LabelStep(questions);
  std::vector<std::pair<double, QString>> labels;
  for (int q = 1; q <= questions; ++q) {
    if (q % step == 0 || (q == 1 && step != 2)) labels.emplace_back(q - 1, QString::number(q));
  }
  return BarAxis(questions, labels);
}

QChart* NewChart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->legend()->hide();
  chart->setAnimationOptions(QChart::NoAnimation);
  return chart;
}

// Puts the axis x below and a value axis from 0 to `top` at the left.
void AddAxes(QChart* chart, QAbstractBarSeries* series, QAbstractAxis* x, double top,
             const QString& valueTitle) {
  chart->addSeries(series);
  auto* y = new QValueAxis;
  y->setRange(0, top);
  y->setTitleText(valueTitle);
  y->setLabelFormat(QStringLiteral("%d"));
  // Whole steps from 0, so that every label stands at its own value.
  y->setTickType(QValueAxis::TicksDynamic);
  y->setTickAnchor(0);
  y->setTickInterval(std::max(1.0, std::ceil(top / kMaxTicks)));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  series->attachAxis(x);
  series->attachAxis(y);
}

}  // namespace

AnalysisTab::AnalysisTab(results::Book& book, const ResultsHooks& hooks, QWidget* parent)
    : QWidget(parent), book_(book), hooks_(hooks) {
  figures_ = new QLabel(this);
  figures_->setObjectName(QStringLiteral("figures"));
  figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  histogram_ = new QChartView(this);
  histogram_->setObjectName(QStringLiteral("histogram"));
  histogram_->setRenderHint(QPainter::Antialiasing);
  questions_ = new QChartView(this);
  questions_->setObjectName(QStringLiteral("questionChart"));
  questions_->setRenderHint(QPainter::Antialiasing);
  weak_ = new QLabel(this);
  weak_->setObjectName(QStringLiteral("weakQuestions"));
  weak_->setWordWrap(true);
  csv_ = new QPushButton(tr("导出 CSV…"), this);
  xlsx_ = new QPushButton(tr("导出 Excel…"), this);
  pdf_ = new QPushButton(tr("导出 PDF 报告…"), this);
  slips_ = new QPushButton(tr("导出成绩条…"), this);
  slips_->setToolTip(tr("每个学生一页：得分、每题的作答、答案和得分，以及答卷图片"));
  key_ = new QPushButton(tr("导出答案…"), this);
  key_->setToolTip(tr("答案和每题分值，一页打印"));
  status_ = new QLabel(this);

  auto* charts = new QHBoxLayout;
  charts->addWidget(histogram_);
  charts->addWidget(questions_);
  // The window puts the exports where every tab shows them.
  exportBar_ = new QWidget(this);
  exportBar_->hide();
  auto* buttons = new QHBoxLayout(exportBar_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(csv_);
  buttons->addWidget(xlsx_);
  buttons->addWidget(pdf_);
  buttons->addWidget(slips_);
  buttons->addWidget(key_);
  buttons->addWidget(status_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(figures_);
  layout->addLayout(charts, 1);
  layout->addWidget(weak_);

  connect(csv_, &QPushButton::clicked, this, [this] { Write(Export::kCsv); });
  connect(xlsx_, &QPushButton::clicked, this, [this] { Write(Export::kXlsx); });
  connect(pdf_, &QPushButton::clicked, this, [this] { Write(Export::kPdf); });
  connect(slips_, &QPushButton::clicked, this, [this] { Write(Export::kSlips); });
  connect(key_, &QPushButton::clicked, this, [this] { Write(Export::kKey); });
  Reload();
}

QPushButton* AnalysisTab::exportButton(Export what) const {
  switch (what) {
    case Export::kCsv:
      return csv_;
    case Export::kXlsx:
      return xlsx_;
    case Export::kPdf:
      return pdf_;
    case Export::kSlips:
      return slips_;
    case Export::kKey:
      return key_;
  }
  return pdf_;
}

void AnalysisTab::SetExam(const results::Exam& exam) {
  exam_ = exam;
  Reload();
}

void AnalysisTab::SetMinimumSheets(int sheets) {
  minimumSheets_ = sheets;
  Reload();
}

void AnalysisTab::Reload() {
  table_ = results::ScoreTable{};
  analysis_ = results::ItemAnalysis{};
  std::string error;
  if (exam_.id != 0) {
    if (results::LoadScoreTable(book_, exam_, table_, &error)) {
      analysis_ = results::AnalyseItems(results::ItemInputOf(table_));
    } else {
      ShowMessage(this, tr("读不出成绩册：%1").arg(BookMessage::Of(book_, error)));
    }
  }
  const bool any = !table_.rows.empty();
  csv_->setEnabled(any);
  xlsx_->setEnabled(any);
  pdf_->setEnabled(any);
  slips_->setEnabled(any);
  key_->setEnabled(any && !table_.key.questions.empty());
  ShowFigures();
  ShowHistogram();
  ShowQuestions();
}

void AnalysisTab::ShowFigures() {
  QStringList parts;
  for (const results::ExamFigure& f : results::ExamFigures(analysis_.exam)) {
    const QString value =
        f.value ? QString::number(*f.value, 'f', f.decimals) : QStringLiteral("—");
    parts << QStringLiteral("%1 %2").arg(results::report::PageText::FigureName(f.label), value);
  }
  // Chinese sets the figures apart with ideographic spaces, English with plain ones.
  QString text;
  for (const QString& part : parts) text = text.isEmpty() ? part : tr("%1　　%2").arg(text, part);
  figures_->setText(text);
}

void AnalysisTab::ShowHistogram() {
  std::vector<double> scores;
  for (const results::ScoreRow& r : table_.rows) scores.push_back(r.score);
  const auto bins = results::report::ScoreHistogram(scores, table_.maxScore);
  auto* set = new QBarSet(tr("人数"));
  set->setColor(kChartBar);
  int most = 1;
  for (const auto& bin : bins) {
    *set << bin.count;
    most = std::max(most, bin.count);
  }
  auto* series = new QBarSeries;
  series->append(set);
  series->setBarWidth(0.9);
  QChart* chart = NewChart(tr("分数分布（人数）"));
  AddAxes(chart, series, HistogramAxis(bins), most, QString());
  QChart* old = histogram_->chart();
  histogram_->setChart(chart);
  delete old;
}

void AnalysisTab::ShowQuestions() {
  auto* right = new QBarSet(tr("答对比例"));
  auto* weak = new QBarSet(tr("需检查"));
  right->setColor(kChartBar);
  weak->setColor(kWeakBar);
  QStringList weakNumbers;
  QStringList weakFigures;
  const bool enough = results::ItemFiguresShown(analysis_.exam, minimumSheets_);
  for (size_t q = 0; q < analysis_.questions.size(); ++q) {
    results::QuestionStats s = analysis_.questions[q];
    s.weak = s.weak && enough;
    const double share = s.shareRight ? std::round(*s.shareRight * kPercent) : 0.0;
    *right << (s.weak ? 0.0 : share);
    *weak << (s.weak ? share : 0.0);
    if (s.weak) {
      weakNumbers << QString::number(q + 1);
      auto figure = [](const std::optional<double>& v) {
        return v ? QString::number(*v, 'f', 2) : QStringLiteral("—");
      };
      weakFigures << tr("第 %1 题：D %2，r %3")
                         .arg(q + 1)
                         .arg(figure(s.discrimination), figure(s.pointBiserial));
    }
  }
  auto* series = new QStackedBarSeries;
  series->append(right);
  series->append(weak);
  QChart* chart = NewChart(tr("各题答对比例 (%)"));
  AddAxes(chart, series, QuestionAxis(static_cast<int>(analysis_.questions.size())), kPercent,
          QString());
  QChart* old = questions_->chart();
  questions_->setChart(chart);
  delete old;
  if (!enough && !analysis_.questions.empty()) {
    weak_->setText(
        tr("只有 %1 份计分的答卷：区分度（D、r）要有 %2 份以上才可靠，所以还不标出需检查的题。")
            .arg(analysis_.exam.count)
            .arg(minimumSheets_));
    weak_->setToolTip(QString());
    return;
  }
  weak_->setText(weakNumbers.isEmpty()
                     ? tr("没有需检查的题。")
                     : tr("需检查的题（区分度低，红色）：%1").arg(weakNumbers.join(tr("、"))));
  weak_->setToolTip(weakFigures.join(QLatin1Char('\n')));
}

void AnalysisTab::Write(Export what) {
  if (table_.rows.empty()) return;
  QString caption = tr("导出 PDF 报告");
  QString filter = tr("PDF 文件 (*.pdf)");
  QString extension = QStringLiteral(".pdf");
  QString name = Text(exam_.name);
  name.replace(QLatin1Char('/'), QLatin1Char('-'));  // a name, not a folder
  switch (what) {
    case Export::kCsv:
      caption = tr("导出 CSV");
      filter = tr("CSV 文件 (*.csv)");
      extension = QStringLiteral(".csv");
      break;
    case Export::kXlsx:
      caption = tr("导出 Excel");
      filter = tr("Excel 工作簿 (*.xlsx)");
      extension = QStringLiteral(".xlsx");
      break;
    case Export::kPdf:
      break;
    case Export::kSlips:
      caption = tr("导出成绩条");
      name += tr("-成绩条");
      break;
    case Export::kKey:
      caption = tr("导出答案");
      name += tr("-答案");
      break;
  }
  QString path = hooks_.saveFile(this, caption, filter, name + extension);
  if (path.isEmpty()) return;
  if (!path.endsWith(extension, Qt::CaseInsensitive)) {
    // The dialog asked about replacing the name typed, not this one.
    path += extension;
    if (QFileInfo::exists(path) &&
        !hooks_.confirm(this, tr("%1 已经存在，替换它吗？").arg(QFileInfo(path).fileName()))) {
      return;
    }
  }
  std::string error;
  bool ok = false;
  switch (what) {
    case Export::kCsv:
      ok = results::WriteScoresCsv(table_, path.toStdString(), &error);
      break;
    case Export::kXlsx:
      ok = results::WriteScoresXlsx(table_, analysis_, path.toStdString(), &error,
                                    results::report::TranslatedWorkbook(analysis_, minimumSheets_));
      break;
    case Export::kPdf: {
      const results::report::ReportInput input{
          table_, analysis_, QDate::currentDate().toString(Qt::ISODate).toStdString(),
          minimumSheets_};
      ok = results::report::WriteReportPdf(input, path, &error);
      break;
    }
    case Export::kSlips: {
      results::report::SlipsInput input{
          table_, {}, QDate::currentDate().toString(Qt::ISODate).toStdString()};
      ok = results::report::LoadSlipPictures(book_, table_, input.pictures, &error) &&
           results::report::WriteSlipsPdf(input, path, &error);
      break;
    }
    case Export::kKey:
      ok = results::report::WriteKeyPdf(
          table_, QDate::currentDate().toString(Qt::ISODate).toStdString(), path, &error);
      break;
  }
  if (!ok) {
    // The book may have failed reading the sheets' pictures; otherwise the file could not be made.
    const bool book = results::FailureBehind(book_, error) != nullptr;
    ShowMessage(
        this,
        tr("没有导出：%1").arg(book ? BookMessage::Of(book_, error) : WriteFailure::At(path)));
    status_->clear();
    return;
  }
  status_->setText(tr("已导出到 %1").arg(path));
}

}  // namespace quorvel::ui
