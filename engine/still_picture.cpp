#include "engine/still_picture.h"

#include <opencv2/imgproc.hpp>

#include "template/frame_size.h"

namespace quorvel {

StillResult GradeImage(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                       QuestionList& questions) {
  StillResult result;
  if (picture.empty() || picture.depth() != CV_8U) return result;
  result.readable = true;
  const cv::Size frameSize(kFrameWidth, kFrameHeight);
  cv::Mat frame;
  // Shrinking averages (as a camera's sensor would); enlarging interpolates.
  const bool shrink = picture.cols >= frameSize.width && picture.rows >= frameSize.height;
  cv::resize(picture, frame, frameSize, 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
  if (upright) cv::rotate(frame, frame, cv::ROTATE_180);

  // A still picture: the pass must not compare it with whatever was graded before.
  PrimeStillFrame(frame, work);
  result.outcome = ProcessFrame(frame, work, questions, &result.graded);
  if (result.outcome.located) result.sheet = work.sheetGrayImage.clone();
  return result;
}

}  // namespace quorvel
