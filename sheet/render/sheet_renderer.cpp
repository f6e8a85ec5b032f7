#include "sheet/render/sheet_renderer.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <cmath>

#include "template/template_writer.h"

namespace quorvel::sheet {

namespace {

// Text is drawn in hundredths of a millimetre so that fonts get whole pixel sizes.
constexpr double kTextUnit = 100.0;

QFont SheetFont(double sizeMm, bool bold) {
  QFont font;
  font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(sizeMm * kTextUnit))));
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

void DrawText(QPainter& p, const TextItem& t) {
  p.save();
  p.translate(t.box.x, t.box.y);
  p.scale(1.0 / kTextUnit, 1.0 / kTextUnit);
  p.setFont(SheetFont(t.size, t.bold));
  p.setPen(QColor::fromRgba(t.light ? kDropOutInk : kDarkInk));
  int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  flags |= t.align == TextAlign::kCenter  ? Qt::AlignHCenter
           : t.align == TextAlign::kRight ? Qt::AlignRight
                                          : Qt::AlignLeft;
  p.drawText(QRectF(0.0, 0.0, t.box.w * kTextUnit, t.box.h * kTextUnit), flags,
             QString::fromStdString(t.text));
  p.restore();
}

QRectF ToQt(const RectMm& r) {
  return {r.x, r.y, r.w, r.h};
}

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

void DrawPage(QPainter& p, const SheetLayout& layout, const QTransform& mmToDevice) {
  p.save();
  p.setTransform(mmToDevice);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.fillRect(QRectF(0.0, 0.0, layout.pageWidth, layout.pageHeight), Qt::white);

  // The square: its outer edge is exact, the line grows inward.
  const SheetDesign& d = layout.design();
  QPainterPath frame;
  frame.setFillRule(Qt::OddEvenFill);
  frame.addRoundedRect(ToQt(layout.square), d.cornerRadius, d.cornerRadius);
  frame.addRect(
      ToQt(layout.square).adjusted(d.sideLineWidth, d.lineWidth, -d.sideLineWidth, -d.lineWidth));
  p.fillPath(frame, QColor::fromRgba(kDarkInk));

  // Light box outlines, drawn inside each box so that the box keeps its size.
  QPen outline(QColor::fromRgba(kDropOutInk), d.outlineWidth);
  outline.setJoinStyle(Qt::MiterJoin);
  p.setPen(outline);
  p.setBrush(Qt::NoBrush);
  const double half = d.outlineWidth / 2.0;
  for (const QuestionBoxes& q : layout.questions) {
    for (const RectMm& box : q.boxes) p.drawRect(ToQt(box).adjusted(half, half, -half, -half));
  }
  for (const DigitColumnBoxes& column : layout.digitColumns) {
    p.drawRect(ToQt(column.writeBox).adjusted(half, half, -half, -half));
    for (const RectMm& box : column.boxes) p.drawRect(ToQt(box).adjusted(half, half, -half, -half));
  }
  for (const RectMm& box : layout.formBoxes)
    p.drawRect(ToQt(box).adjusted(half, half, -half, -half));

  for (const LineItem& line : layout.lines) {
    QPen pen(QColor::fromRgba(kDarkInk), line.width);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(line.from.x, line.from.y), QPointF(line.to.x, line.to.y));
  }
  for (const TextItem& t : layout.texts) DrawText(p, t);
  // A roster student's number and form, filled as a dark pen fills a box: over its letter too.
  for (const RectMm& box : layout.filledBoxes) p.fillRect(ToQt(box), QColor::fromRgba(kDarkInk));
  if (layout.orientationMark) p.fillRect(ToQt(*layout.orientationMark), QColor::fromRgba(kDarkInk));
  p.restore();
}

QImage RenderPageAt(const SheetLayout& layout, double pixelsPerMm) {
  const QSize size(static_cast<int>(std::lround(layout.pageWidth * pixelsPerMm)),
                   static_cast<int>(std::lround(layout.pageHeight * pixelsPerMm)));
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(static_cast<int>(std::lround(pixelsPerMm * 1000.0)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(pixelsPerMm * 1000.0)));
  QPainter p(&image);
  DrawPage(p, layout, QTransform::fromScale(pixelsPerMm, pixelsPerMm));
  p.end();
  return image;
}

QImage RenderPage(const SheetLayout& layout, double dpi) {
  return RenderPageAt(layout, dpi / 25.4);
}

