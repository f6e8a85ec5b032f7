// One pass of the reading loop over a camera frame: motion check, mark detection, labelling,
// sheet location, grading, and the status text drawn into the preview picture.
#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "engine/component_summary.h"
#include "engine/cover_check.h"
#include "engine/label_components.h"
#include "engine/lens_model.h"
#include "engine/orientation_check.h"
#include "engine/paper_light.h"
#include "engine/sheet_mapping.h"
#include "engine/sheet_registration.h"
#include "engine/square_search.h"
#include "engine/square_sides.h"
#include "engine/window_check.h"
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

// How a pass finds and straightens the sheet's square.
struct LocatorOptions {
  // Only the square's locator with its one perspective warp from four corners; none of what
  // follows below is tried.
  bool exact = false;
  // Traced sides straying further than this from the lines between their corners (picture
  // pixels): the sheet is straightened along them instead of by the perspective warp.
  double maxBow = 0.5;
  // When the locator finds no square (except one too close to the picture's edge), a search of
  // the frame's dark outlines for it; at most this many outlines are tried (0: no search).
  int searchCandidates = 3;
  // With an ideal `lens` in the work set: a sheet straightened along its sides is seen through
  // the lens that its sides' bowing tells, fitted pass by pass, so that its interior follows a
  // lens's bowing as its sides do.
  bool fitLens = true;
};

// The options a work set starts with: LocatorOptions{} unless the program set others at its start
// (a command-line switch), before any work set is made; not to be changed while passes run.
const LocatorOptions& DefaultLocatorOptions();
void SetDefaultLocatorOptions(const LocatorOptions& options);

// Which way a located pass straightened its sheet.
enum class Straightening {
  kPerspective,    // the locator's perspective warp from four corners
  kAlongSides,     // along the traced sides of the square the locator found
  kFoundBySearch,  // along the traced sides of a square the outline search found
};

// Work images of one reading run, made once and reused frame after frame (all CV_8UC1, W x H).
struct FrameWorkSet {
  cv::Mat grayFrame;       // the frame in gray, turned by 180 degrees, stretched, with the status
  cv::Mat previousFrame;   // the previous pass's grayFrame before stretching
  cv::Mat markImage;       // dark-mark mask, dilated; input of the labelling
  cv::Mat rawMarkImage;    // the mask before dilation; warped into sheetMarkImage
  cv::Mat sheetMarkImage;  // straightened marks; input of grading
  cv::Mat sheetGrayImage;  // straightened gray picture with grading's marks
  // The straightened gray picture of a graded pass as it was before grading drew into it (what
  // the review picture is drawn over); left as it was by a pass that grades nothing.
  cv::Mat sheetSeenImage;
  LabelMap labelMap;
  // Scratch of a pass: each labelled component's pixel count and bounding box.
  std::vector<ComponentSummary> components;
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

  LocatorOptions locator = DefaultLocatorOptions();
  // The camera's lens, in the gray frame's pixels; ideal by default. A lens that is not ideal
  // straightens every located sheet along its traced sides, through the lens.
  LensModel lens;
  // The square's sides traced on this pass, in the gray frame's pixels (all four empty when the
  // pass traced none: moving, no square found, exact locator).
  SquareSides sides;
  // Scratch of the straightening along the sides: the mapping, the outline search, and the two
  // pictures straightened that way, swapped with the sheet pictures when they are taken.
  SheetMapping mapping;
  SquareSearchWork search;
  std::vector<SquareCorners> candidates;
  std::vector<cv::Rect> candidateBoxes;
  PaperLightWork paperLight;  // scratch of the dimmest paper's level on a located pass
  cv::Mat curvedMarkImage;
  cv::Mat curvedGrayImage;
  // The blank sheet's picture at the sheet's size (not owned), when the caller has it: a sheet
  // straightened along its sides is then aligned with it block by block before it is read.
  const cv::Mat* referenceSheet = nullptr;
  RegistrationWork registration;
  // Scratch of the check that a sheet straightened along its sides shows its boxes under the
  // windows (with referenceSheet only).
  WindowCheckWork windowCheck;
  std::vector<WindowPlace> windowPlaces;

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
  // How the sheet was straightened, and the bounding box of its square in the gray frame's
  // pixels (for the locator's square: its component's), both set when locateCode >= 1.
  Straightening straightening = Straightening::kPerspective;
  cv::Rect squareBox;
  // A located sheet straightened along its sides beside the blank sheet's picture: the questions
  // (positions, 0 = question 1, ascending) whose printed boxes were not found under their
  // windows. Their reading is not to be trusted, however clear its marks look.
  std::vector<int> windowsOffBoxes;
  // The paper's level where it is dimmest on the straightened sheet (DimmestPaper), when located;
  // 255 otherwise.
  int dimmestPaper = 255;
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
