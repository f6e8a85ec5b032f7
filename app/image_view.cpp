#include "app/image_view.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <opencv2/imgproc.hpp>

CImageView::CImageView(QWidget* parent) : QWidget(parent) {}

void CImageView::CreateBacking() {
  m_backing.create(height(), width(), CV_8UC1);
  m_backing.setTo(255);
  update();
}

void CImageView::ReleaseBacking() {
  m_backing.release();
  update();
}

bool CImageView::Show(const cv::Mat& image) {
  Q_ASSERT(QThread::currentThread() == thread());
  if (image.empty() || m_backing.empty()) return false;
  if (image.data != m_backing.data) {
    cv::resize(image, m_backing, m_backing.size(), 0, 0, cv::INTER_CUBIC);
  }
  update();
  return true;
}

void CImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!m_backing.empty()) {
    // One image pixel per screen pixel from the top-left corner; the rest is clipped.
    const QImage view(m_backing.data, m_backing.cols, m_backing.rows,
                      static_cast<qsizetype>(m_backing.step), QImage::Format_Grayscale8);
    painter.drawImage(QPoint(0, 0), view);
  }
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool ShowInView(CImageView* view, const cv::Mat& image) {
  return view != nullptr && view->Show(image);
}
