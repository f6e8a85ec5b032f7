// Grading one still picture (a photo, a scan, a simulated frame) with the camera's pipeline:
// scaled to the camera format, turned as the camera would see it, analysed as a still frame.
#pragma once

#include <optional>

#include <opencv2/core.hpp>

#include "engine/cover_check.h"
#include "engine/form_reading.h"
#include "engine/frame_pipeline.h"
#include "engine/number_reading.h"
#include "engine/orientation_check.h"
#include "template/question_list.h"
#include "template/template_extras.h"

namespace quorvel {

// The status of a still picture whose template has an orientation mark when the straightened
// sheet shows the mark at neither of its places: not taken as located.
inline constexpr const char* kStatusNoOrientationMark = "no orientation mark";
// The status of a still picture whose straightened sheet something lies over (a hand, a pen,
// another sheet): the bubbles under it would read as empty, so the sheet is not taken as located.
inline constexpr const char* kStatusCovered = "covered";

struct StillResult {
  bool readable = false;  // false: not an 8-bit picture, nothing was graded
  FrameOutcome outcome;   // status, score and score text of the pass
  QuestionList graded;    // the graded questions (marks and points), when located
  // The straightened sheet with grading's marks, when located. It shares its pixels with the
  // work set's sheetGrayImage: valid until the next pass on that work set (clone it to keep it).
  cv::Mat sheet;
  // The same sheet as it was before grading drew into it (for the review picture), when located;
  // it shares its pixels with the work set's sheetSeenImage.
  cv::Mat seen;
  // The size of the sheet's square (its bounding box) in the picture's own pixels, when located.
  cv::Size2d squareInPicture;
  // The student number, when located and the template has digit columns (blank otherwise); its
  // filled bubbles are boxed on `sheet` as the answers are.
  NumberReading number;
  // The digit columns the number was read in (moved with a turned sheet), when it was read.
  NumberColumns numberColumns;
  // The form, when located and the template has a form block (blank otherwise); its filled
  // bubbles are boxed on `sheet`. formBlock: the block it was read in (moved with a turned sheet).
  FormReading form;
  std::optional<FormBlock> formBlock;
  // With an orientation mark: the sheet lay the other way round in the picture and was graded
  // turned by 180 degrees.
  bool turned = false;
  // With an orientation mark, from GradeImageAnyTurn: the sheet lay a quarter turn round in the
  // picture, which was graded turned clockwise by these degrees (90 or 270; `turned` is then
  // false, and squareInPicture is measured in the turned picture). 0: no quarter turn.
  int quarterTurn = 0;
};

// The turn (0, 90, 180 or 270 degrees clockwise) that made the picture show its sheet as the
// grading took it.
int TurnDegrees(const StillResult& result);

// Grades a picture of any size (BGR, BGRA or gray) against `questions` (their keys and points
// set). upright: the picture shows the sheet the right way up, as a scan or a photo taken the
// normal way does; it is then turned by 180 degrees first, since the pipeline turns every frame
// as the camera in the reading set-up sees the sheet upside down. The work set is reused between
// calls (one per thread): a picture of any size costs no full-frame allocation once it has
// served one picture. `questions` is this thread's own copy.
// With `extras`, the student number and the form are read, and a template's orientation mark is
// checked: a sheet lying the other way round is graded turned (`turned`), and one showing the mark
// at neither place is not located (kStatusNoOrientationMark). With `cover` (the template picture
// prepared for the cover check), a located sheet that something lies over is not taken as located:
// its status reads kStatusCovered, and it has no score.
StillResult GradeImage(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                       QuestionList& questions, const TemplateExtras& extras = {},
                       const CoverReference* cover = nullptr);

// GradeImage, trying the quarter turns as well when the template has an orientation mark: a
// portrait photo of the landscape sheet shows it standing on its side. When GradeImage finds no
// sheet lying landscape (none located, or its square taller than wide in the picture), the
// picture is turned by 90 degrees clockwise and graded again; when that finds the mark, in
// place (90) or at its 180-degree place (270), the sheet is graded in that turn (quarterTurn).
// Every other picture gets GradeImage's result, as GradeImage gives it. The turned picture is
// made at the camera's size in the work set, which keeps it for the next picture.
// A covered sheet is not tried in the quarter turns.
StillResult GradeImageAnyTurn(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                              QuestionList& questions, const TemplateExtras& extras = {},
                              const CoverReference* cover = nullptr);

}  // namespace quorvel
