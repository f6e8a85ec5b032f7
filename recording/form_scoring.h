// Sheets of an exam handed out in several forms are scored with the key of the form read on them:
// grading first scores with form A's key, and a sheet of another form is scored again with its
// own. A sheet whose form cannot be read is never scored with a guessed key.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "engine/form_reading.h"
#include "template/question_list.h"

namespace quorvel::recording {

enum class FormScore {
  kAsGraded,   // no form block, form A, or an exam of one form: the grading stands
  kRegraded,   // graded again with the key of the form read
  kNeedsLook,  // the form is not plainly one bubble, or it has no key: show no score
};

// `form`: the form read on a located sheet (nullptr without a form block). `lists`: the template's
// questions with each form's key by form number (FormQuestionLists; an empty list is a form
// without a key). For kRegraded, sheetGray is put back to `seen` (the sheet before grading drew
// on it), graded becomes that form's list graded on sheetMarks and total its score.
FormScore ScoreWithFormKey(const FormReading* form, const std::vector<QuestionList>& lists,
                           const cv::Mat& sheetMarks, const cv::Mat& seen, cv::Mat& sheetGray,
                           QuestionList& graded, float& total);

}  // namespace quorvel::recording
