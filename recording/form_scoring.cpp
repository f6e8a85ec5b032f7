#include "recording/form_scoring.h"

#include "engine/bubble_grading.h"

namespace quorvel::recording {

FormScore ScoreWithFormKey(const FormReading* form, const std::vector<QuestionList>& lists,
                           const cv::Mat& sheetMarks, const cv::Mat& seen, cv::Mat& sheetGray,
                           QuestionList& graded, float& total) {
  if (!form || lists.size() <= 1) return FormScore::kAsGraded;
  if (FormNeedsLook(*form)) return FormScore::kNeedsLook;
  if (form->form == 0) return FormScore::kAsGraded;
  if (form->form < 0 || static_cast<size_t>(form->form) >= lists.size() ||
      lists[form->form].empty()) {
    return FormScore::kNeedsLook;
  }
  seen.copyTo(sheetGray);
  graded = lists[form->form];
  for (QuestionItem& q : graded) ResetReading(q);
  total = GradeSheetInPlace(sheetMarks, sheetGray, graded);
  return FormScore::kRegraded;
}

}  // namespace quorvel::recording
