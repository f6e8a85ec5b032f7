#include "camera/frame_fit.h"

#include <opencv2/imgproc.hpp>

namespace quorvel {

void FitToFrameSize(const cv::Mat& picture, cv::Mat& frame) {
  if (picture.size() == kGrabbedFrameSize) {
    picture.copyTo(frame);
    return;
  }
  const bool shrinking =
      picture.cols > kGrabbedFrameSize.width || picture.rows > kGrabbedFrameSize.height;
  cv::resize(picture, frame, kGrabbedFrameSize, 0, 0,
             shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
}

}  // namespace quorvel
