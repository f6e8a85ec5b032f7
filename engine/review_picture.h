// The picture a teacher checks a graded sheet on: the straightened sheet as the camera saw it,
// before grading drew into it, in colour with the reading drawn over it, so that the pencil marks
// stay visible under the boxes.
#pragma once

#include <opencv2/core.hpp>

#include "engine/form_reading.h"
#include "engine/number_reading.h"
#include "engine/reading_confidence.h"
#include "template/question_list.h"

namespace quorvel {

// Colours of the review picture (BGR).
inline const cv::Scalar kReviewRight(0, 160, 0);      // boxes of a question read right
inline const cv::Scalar kReviewWrong(0, 0, 220);      // boxes of a question read wrong
inline const cv::Scalar kReviewUnclear(0, 180, 255);  // frame of a bubble near the fill threshold
inline const cv::Scalar kReviewKey(255, 120, 0);
inline const cv::Scalar kReviewDigit(160, 0, 160);  // outline of a key bubble left empty

// Draws into `review` (made CV_8UC3 of seenGray's size) the gray picture `seenGray` (CV_8UC1, the
// straightened sheet before grading drew into it) with the reading of `graded` (a graded list,
// windows on that sheet): every bubble read as filled boxed, green when its question's marks
// equal its key, red otherwise (a question without a key: no colour of its own, red would say
// wrong, so its boxes are drawn in the key's colour); on a question not read right, a thin outline
// in the key's colour on every key bubble left empty; and an amber frame around each bubble whose
// dark count lies in `band` around the fill threshold (that bubble only). Every drawing lies
// outside the bubble's window, so the mark inside stays as seen; pixels away from the bubbles keep
// their gray level in all three channels. An empty or non-8-bit-gray seenGray leaves `review`
// empty.
void DrawReviewPicture(const cv::Mat& seenGray, const QuestionList& graded, cv::Mat& review,
                       const ConfidenceBand& band = kDefaultConfidenceBand);

// Adds the student number read to a review picture: every digit bubble read as filled boxed in
// purple, and the amber frame around each digit bubble whose dark count lies in `band` around
// `threshold` (NumberFillThreshold). `columns` are the windows as read (moved with the sheet).
void DrawReviewNumber(cv::Mat& review, const NumberColumns& columns, const NumberReading& number,
                      int64_t threshold, const ConfidenceBand& band = kDefaultConfidenceBand);

// Adds the form read to a review picture: every form bubble read as filled boxed in purple, the
// amber frame around each one whose dark count lies in `band` around `threshold`
// (FormFillThreshold), and FormText written in purple right of the block. `block` is the block
// as read (moved with the sheet).
void DrawReviewForm(cv::Mat& review, const FormBlock& block, const FormReading& form,
                    int64_t threshold, const ConfidenceBand& band = kDefaultConfidenceBand);

}  // namespace quorvel
