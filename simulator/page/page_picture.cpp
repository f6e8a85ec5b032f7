#include "simulator/page/page_picture.h"

#include <opencv2/imgproc.hpp>

#include "sheet/render/sheet_renderer.h"

namespace quorvel::sim {

PagePicture MakePagePicture(const sheet::SheetLayout& layout, double pixelsPerMm) {
  const QImage image =
      sheet::RenderPageAt(layout, pixelsPerMm).convertToFormat(QImage::Format_RGB32);
  // RGB32 is B, G, R, 255 in memory on little-endian machines.
  const cv::Mat view(image.height(), image.width(), CV_8UC4, const_cast<uchar*>(image.constBits()),
                     static_cast<size_t>(image.bytesPerLine()));
  cv::Mat page;
  cv::cvtColor(view, page, cv::COLOR_BGRA2BGR);
  return PagePictureFrom(page, pixelsPerMm, layout);
}

}  // namespace quorvel::sim
