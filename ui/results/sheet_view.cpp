#include "ui/results/sheet_view.h"

#include <QPainter>

namespace quorvel::ui {

namespace {
constexpr int kMinimumSide = 160;
}

SheetView::SheetView(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setMinimumSize(kMinimumSide, kMinimumSide);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  Clear();
}

void SheetView::Clear() {
  picture_ = QImage();
  setPixmap(QPixmap());
  setText(tr("没有图片"));
}

void SheetView::SetPicture(const std::vector<unsigned char>& png,
                           const std::vector<QuestionBox>& framed) {
  QImage image;
  if (png.empty() || !image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) {
    Clear();
    return;
  }
  picture_ = image.convertToFormat(QImage::Format_RGB32);
  QPainter p(&picture_);
  p.setPen(QPen(kUnclearFrame, kUnclearFrameWidth));
  p.setBrush(Qt::NoBrush);
  for (const QuestionBox& b : framed) p.drawRect(b.x, b.y, b.width, b.height);
  p.end();
  ShowScaled();
}

void SheetView::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (!picture_.isNull()) ShowScaled();
}

void SheetView::ShowScaled() {
  setPixmap(QPixmap::fromImage(
      picture_.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace quorvel::ui
