#include "picture_grader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace quorvel {

PictureResult GradeImage(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                         QuestionList& questions) {
  PictureResult result;
  if (picture.empty() || picture.depth() != CV_8U) {
    result.error = "not an 8-bit picture";
    return result;
  }
  result.readable = true;
  cv::Mat frame;
  // Shrinking averages (as a camera's sensor would); enlarging interpolates.
  const bool shrink =
      picture.cols >= kCameraFrameSize.width && picture.rows >= kCameraFrameSize.height;
  cv::resize(picture, frame, kCameraFrameSize, 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
  if (upright) cv::rotate(frame, frame, cv::ROTATE_180);

  // A still picture: the pass must not compare it with whatever was graded before.
  PrimeStillFrame(frame, work);
  result.outcome = ProcessFrame(frame, work, questions, &result.graded);
  if (result.outcome.located) result.sheet = work.sheetGrayImage.clone();
  return result;
}

PictureResult GradePicture(const std::string& path, bool upright, FrameWorkSet& work,
                           QuestionList& questions) {
  cv::Mat picture;
  try {
    picture = cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    PictureResult failed;
    failed.file = path;
    failed.error = "cannot read the picture: " + std::string(e.what());
    return failed;
  }
  if (picture.empty()) {
    PictureResult failed;
    failed.file = path;
    failed.error = "cannot read the picture (missing, unreadable or not an image file)";
    return failed;
  }
  PictureResult result = GradeImage(picture, upright, work, questions);
  result.file = path;
  return result;
}

}  // namespace quorvel
