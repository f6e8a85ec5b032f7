// Where everything of the printable exam report goes: the pages of an A4 portrait sheet with
// the title, the exam's figures, the score histogram, the item-analysis table and the list of
// students, in millimetres from the paper's top-left corner. No drawing here.
#pragma once

#include <vector>

#include <QRectF>

#include "results/item_analysis.h"
#include "results/score_table.h"

namespace quorvel::results::report {

inline constexpr double kPageWidthMm = 210.0;
inline constexpr double kPageHeightMm = 297.0;
inline constexpr double kMarginMm = 15.0;
inline constexpr double kContentWidthMm = kPageWidthMm - 2 * kMarginMm;
inline constexpr double kFooterMm = 8.0;  // the page number's strip at the bottom
inline constexpr double kContentBottomMm = kPageHeightMm - kMarginMm - kFooterMm;

// One bar of the histogram: scores from `from` up to (not including) `to`; the last bar also
// takes a score equal to its `to`.
struct HistogramBin {
  double from = 0.0;
  double to = 0.0;
  int count = 0;
};

// Bars of one point each (0, 1, 2, ... up to the highest possible score) when that is at most
// kMaxUnitBins points; else bars of 2, 5, 10, 20, 50, ... points, the narrowest width that needs
// at most kMaxWideBins bars.
inline constexpr int kMaxUnitBins = 20;
inline constexpr int kMaxWideBins = 15;
std::vector<HistogramBin> ScoreHistogram(const std::vector<double>& scores, double maxScore);

// What a placed piece of the report shows.
enum class Piece {
  kTitle,          // exam name, template, key and print date
  kFigures,        // the exam's figures in one line
  kHistogram,      // the score histogram with its axes
  kSectionTitle,   // index: 0 item analysis, 1 students
  kItemHeader,     // the item table's column heads
  kItemRow,        // index: question
  kLegend,         // what "weak" means
  kStudentHeader,  // the student list's column heads
  kStudentRow,     // index: row of the score table
  kFooter,         // page number
};

struct Placed {
  Piece piece;
  int index = 0;
  QRectF rect;  // millimetres
};

struct ReportLayout {
  std::vector<std::vector<Placed>> pages;
  std::vector<HistogramBin> bins;
  QRectF histogramPlot;          // the plot area of the histogram (page 0), millimetres
  std::vector<QRectF> barRects;  // per bin, the bar as drawn, millimetres (empty for a 0 count)
  int optionColumns = 0;         // option shares shown in the item table
};

ReportLayout LayOutReport(const ScoreTable& table, const ItemAnalysis& analysis);

}  // namespace quorvel::results::report