QImage RenderTemplatePicture(const SheetLayout& layout) {
  QImage image(kSheetPictureWidth, kSheetPictureHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  const PointMm origin = layout.ToSheetPixel({0.0, 0.0});
  const PointMm unit = layout.ToSheetPixel({1.0, 1.0});
  // Pixel i of the straightened picture has its centre at i; Qt puts pixel centres at i + 0.5.
  QTransform t(unit.x - origin.x, 0.0, 0.0, unit.y - origin.y, origin.x + 0.5, origin.y + 0.5);
  QPainter p(&image);
  DrawPage(p, layout, t);
  p.end();
  return image;
}

bool WritePdf(const SheetLayout& layout, const QString& path, std::string* error) {
  return WritePdfPages({layout}, path, error);
}

bool WritePdfPages(const std::vector<SheetLayout>& pages, const QString& path, std::string* error) {
  if (pages.empty()) return Fail(error, "no page to write to " + path.toStdString());
  const std::unique_ptr<PdfPageWriter> pdf = PdfPageWriter::Open(pages.front(), path, error);
  if (!pdf) return false;
  for (const SheetLayout& page : pages) {
    if (!pdf->Add(page, error)) return false;
  }
  return pdf->Finish(error);
}

constexpr int kPdfDpi = 1200;

struct PdfPageWriter::Parts {
  explicit Parts(const QString& path) : writer(path) {}
  QPdfWriter writer;
  QPainter painter;
};

std::unique_ptr<PdfPageWriter> PdfPageWriter::Open(const SheetLayout& first, const QString& path,
                                                   std::string* error) {
  auto pdf = std::unique_ptr<PdfPageWriter>(new PdfPageWriter);
  pdf->path_ = path;
  pdf->parts_ = std::make_unique<Parts>(path);
  QPdfWriter& writer = pdf->parts_->writer;
  const QPageSize size(first.options.paper == Paper::kLetter ? QPageSize::Letter : QPageSize::A4);
  if (!writer.setPageLayout(QPageLayout(size, QPageLayout::Landscape, QMarginsF()))) {
    Fail(error, "cannot set the PDF page");
    return nullptr;
  }
  writer.setResolution(kPdfDpi);
  writer.setCreator(QStringLiteral("quorvel-sheet"));
  writer.setTitle(QString::fromStdString(first.texts.empty() ? "" : first.texts[0].text));
  if (!pdf->parts_->painter.begin(&writer)) {
    Fail(error, "cannot write " + path.toStdString());
    return nullptr;
  }
  return pdf;
}

PdfPageWriter::~PdfPageWriter() {
  if (parts_ && parts_->painter.isActive()) parts_->painter.end();
}

bool PdfPageWriter::Add(const SheetLayout& page, std::string* error) {
  if (!parts_->painter.isActive() || (pages_ > 0 && !parts_->writer.newPage())) {
    return Fail(error, "cannot write " + path_.toStdString());
  }
  DrawPage(parts_->painter, page, QTransform::fromScale(kPdfDpi / 25.4, kPdfDpi / 25.4));
  ++pages_;
  return true;
}

bool PdfPageWriter::Finish(std::string* error) {
  if (pages_ == 0) return Fail(error, "no page to write to " + path_.toStdString());
  if (!parts_->painter.isActive() || !parts_->painter.end()) {
    return Fail(error, "cannot write " + path_.toStdString());
  }
  return true;
}

bool WritePng(const SheetLayout& layout, const QString& path, double dpi, std::string* error) {
  if (!RenderPage(layout, dpi).save(path, "PNG")) {
    return Fail(error, "cannot write " + path.toStdString());
  }
  return true;
}

bool WriteTemplate(const SheetLayout& layout, const QString& jpgPath, std::string* error) {
  const ScrambleResult scrambled = ScrambleTemplateText(TemplateText(layout));
  if (!scrambled.ok) {
    return Fail(error,
                "template line " + std::to_string(scrambled.error.line) + " cannot be scrambled");
  }
  if (!RenderTemplatePicture(layout).save(jpgPath, "JPG", 92)) {
    return Fail(error, "cannot write " + jpgPath.toStdString());
  }
  QFile dat(jpgPath + QStringLiteral(".dat"));
  if (!dat.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      dat.write(scrambled.data.data(), static_cast<qint64>(scrambled.data.size())) !=
          static_cast<qint64>(scrambled.data.size()) ||
      !dat.flush()) {
    return Fail(error, "cannot write " + dat.fileName().toStdString());
  }
  return true;
}

}  // namespace quorvel::sheet
