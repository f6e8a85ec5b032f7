#include "ui/display/digi_static.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <array>

namespace {

// Cell sizes in display units; a text is a row of cells, 83 units high.
constexpr double kDigitWidth = 49.0;
constexpr double kNarrowWidth = 18.0;
constexpr double kCellHeight = 83.0;

// Segment geometry inside a digit cell.
constexpr double kThick = 9.0;
constexpr double kLeft = 7.0, kRight = 42.0;
constexpr double kTop = 7.0, kMiddle = 41.5, kBottom = 76.0;
constexpr double kGap = 1.5;  // free space at each end of a segment

enum Seg : unsigned { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };

unsigned SegmentsOf(QChar ch) {
  switch (ch.toUpper().unicode()) {
    case '0':
    case 'O':
      return A | B | C | D | E | F;
    case '1':
      return B | C;
    case '2':
      return A | B | D | E | G;
    case '3':
      return A | B | C | D | G;
    case '4':
      return B | C | F | G;
    case '5':
    case 'S':
      return A | C | D | F | G;
    case '6':
      return A | C | D | E | F | G;
    case '7':
      return A | B | C;
    case '8':
      return A | B | C | D | E | F | G;
    case '9':
      return A | B | C | D | F | G;
    case '-':
      return G;
    case 'A':
      return A | B | C | E | F | G;
    case 'B':
      return C | D | E | F | G;
    case 'C':
      return A | D | E | F;
    case 'D':
      return B | C | D | E | G;
    case 'E':
      return A | D | E | F | G;
    case 'F':
      return A | E | F | G;
    case 'H':
      return B | C | E | F | G;
    case 'L':
      return D | E | F;
    case 'P':
      return A | B | E | F | G;
    case 'U':
      return B | C | D | E | F;
    default:
      return 0;
  }
}

bool IsNarrow(QChar ch) {
  return ch == '.' || ch == ':';
}

// The text with every segment of its cells lit: each digit cell an eight.
QString EveryPosition(const QString& text) {
  QString eights;
  for (QChar ch : text) eights += IsNarrow(ch) ? ch : QChar('8');
  return eights;
}

QPainterPath Bar(QPointF from, QPointF to, bool smooth) {
  // A bar of kThick width between two points on one axis: a capsule when smooth, else a
  // pointed hexagon as on classic displays.
  const bool horizontal = from.y() == to.y();
  const double h = kThick / 2.0;
  QPainterPath p;
  if (smooth) {
    const QRectF r = horizontal ? QRectF(from.x(), from.y() - h, to.x() - from.x(), kThick)
                                : QRectF(from.x() - h, from.y(), kThick, to.y() - from.y());
    p.addRoundedRect(r, h, h);
    return p;
  }
  QPolygonF poly;
  if (horizontal) {
    poly << from << QPointF(from.x() + h, from.y() - h) << QPointF(to.x() - h, to.y() - h) << to
         << QPointF(to.x() - h, to.y() + h) << QPointF(from.x() + h, from.y() + h);
  } else {
    poly << from << QPointF(from.x() + h, from.y() + h) << QPointF(to.x() + h, to.y() - h) << to
         << QPointF(to.x() - h, to.y() - h) << QPointF(from.x() - h, from.y() + h);
  }
  p.addPolygon(poly);
  p.closeSubpath();
  return p;
}

QPainterPath DigitPath(unsigned segs, bool smooth) {
  QPainterPath p;
  auto hbar = [&](double y) { p.addPath(Bar({kLeft + kGap, y}, {kRight - kGap, y}, smooth)); };
  auto vbar = [&](double x, double y0, double y1) {
    p.addPath(Bar({x, y0 + kGap}, {x, y1 - kGap}, smooth));
  };
  if (segs & A) hbar(kTop);
  if (segs & G) hbar(kMiddle);
  if (segs & D) hbar(kBottom);
  if (segs & F) vbar(kLeft, kTop, kMiddle);
  if (segs & B) vbar(kRight, kTop, kMiddle);
  if (segs & E) vbar(kLeft, kMiddle, kBottom);
  if (segs & C) vbar(kRight, kMiddle, kBottom);
  return p;
}

QPainterPath DotPath(double cy, bool smooth) {
  QPainterPath p;
  const QRectF r(kNarrowWidth / 2 - kThick / 2, cy - kThick / 2, kThick, kThick);
  if (smooth) {
    p.addEllipse(r);
  } else {
    p.addRect(r);
  }
  return p;
}

QColor Blend(const QColor& a, const QColor& b) {
  return QColor((a.red() * 3 + b.red()) / 4, (a.green() * 3 + b.green()) / 4,
                (a.blue() * 3 + b.blue()) / 4);
}

}  // namespace

