#include "engine/still_picture.h"

namespace quorvel {

StillResult GradeImage(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                       QuestionList& questions, const TemplateExtras& extras,
                       const CoverReference* cover) {
  StillResult result;
  ReadSheet(picture, {ReadRoute::kStillPicture, upright, false}, {extras, cover}, work, questions,
            result);
  return result;
}

StillResult GradeImageAnyTurn(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                              QuestionList& questions, const TemplateExtras& extras,
                              const CoverReference* cover) {
  StillResult result;
  ReadSheet(picture, {ReadRoute::kStillPicture, upright, true}, {extras, cover}, work, questions,
            result);
  return result;
}

}  // namespace quorvel
