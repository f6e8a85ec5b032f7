// What the printed pages share: millimetres mapped to the device, the fonts and colours, rows of
// cells, rules, and writing pages as a PDF file whole or not at all. Drawn with QPainter.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace quorvel::results::report {

inline constexpr double kMmPerInch = 25.4;
inline constexpr int kPdfDpi = 300;
inline constexpr double kTitlePt = 16.0;
inline constexpr double kTextPt = 9.0;
inline constexpr double kSmallPt = 7.5;
inline constexpr double kLineMm = 0.3;
inline constexpr double kCellPadMm = 1.2;

inline const QColor kInk(0x20, 0x20, 0x20);
inline const QColor kRule(0xa0, 0xa0, 0xa0);
inline const QColor kHeaderFill(0xe8, 0xec, 0xf2);

QString Text(const std::string& utf8);
std::string Fixed(double v, int decimals);
// The value with `decimals` decimals, "–" when there is none.
QString Figure(const std::optional<double>& v, int decimals);

// Maps millimetres to device units.
struct Mm {
  double dots;
  QRectF operator()(const QRectF& r) const {
    return QRectF(r.x() * dots, r.y() * dots, r.width() * dots, r.height() * dots);
  }
  QPointF operator()(double x, double y) const { return QPointF(x * dots, y * dots); }
  double operator()(double v) const { return v * dots; }
};

QFont Font(double points, QFont::Weight weight = QFont::Normal);

// A row of cells: widths in millimetres from the left of `row`.
class Cells {
 public:
  Cells(QPainter& p, const Mm& mm, const QRectF& row) : p_(p), mm_(mm), row_(row), x_(row.left()) {}
  void Add(double width, const QString& text, Qt::Alignment align = Qt::AlignLeft);
  double x() const { return x_; }

 private:
  QPainter& p_;
  const Mm& mm_;
  QRectF row_;
  double x_;
};

// A thin grey line across `r` at height `y`.
void DrawRule(QPainter& p, const Mm& mm, const QRectF& r, double y);

// Fills a table's head and sets the pen and font for its captions.
void FillHeader(QPainter& p, const Mm& mm, const QRectF& r);

// Draws page `page` (0-based) at `dotsPerMm`.
using PageDrawer = std::function<void(QPainter& painter, int page, double dotsPerMm)>;

// Writes `pages` A4 pages as a PDF file, whole or not at all (through a link to the file it
// leads to, never over a pipe); `what` names the document in the messages ("the report").
bool WritePdfPages(const QString& named, const QString& title, int pages, const PageDrawer& draw,
                   const char* what, std::string* error);

}  // namespace quorvel::results::report
