// Grading one still picture (a photo, a scan, a simulated frame) with the camera's pipeline:
// scaled to the camera format, turned as the camera would see it, analysed as a still frame.
#pragma once

#include <opencv2/core.hpp>

#include "engine/cover_check.h"
#include "engine/frame_pipeline.h"
#include "engine/sheet_reader.h"
#include "template/question_list.h"
#include "template/template_extras.h"

namespace quorvel {

// A still picture's result: the sheet reader's value (engine/sheet_reader.h).
using StillResult = SheetValue;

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
