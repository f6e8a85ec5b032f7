#include "ui/widgets/background.h"

#include <QSvgRenderer>

// Q_INIT_RESOURCE must stand outside any namespace; a static library's resources are only
// registered once something calls it.
static void InitResources() {
  Q_INIT_RESOURCE(widgets);
}

const QPixmap& BackgroundPicture() {
  static const QPixmap picture = [] {
    InitResources();
    QPixmap p(893, 548);
    p.fill(Qt::white);
    QSvgRenderer svg(QStringLiteral(":/quorvel/background.svg"));
    QPainter painter(&p);
    svg.render(&painter, QRectF(0, 0, 893, 548));
    return p;
  }();
  return picture;
}

void PaintBackground(QWidget* window, QPainter& painter) {
  // frameGeometry is the outer rectangle; for a window without a frame (offscreen, embedded)
  // it equals the client size.
  const QSize outer = window->isWindow() ? window->frameGeometry().size() : window->size();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawPixmap(QRect(QPoint(0, 0), outer), BackgroundPicture());
}
