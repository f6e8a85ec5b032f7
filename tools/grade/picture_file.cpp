#include "tools/grade/picture_file.h"

#include <opencv2/imgcodecs.hpp>

namespace quorvel {

PictureResult GradePicture(const std::string& path, bool upright, FrameWorkSet& work,
                           QuestionList& questions) {
  PictureResult result;
  result.file = path;
  cv::Mat picture;
  try {
    picture = cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    result.error = "cannot read the picture: " + std::string(e.what());
    return result;
  }
  if (picture.empty()) {
    result.error = "cannot read the picture (missing, unreadable or not an image file)";
    return result;
  }
  static_cast<StillResult&>(result) = GradeImage(picture, upright, work, questions);
  if (!result.readable) result.error = "not an 8-bit picture";
  return result;
}

}  // namespace quorvel
