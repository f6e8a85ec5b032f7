#include "results/report/exam_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <QFile>
#include <QFont>
#include <QPainter>

#include "results/output_file.h"
#include "results/report/page_text.h"
#include "results/report/report_drawing.h"
#include "template/answer_key.h"
#include "template/answer_letters.h"

namespace quorvel::results::report {

namespace {

constexpr int kMaxCountTicks = 5;
constexpr double kFigureGapMm = 8.0;  // least room between two figures

// Column widths in millimetres.
constexpr double kQuestionColMm = 12.0;
constexpr double kKeyColMm = 14.0;
constexpr double kRightColMm = 16.0;
constexpr double kOptionColMm = 13.0;
constexpr double kNoneColMm = 14.0;
constexpr double kFigureColMm = 22.0;
constexpr double kWeakColMm = 16.0;
constexpr double kNumberColMm = 35.0;
constexpr double kNameColMm = 70.0;
constexpr double kClassColMm = 45.0;

QString Share(double v) {
  return Text(Fixed(v * 100.0, 0) + "%");
}

double OptionWidth(const ReportLayout& layout) {
  const double fixed =
      kQuestionColMm + kKeyColMm + kRightColMm + kNoneColMm + 2 * kFigureColMm + kWeakColMm;
  const double room = kPageWidthMm - 2 * kMarginMm - fixed;
  return layout.optionColumns == 0 ? 0.0 : std::min(kOptionColMm, room / layout.optionColumns);
}

void DrawTitle(QPainter& p, const Mm& mm, const ReportInput& in, const QRectF& r) {
  const ScoreTable& t = in.table;
  p.setPen(kInk);
  p.setFont(Font(kTitlePt, QFont::Bold));
  p.drawText(mm(QRectF(r.left(), r.top(), r.width(), 9.0)), Qt::AlignLeft | Qt::AlignVCenter,
             PageText::tr("成绩报告：%1").arg(Text(t.exam.name)));
  p.setFont(Font(kTextPt));
  QString line = PageText::tr("模板 %1   ·   答案记录于 %2   ·   打印于 %3")
                     .arg(Text(t.exam.templateFile), Text(t.key.created), Text(in.printed));
  p.drawText(mm(QRectF(r.left(), r.top() + 10.0, r.width(), 5.0)), Qt::AlignLeft | Qt::AlignVCenter,
             line);
  if (t.olderKeyRows > 0) {
    p.setPen(kWeakText);
    p.drawText(mm(QRectF(r.left(), r.top() + 15.0, r.width(), 5.0)),
               Qt::AlignLeft | Qt::AlignVCenter,
               PageText::tr("%1 份答卷是按先前的答案评分的：重新评分后才按这份答案计分。")
                   .arg(t.olderKeyRows));
  }
  DrawRule(p, mm, r, r.bottom() - 1.0);
}

// The exam's figures side by side, each its name over its value, the room shared out by the
// length of the names.
void DrawFigures(QPainter& p, const Mm& mm, const ReportInput& in, const QRectF& r) {
  const std::vector<ExamFigure> figures = ExamFigures(in.analysis.exam);
  p.setPen(kInk);
  p.setFont(Font(kSmallPt));
  std::vector<double> widths;
  double total = 0.0;
  for (const ExamFigure& f : figures) {
    widths.push_back(p.fontMetrics().horizontalAdvance(PageText::FigureName(f.label)) / mm.dots +
                     kFigureGapMm);
    total += widths.back();
  }
  double x = r.left();
  for (size_t i = 0; i < figures.size(); ++i) {
    const double width = widths[i] * r.width() / total;
    p.setFont(Font(kSmallPt));
    p.drawText(mm(QRectF(x, r.top(), width, 4.0)), Qt::AlignLeft | Qt::AlignVCenter,
               PageText::FigureName(figures[i].label));
    p.setFont(Font(kTextPt + 2.0, QFont::Bold));
    p.drawText(mm(QRectF(x, r.top() + 4.0, width, 6.0)), Qt::AlignLeft | Qt::AlignVCenter,
               Figure(figures[i].value, figures[i].decimals));
    x += width;
  }
}

void DrawHistogram(QPainter& p, const Mm& mm, const ReportLayout& layout, const QRectF& r) {
  const QRectF plot = layout.histogramPlot;
  p.setPen(kInk);
  p.setFont(Font(kTextPt, QFont::Bold));
  p.drawText(mm(QRectF(r.left(), r.top(), r.width(), 6.0)), Qt::AlignLeft | Qt::AlignVCenter,
             PageText::tr("成绩分布：每个分数的答卷数"));
  int most = 0;
  for (const HistogramBin& b : layout.bins) most = std::max(most, b.count);
  p.setFont(Font(kSmallPt));
  if (most > 0) {
    const int step = std::max(1, (most + kMaxCountTicks - 1) / kMaxCountTicks);
    for (int c = 0; c <= most; c += step) {
      const double y = plot.bottom() - plot.height() * c / most;
      DrawRule(p, mm, QRectF(plot.left() - 1.0, 0, plot.width() + 1.0, 0), y);
      p.setPen(kInk);
      p.drawText(mm(QRectF(r.left(), y - 2.0, plot.left() - r.left() - 2.0, 4.0)),
                 Qt::AlignRight | Qt::AlignVCenter, QString::number(c));
    }
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kBarColour);
  for (const QRectF& bar : layout.barRects) {
    if (!bar.isEmpty()) p.drawRect(mm(bar));
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kInk, mm(kLineMm)));
  p.drawLine(mm(plot.left(), plot.bottom()), mm(plot.right(), plot.bottom()));
  p.drawLine(mm(plot.left(), plot.top()), mm(plot.left(), plot.bottom()));
  const double slot = plot.width() / static_cast<double>(layout.bins.size());
  const bool unit = layout.bins.size() > 1 && layout.bins[0].to - layout.bins[0].from == 1.0;
  for (size_t b = 0; b < layout.bins.size(); ++b) {
    const HistogramBin& bin = layout.bins[b];
    const QString label =
        unit ? QString::number(bin.from)
             : QString::number(bin.from) + QStringLiteral("–") + QString::number(bin.to);
    p.drawText(mm(QRectF(plot.left() + slot * b, plot.bottom() + 1.0, slot, 4.0)),
               Qt::AlignHCenter | Qt::AlignVCenter, label);
  }
  p.drawText(mm(QRectF(plot.left(), plot.bottom() + 5.0, plot.width(), 4.0)),
             Qt::AlignHCenter | Qt::AlignVCenter, PageText::tr("分数"));
}

void DrawSectionTitle(QPainter& p, const Mm& mm, int index, const QRectF& r) {
  p.setPen(kInk);
  p.setFont(Font(kTextPt + 2.0, QFont::Bold));
  p.drawText(mm(r), Qt::AlignLeft | Qt::AlignBottom,
             index == 0 ? PageText::tr("题目分析") : PageText::tr("学生"));
}

void DrawItemHeader(QPainter& p, const Mm& mm, const ReportLayout& layout, const QRectF& r) {
  FillHeader(p, mm, r);
  Cells c(p, mm, r);
  c.Add(kQuestionColMm, PageText::tr("题"));
  c.Add(kKeyColMm, PageText::tr("答案"));
  c.Add(kRightColMm, PageText::tr("答对"), Qt::AlignRight);
  const double option = OptionWidth(layout);
  for (int k = 0; k < layout.optionColumns; ++k) {
    c.Add(option, Text(MaskToLettersOrDash(static_cast<int32_t>(1u << k))), Qt::AlignRight);
  }
  c.Add(kNoneColMm, PageText::tr("未答"), Qt::AlignRight);
  c.Add(kFigureColMm, PageText::tr("区分度"), Qt::AlignRight);
  c.Add(kFigureColMm, PageText::tr("点二列"), Qt::AlignRight);
}

void DrawItemRow(QPainter& p, const Mm& mm, const ReportInput& in, const ReportLayout& layout,
                 int q, const QRectF& r) {
  const QuestionStats& s = in.analysis.questions[q];
  const bool shown = ItemFiguresShown(in.analysis.exam, in.minimumSheets);
  const bool weak = s.weak && shown;
  if (weak) p.fillRect(mm(r), kWeakFill);
  p.setPen(kInk);
  p.setFont(Font(kTextPt));
  Cells c(p, mm, r);
  c.Add(kQuestionColMm, QString::number(q + 1));
  c.Add(kKeyColMm, Text(MaskToLettersOrDash(in.table.key.questions[q].keyMask)));
  c.Add(kRightColMm, s.shareRight ? Share(*s.shareRight) : QStringLiteral("–"), Qt::AlignRight);
  const double option = OptionWidth(layout);
  for (int k = 0; k < layout.optionColumns; ++k) {
    c.Add(option, k < static_cast<int>(s.shareOption.size()) ? Share(s.shareOption[k]) : QString(),
          Qt::AlignRight);
  }
  c.Add(kNoneColMm, Share(s.shareNone), Qt::AlignRight);
  c.Add(kFigureColMm, Figure(shown ? s.discrimination : std::nullopt, 2), Qt::AlignRight);
  c.Add(kFigureColMm, Figure(shown ? s.pointBiserial : std::nullopt, 2), Qt::AlignRight);
  if (weak) {
    p.setPen(kWeakText);
    p.setFont(Font(kTextPt, QFont::Bold));
    c.Add(kWeakColMm, PageText::tr("需检查"), Qt::AlignRight);
  }
  DrawRule(p, mm, r, r.bottom());
}

void DrawLegend(QPainter& p, const Mm& mm, const ReportInput& in, const QRectF& r) {
  p.setPen(kInk);
  p.setFont(Font(kSmallPt));
  QString legend =
      PageText::tr(
          "答对：答案与标准答案完全相同的答卷比例。A–D、未答：选各选项或什么也没选的比例。"
          "区分度：分数最高 27% 的答对比例减去最低 27% 的。点二列：答对与分数的相关。"
          "需检查：两者之一低于 %1，请检查题目和答案。")
          .arg(kWeakBelow, 0, 'f', 2);
  if (!ItemFiguresShown(in.analysis.exam, in.minimumSheets)) {
    p.setPen(kWeakText);
    legend = PageText::TooFewSheets(in.analysis.exam.count, in.minimumSheets);
  }
  p.drawText(mm(r.adjusted(0, 1.0, 0, 0)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, legend);
}

void DrawStudentHeader(QPainter& p, const Mm& mm, const QRectF& r) {
  FillHeader(p, mm, r);
  Cells c(p, mm, r);
  c.Add(kNumberColMm, PageText::tr("学号"));
  c.Add(kNameColMm, PageText::tr("姓名"));
  c.Add(kClassColMm, PageText::tr("班级"));
  c.Add(r.width() - kNumberColMm - kNameColMm - kClassColMm, PageText::tr("分数"), Qt::AlignRight);
}

void DrawStudentRow(QPainter& p, const Mm& mm, const ReportInput& in, int index, const QRectF& r) {
  const ScoreRow& row = in.table.rows[index];
  p.setPen(kInk);
  p.setFont(Font(kTextPt));
  Cells c(p, mm, r);
  c.Add(kNumberColMm, row.number.empty() ? PageText::tr("（无学号）") : Text(row.number));
  c.Add(kNameColMm, Text(row.name));
  QString group = Text(row.className);  // and the form of an exam in several forms
  if (row.form != kNoForm) {
    group += (group.isEmpty() ? QString() : QStringLiteral("  ·  ")) +
             PageText::tr("卷型 %1").arg(Text(FormText(row.form)));
  }
  c.Add(kClassColMm, group);
  c.Add(r.width() - kNumberColMm - kNameColMm - kClassColMm, Text(FormatGradebookPoints(row.score)),
        Qt::AlignRight);
  DrawRule(p, mm, r, r.bottom());
}

void DrawFooter(QPainter& p, const Mm& mm, const ReportInput& in, const ReportLayout& layout,
                int page, const QRectF& r) {
  p.setPen(kInk);
  p.setFont(Font(kSmallPt));
  p.drawText(mm(r), Qt::AlignLeft | Qt::AlignVCenter, Text(in.table.exam.name));
  p.drawText(mm(r), Qt::AlignRight | Qt::AlignVCenter,
             PageText::tr("第 %1 页，共 %2 页").arg(page + 1).arg(layout.pages.size()));
}

}  // namespace

void DrawReportPage(QPainter& painter, const ReportInput& input, const ReportLayout& layout,
                    int page, double dotsPerMm) {
  if (page < 0 || page >= static_cast<int>(layout.pages.size())) return;
  const Mm mm{dotsPerMm};
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const Placed& placed : layout.pages[page]) {
    const QRectF& r = placed.rect;
    switch (placed.piece) {
      case Piece::kTitle:
        DrawTitle(painter, mm, input, r);
        break;
      case Piece::kFigures:
        DrawFigures(painter, mm, input, r);
        break;
      case Piece::kHistogram:
        DrawHistogram(painter, mm, layout, r);
        break;
      case Piece::kSectionTitle:
        DrawSectionTitle(painter, mm, placed.index, r);
        break;
      case Piece::kItemHeader:
        DrawItemHeader(painter, mm, layout, r);
        break;
      case Piece::kItemRow:
        DrawItemRow(painter, mm, input, layout, placed.index, r);
        break;
      case Piece::kLegend:
        DrawLegend(painter, mm, input, r);
        break;
      case Piece::kStudentHeader:
        DrawStudentHeader(painter, mm, r);
        break;
      case Piece::kStudentRow:
        DrawStudentRow(painter, mm, input, placed.index, r);
        break;
      case Piece::kFooter:
        DrawFooter(painter, mm, input, layout, page, r);
        break;
    }
  }
  painter.restore();
}

