// The two picture views of the main window: black-frame controls that show a backing image, a
// gray picture of the view's size. Used on the window's thread only: the reading thread hands
// its pictures over by value, so no pixel buffer is shared with painting.
#pragma once

#include <QWidget>
#include <opencv2/core.hpp>

class CImageView : public QWidget {
  Q_OBJECT
 public:
  explicit CImageView(QWidget* parent = nullptr);

  // Creates the backing image at the view's pixel size, filled with 255 (white).
  void CreateBacking();
  // Releases it; the view then shows its black frame only. A second call does nothing.
  void ReleaseBacking();
  bool HasBacking() const { return !m_backing.empty(); }
  // A copy of the backing image (empty when none), for tests and screenshots.
  cv::Mat BackingCopy() const { return m_backing.clone(); }

  // Scales the whole image into the backing image (bicubic, aspect not kept) and repaints.
  // false, drawing nothing, when the image or the backing image is missing.
  bool Show(const cv::Mat& image);

 protected:
  // The backing image from the top-left corner, one pixel per pixel, then the black frame
  // along the view's edge, which the view always shows.
  void paintEvent(QPaintEvent* event) override;

 private:
  cv::Mat m_backing;
};

// Puts a gray image into a view; false when the image or the view's backing image is missing.
bool ShowInView(CImageView* view, const cv::Mat& image);
