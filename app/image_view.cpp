#include "app/image_view.h"

#include <QImage>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPainter>
#include <QThread>
#include <opencv2/imgproc.hpp>

CImageView::CImageView(QWidget* parent) : QWidget(parent) {}

void CImageView::CreateBacking() {
  QMutexLocker lock(&m_lock);
  m_backing.create(height(), width(), CV_8UC1);
  m_backing.setTo(255);
}

void CImageView::ReleaseBacking() {
  {
    QMutexLocker lock(&m_lock);
    m_backing.release();
  }
  update();
}

bool CImageView::HasBacking() const {
  QMutexLocker lock(&m_lock);
  return !m_backing.empty();
}

cv::Mat CImageView::BackingCopy() const {
  QMutexLocker lock(&m_lock);
  return m_backing.clone();
}

bool CImageView::Show(const cv::Mat& image) {
  {
    QMutexLocker lock(&m_lock);
    if (image.empty() || m_backing.empty()) return false;
    if (image.data != m_backing.data) {
      cv::resize(image, m_backing, m_backing.size(), 0, 0, cv::INTER_CUBIC);
    }
  }
  if (QThread::currentThread() == thread()) {
    update();
  } else {
    // By name: nothing of ours is allocated for the hand-over.
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
  }
  return true;
}

void CImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QMutexLocker lock(&m_lock);
  if (m_backing.empty()) {
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    return;
  }
  // One image pixel per screen pixel from the top-left corner; the rest is clipped.
  const QImage view(m_backing.data, m_backing.cols, m_backing.rows,
                    static_cast<qsizetype>(m_backing.step), QImage::Format_Grayscale8);
  painter.drawImage(QPoint(0, 0), view);
}

bool ShowInView(CImageView* view, const cv::Mat& image) {
  return view != nullptr && view->Show(image);
}
