// One pass of the reading loop over a camera frame: motion check, mark detection, labelling,
// sheet location, grading, and the status text drawn into the preview picture.
#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "engine/cover_check.h"
#include "engine/internal/component_summary.h"
#include "engine/label_components.h"
#include "engine/orientation_check.h"
#include "template/orientation_mark.h"
#include "template/question_list.h"

namespace quorvel {

// The five status texts.
inline constexpr const char* kStatusOk = ">ok";
inline constexpr const char* kStatusMoving = ">detect moving";
inline constexpr const char* kStatusNoSquare = ">no square";
inline constexpr const char* kStatusTooClose = ">too close to bound";
inline constexpr const char* kStatusNoDetect = ">no detect";
// And two more with a template that has an orientation mark, for a square found whose mark is
// not in place: the sheet lies the other way round, or the mark shows at neither place.
inline constexpr const char* kStatusUpsideDown = ">upside down";
inline constexpr const char* kStatusNoMarkSeen = ">no orientation mark";

// Work images of one reading run, made once and reused frame after frame (all CV_8UC1, W x H).
struct FrameWorkSet {
  cv::Mat grayFrame;       // the frame in gray, turned by 180 degrees, stretched, with the status
  cv::Mat previousFrame;   // the previous pass's grayFrame before stretching
  cv::Mat markImage;       // dark-mark mask, dilated; input of the labelling
  cv::Mat rawMarkImage;    // the mask before dilation; warped into sheetMarkImage
  cv::Mat sheetMarkImage;  // straightened marks; input of grading
  cv::Mat sheetGrayImage;  // straightened gray picture with grading's marks
  LabelMap labelMap;
  // Scratch of a pass: each labelled component's pixel count and bounding box.
  std::vector<internal::ComponentSummary> components;
  // Scratch of GradeImage: a still picture scaled to the camera format (any size, BGR or gray).
  cv::Mat stillFrame;
  // Scratch of GradeImageAnyTurn: a still picture scaled to the camera format standing on its
  // side (H x W), before it is turned a quarter into stillFrame.
  cv::Mat stillTurned;
  // Scratch of a pass graded for its score only: the copy of the question list that grading
  // writes its readings into. Kept, so that its buffers serve pass after pass.
  QuestionList scratchQuestions;
  // Scratch of GradeImage's cover check.
  CoverWork coverWork;

  // Allocates everything for frames of width x height (previousFrame cleared to 0).
  void Create(int width, int height);
  void Release();
  bool Matches(const cv::Mat& frame) const;  // same size as the work images
};

struct FrameOutcome {
  std::string statusText;  // one of the status texts
  bool located = false;    // a square was found and graded
  float score = 0.0f;
  std::string scoreText;  // "%.1f" of score (always '.' as decimal point), when located
  int pauseMs = 200;      // 100 when located
  int locateCode = 0;     // LocateSheet's result (0 on a moving pass)
  // With an orientation mark, where the found square showed it; a square that does not show it
  // in place is not graded (located false). kInPlace otherwise.
  OrientationFound orientation = OrientationFound::kInPlace;
};

// Formats a score as "%.1f" would in the C locale, whatever the process locale.
std::string FormatScore(float score);

// One pass on a BGR CV_8UC3 camera frame (CV_8UC1 and CV_8UC4 are taken as gray and BGRA).
// Resets the reading state of `questions` and grades a copy of it. A work set made for another
// size is made anew for this frame (which then compares against a cleared previous frame).
// An empty frame or one of another depth reads ">no detect" and leaves the work set alone.
// When `graded` is given and the sheet was located, it receives the graded copy of the list.
// With `mark` (the template's orientation mark), a found square is graded only when it shows the
// mark in place: one lying the other way round reads kStatusUpsideDown, one showing it at neither
// place kStatusNoMarkSeen, and neither is located (a bubble read there would be the wrong one).
FrameOutcome ProcessFrame(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions);
FrameOutcome ProcessFrame(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions,
                          QuestionList* graded, const OrientationMark* mark = nullptr);

// For still pictures (photos, scans): makes the next ProcessFrame on `frame` see no motion, by
// storing the frame's turned gray picture as the previous frame.
void PrimeStillFrame(const cv::Mat& frame, FrameWorkSet& work);

// How a frame shows the sheet.
enum class FrameOrientation {
  kAsCameraSees,  // as the camera of the reading set-up delivers it: the pass turns it first
  kUpright,       // the right way up (a scan, a photo): the camera's picture turned already
};

// PrimeStillFrame and ProcessFrame in one pass, converting the frame only once. An upright frame
// gives what its 180-degree turn gives as a camera frame. windowShift moves every window of the
// graded copy (in straightened pixels, positive down and right), as a sheet read the other way
// round needs.
FrameOutcome ProcessStillFrame(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions,
                               QuestionList* graded, FrameOrientation orientation,
                               const OrientationMark* mark = nullptr, cv::Point windowShift = {});

}  // namespace quorvel
