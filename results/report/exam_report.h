// The printable report of one exam (PDF, A4): the exam's figures, a histogram of the scores,
// the item-analysis table with weak questions marked, and the students with their scores.
// Drawn with QPainter; needs a QGuiApplication for its fonts.
#pragma once

#include <string>

#include <QColor>
#include <QImage>
#include <QString>

#include "results/item_analysis.h"
#include "results/report/report_layout.h"
#include "results/score_table.h"

class QPainter;

namespace quorvel::results::report {

// Colours of the printed report.
inline const QColor kBarColour(0x3c, 0x6e, 0xb4);
inline const QColor kWeakFill(0xf6, 0xd0, 0xcc);
inline const QColor kWeakText(0xb0, 0x20, 0x10);

struct ReportInput {
  const ScoreTable& table;
  const ItemAnalysis& analysis;
  std::string printed;  // when the report was made, shown in its title
  // Counted sheets needed before D, r and weak marks are printed; below, the legend says so.
  int minimumSheets = kMinSheetsForItemFigures;
};

// Draws page `page` of the layout; `dotsPerMm` maps the layout's millimetres to the device.
void DrawReportPage(QPainter& painter, const ReportInput& input, const ReportLayout& layout,
                    int page, double dotsPerMm);

// The page as a white picture at `dpi` (RGB32), drawn as the PDF draws it.
QImage RenderReportPage(const ReportInput& input, const ReportLayout& layout, int page, double dpi);

// Writes every page as a PDF file, whole or not at all.
bool WriteReportPdf(const ReportInput& input, const QString& path, std::string* error);

// Writes the first page as a PNG picture at `dpi`, whole or not at all.
bool WriteReportPng(const ReportInput& input, const QString& path, double dpi, std::string* error);

}  // namespace quorvel::results::report