QImage RenderReportPage(const ReportInput& input, const ReportLayout& layout, int page,
                        double dpi) {
  const double dotsPerMm = dpi / kMmPerInch;
  QImage image(static_cast<int>(std::lround(kPageWidthMm * dotsPerMm)),
               static_cast<int>(std::lround(kPageHeightMm * dotsPerMm)), QImage::Format_RGB32);
  const int dotsPerMeter = static_cast<int>(std::lround(dotsPerMm * 1000.0));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  image.fill(Qt::white);
  QPainter painter(&image);
  DrawReportPage(painter, input, layout, page, dotsPerMm);
  return image;
}

bool WriteReportPdf(const ReportInput& input, const QString& named, std::string* error) {
  const ReportLayout layout = LayOutReport(input.table, input.analysis);
  return WritePdfPages(
      named, PageText::tr("成绩报告：%1").arg(Text(input.table.exam.name)),
      static_cast<int>(layout.pages.size()),
      [&](QPainter& painter, int page, double dotsPerMm) {
        DrawReportPage(painter, input, layout, page, dotsPerMm);
      },
      "the report", error);
}

bool WriteReportPng(const ReportInput& input, const QString& named, double dpi,
                    std::string* error) {
  const ReportLayout layout = LayOutReport(input.table, input.analysis);
  std::string target;
  if (!OutputTarget(named.toStdString(), target, error)) return false;
  const QString path = QString::fromStdString(target);
  const QImage page = RenderReportPage(input, layout, 0, dpi);
  const QString temporary = QString::fromStdString(TemporaryNameFor(path.toStdString()));
  if (!page.save(temporary, "PNG")) {
    QFile::remove(temporary);
    if (error) *error = path.toStdString() + ": cannot write the picture there";
    return false;
  }
  return Publish(temporary.toStdString(), path.toStdString(), error);
}

}  // namespace quorvel::results::report
