#include "results/report/report_drawing.h"

#include <charconv>

#include <QFile>
#include <QPageSize>
#include <QPdfWriter>

#include "results/output_file.h"

namespace quorvel::results::report {

QString Text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

std::string Fixed(double v, int decimals) {
  char text[64];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(text, end) : "?";
}

QString Figure(const std::optional<double>& v, int decimals) {
  return v ? Text(Fixed(*v, decimals)) : QStringLiteral("–");
}

QFont Font(double points, QFont::Weight weight) {
  QFont f(QStringLiteral("sans-serif"));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setWeight(weight);
  return f;
}

void Cells::Add(double width, const QString& text, Qt::Alignment align) {
  const QRectF cell(x_ + kCellPadMm, row_.top(), width - 2 * kCellPadMm, row_.height());
  p_.drawText(mm_(cell), align | Qt::AlignVCenter, text);
  x_ += width;
}

void DrawRule(QPainter& p, const Mm& mm, const QRectF& r, double y) {
  p.setPen(QPen(kRule, mm(kLineMm)));
  p.drawLine(mm(r.left(), y), mm(r.right(), y));
}

void FillHeader(QPainter& p, const Mm& mm, const QRectF& r) {
  p.fillRect(mm(r), kHeaderFill);
  p.setPen(kInk);
  p.setFont(Font(kTextPt, QFont::Bold));
}

bool WritePdfPages(const QString& named, const QString& title, int pages, const PageDrawer& draw,
                   const char* what, std::string* error) {
  std::string target;
  if (!OutputTarget(named.toStdString(), target, error)) return false;
  const QString path = QString::fromStdString(target);
  const QString temporary = QString::fromStdString(TemporaryNameFor(path.toStdString()));
  auto fail = [&](const std::string& why) {
    QFile::remove(temporary);
    if (error) *error = path.toStdString() + ": " + why;
    return false;
  };
  {
    QPdfWriter writer(temporary);
    writer.setResolution(kPdfDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("quorvel-results"));
    QPainter painter;
    if (!painter.begin(&writer)) return fail(std::string("cannot write ") + what + " there");
    const double dotsPerMm = kPdfDpi / kMmPerInch;
    for (int page = 0; page < pages; ++page) {
      if (page > 0 && !writer.newPage()) {
        return fail(std::string("cannot add a page to ") + what);
      }
      draw(painter, page, dotsPerMm);
    }
    if (!painter.end()) return fail(std::string("writing ") + what + " failed (is the disk full?)");
  }
  return Publish(temporary.toStdString(), path.toStdString(), error);
}

}  // namespace quorvel::results::report