CDigiStatic::CDigiStatic(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CDigiStatic::SetDisplayText(const QString& text) {
  {
    QMutexLocker lock(&m_textLock);
    if (text == m_text) return;
    m_text = text;
  }
  if (QThread::currentThread() == thread()) {
    Changed();
  } else {
    // By name: nothing of ours is allocated for the hand-over.
    QMetaObject::invokeMethod(this, "Changed", Qt::QueuedConnection);
  }
}

QString CDigiStatic::DisplayText() const {
  QMutexLocker lock(&m_textLock);
  return m_text;
}

void CDigiStatic::SetSegmentColors(const QColor& lit, const QColor& unlit) {
  if (lit == m_lit && unlit == m_unlit) return;
  m_lit = lit;
  m_unlit = unlit;
  Changed();
}

void CDigiStatic::SetSeeThrough(bool seeThrough) {
  if (seeThrough == m_seeThrough) return;
  m_seeThrough = seeThrough;
  Changed();
}

int CDigiStatic::ChangeDigitStyle(unsigned remove, unsigned add) {
  if (remove & add) return 0;
  m_style = (m_style | add) & ~remove;
  Changed();
  return 1;
}

QPainterPath CDigiStatic::LitSegments() const {
  return SegmentsFor(DisplayText());
}

QPainterPath CDigiStatic::SegmentsFor(const QString& text) const {
  const bool smooth = m_style & SmoothSegments;
  double total = 0;
  for (QChar ch : text) total += IsNarrow(ch) ? kNarrowWidth : kDigitWidth;
  QPainterPath all;
  if (total <= 0 || width() <= 0 || height() <= 0) return all;

  double sx = width() / total;
  double sy = height() / kCellHeight;
  double left = 0, top = 0;
  if (m_style & KeepAspect) {
    sx = sy = std::min(sx, sy);
    left = (width() - total * sx) / 2.0;
    top = (height() - kCellHeight * sy) / 2.0;
  }
  double x = 0;
  for (QChar ch : text) {
    QPainterPath cell;
    if (ch == '.') {
      cell = DotPath(kBottom, smooth);
    } else if (ch == ':') {
      cell = DotPath(kCellHeight * 0.33, smooth);
      cell.addPath(DotPath(kCellHeight * 0.67, smooth));
    } else {
      cell = DigitPath(SegmentsOf(ch), smooth);
    }
    QTransform t;
    t.translate(left + x * sx, top);
    t.scale(sx, sy);
    all.addPath(t.map(cell));
    x += IsNarrow(ch) ? kNarrowWidth : kDigitWidth;
  }
  return all;
}

void CDigiStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (!m_seeThrough) painter.fillRect(rect(), m_background);
  // With HideUnlit the unlit segments are never drawn; without it the unlit colour fills every
  // segment position of the cells, under the lit ones.
  const QString text = DisplayText();
  if (!(m_style & HideUnlit)) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_unlit);
    painter.drawPath(SegmentsFor(EveryPosition(text)));
  }
  const QPainterPath lit = SegmentsFor(text);
  painter.setBrush(m_lit);
  if (m_style & SoftEdges) {
    painter.setPen(QPen(Blend(m_lit, m_background), 1.0));
  } else {
    painter.setPen(Qt::NoPen);
  }
  painter.drawPath(lit);
}

void CDigiStatic::resizeEvent(QResizeEvent*) {
  Changed();
}

void CDigiStatic::Changed() {
  if (m_seeThrough) {
    // Only the painted segments belong to the widget: the lit ones, and the unlit ones too
    // unless they are hidden.
    const QString text = DisplayText();
    const QPainterPath painted = SegmentsFor((m_style & HideUnlit) ? text : EveryPosition(text));
    QRegion region;
    for (const QPolygonF& poly : painted.toFillPolygons()) {
      region += QRegion(poly.toPolygon(), Qt::WindingFill);
    }
    if (region.isEmpty()) {
      // An empty mask would show everything; a one-pixel corner keeps the widget invisible.
      region = QRegion(0, 0, 1, 1);
    }
    setMask(region);
  } else {
    clearMask();
  }
  update();
}
