#include "engine/frame_pipeline.h"

#include <array>
#include <charconv>

#include <opencv2/imgproc.hpp>

#include "engine/bubble_grading.h"
#include "engine/internal/component_summary.h"
#include "engine/internal/frame_pass.h"
#include "engine/internal/gray_conversion.h"
#include "engine/internal/mark_dilation.h"
#include "engine/internal/pixel_helpers.h"
#include "engine/internal/stretch.h"
#include "engine/internal/turn_around.h"
#include "engine/mark_detector.h"
#include "engine/motion_check.h"
#include "engine/sheet_locator.h"
#include "engine/side_lens_fit.h"

namespace quorvel {

namespace {

constexpr int kPauseLocatedMs = 100;
constexpr int kPauseOtherMs = 200;

bool UsableFrame(const cv::Mat& frame) {
  return !frame.empty() && frame.dims == 2 && frame.depth() == CV_8U &&
         (frame.channels() == 1 || frame.channels() == 3 || frame.channels() == 4);
}

// The camera frame in gray, turned by 180 degrees, into gray (already of the frame's size), by way
// of scratch (a work image of that size that the pass overwrites later). Returns gray's range.
// A frame that shows the sheet upright is the camera's picture turned already: it is converted
// without turning (turning it twice would give the same pixels).
internal::GrayRange ConvertTurned(const cv::Mat& frame, cv::Mat& scratch, cv::Mat& gray,
                                  FrameOrientation orientation) {
  if (orientation == FrameOrientation::kUpright) {
    switch (frame.channels()) {
      case 3:
        internal::BgrToGray(frame, gray);
        break;
      case 4:
        cv::cvtColor(frame, gray, cv::COLOR_BGRA2GRAY);
        break;
      default:
        frame.copyTo(gray);
        break;
    }
    double lo = 0.0;
    double hi = 0.0;
    cv::minMaxLoc(gray, &lo, &hi);
    return {static_cast<uchar>(lo), static_cast<uchar>(hi)};
  }
  switch (frame.channels()) {
    case 3:
      internal::BgrToGray(frame, scratch);
      return internal::TurnAround(scratch, gray);
    case 4:
      cv::cvtColor(frame, scratch, cv::COLOR_BGRA2GRAY);
      return internal::TurnAround(scratch, gray);
    default:
      // A gray frame that is one of the work images themselves is turned from a copy.
      return internal::TurnAround(frame.data == gray.data ? frame.clone() : frame, gray);
  }
}

const char* StatusForLocateCode(int code) {
  if (code > 0) return kStatusOk;
  if (code == kLocateNoSquare) return kStatusNoSquare;
  if (code == kLocateTooCloseToBound) return kStatusTooClose;
  return kStatusNoDetect;
}

}  // namespace

namespace {
LocatorOptions& ProgramLocatorOptions() {
  static LocatorOptions options;
  return options;
}
}  // namespace

const LocatorOptions& DefaultLocatorOptions() {
  return ProgramLocatorOptions();
}

void SetDefaultLocatorOptions(const LocatorOptions& options) {
  ProgramLocatorOptions() = options;
}

void FrameWorkSet::Create(int width, int height) {
  const cv::Size size(std::max(width, 0), std::max(height, 0));
  for (cv::Mat* m : {&grayFrame, &previousFrame, &markImage, &rawMarkImage, &sheetMarkImage,
                     &sheetGrayImage, &sheetSeenImage, &curvedMarkImage, &curvedGrayImage}) {
    m->create(size, CV_8UC1);
    m->setTo(0);
  }
  labelMap.Create(size.width, size.height);
}

void FrameWorkSet::Release() {
  for (cv::Mat* m :
       {&grayFrame, &previousFrame, &markImage, &rawMarkImage, &sheetMarkImage, &sheetGrayImage,
        &sheetSeenImage, &stillFrame, &stillTurned, &curvedMarkImage, &curvedGrayImage}) {
    m->release();
  }
  labelMap = LabelMap{};
  components = {};
  scratchQuestions = {};
  sides = {};
  mapping = {};
  search = {};
  candidates = {};
  candidateBoxes = {};
  registration = {};
  referenceSheet = nullptr;
}

bool FrameWorkSet::Matches(const cv::Mat& frame) const {
  return !grayFrame.empty() && frame.cols == grayFrame.cols && frame.rows == grayFrame.rows;
}

std::string FormatScore(float score) {
  // to_chars with a precision formats as printf's "%.1f" does, but never with the locale's
  // decimal separator.
  std::array<char, 64> buf{};
  const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<double>(score),
                                    std::chars_format::fixed, 1);
  return std::string(buf.data(), result.ptr);
}

namespace {

constexpr int kMargin = 10;  // the locator's margin rule, for a square the search found
// The locator counts a square's blurred dark pixels against the margin; the search measures the
// line's traced outer edge, which lies up to this far inside those pixels.
constexpr int kEdgeSlack = 1;
// Sides still this far from straight through the lens (picture pixels): the paper is bent.
constexpr double kBentSides = 1.0;

// The border check of the locator on a sheet straightened along its sides, whose border pixels
// lie half a pixel inside the line's outer edge: a position counts when it or its neighbour
// further in holds a mark.
bool BorderMarked(const cv::Mat& marks) {
  const int w = marks.cols;
  const int h = marks.rows;
  int onBorder = 0;
  internal::ForEachBorderPosition(w, h, [&](int x, int y) {
    const int ix = x == 0 ? 1 : (x == w - 1 ? w - 2 : x);
    const int iy = y == 0 ? 1 : (y == h - 1 ? h - 2 : y);
    onBorder += marks.ptr<uchar>(y)[x] == 255 || marks.ptr<uchar>(iy)[ix] == 255;
  });
  return static_cast<float>(onBorder) >= 0.7f * static_cast<float>(2 * (w + h));
}

cv::Rect BoxOf(const SquareCorners& corners, const SquareSides& sides) {
  cv::Rect2f box(corners[0], corners[0]);
  auto add = [&](cv::Point2f p) { box |= cv::Rect2f(p, cv::Size2f(0.0f, 0.0f)); };
  for (const cv::Point2f& p : corners) add(p);
  for (const EdgeChain& chain : sides) {
    for (const cv::Point2f& p : chain) add(p);
  }
  const cv::Point tl(cvFloor(box.x), cvFloor(box.y));
  const cv::Point br(cvFloor(box.x + box.width), cvFloor(box.y + box.height));
  return {tl, br + cv::Point(1, 1)};
}

// Traces the sides from rough corners and straightens the sheet along them into the curved
// pictures; `checkBorder` asks for the locator's border check as well, `checkLine` for the
// search's check that the traced square shows the sheet's line. False: nothing taken.
bool StraightenAlongSides(FrameWorkSet& work, SquareCorners corners, bool alwaysWarp,
                          bool checkBorder, cv::Point windowShift, cv::Rect& box,
                          bool checkLine = false) {
  if (!alwaysWarp && work.lens.IsIdeal()) {
    // Most squares the locator finds have straight sides: a quick trace tells, and keeps the
    // locator's warp for them.
    SquareCorners quick = corners;
    if (!TraceSquareSides(work.grayFrame, quick, work.sides, SideTracing::kQuick)) return false;
    if (SidesBow(quick, work.sides) <= work.locator.maxBow) return false;
  }
  if (checkLine) {
    // Most outlines the search offers on a desk without a sheet fail already on a quick trace.
    SquareCorners quick = corners;
    if (!TraceSquareSides(work.grayFrame, quick, work.sides, SideTracing::kQuick) ||
        !ShowsSquareLine(work.grayFrame, quick, work.sides)) {
      return false;
    }
  }
  if (!TraceSquareSides(work.grayFrame, corners, work.sides)) return false;
  if (checkLine && !ShowsSquareLine(work.grayFrame, corners, work.sides)) return false;
  LensModel lens = work.lens;
  if (lens.IsIdeal() && work.locator.fitLens) {
    FitLensToSides(corners, work.sides, work.grayFrame.size(), lens);
  }
  if (!BuildSheetMapping(corners, work.sides, lens, work.grayFrame.size(), work.mapping)) {
    return false;
  }
  WarpAlongSides(work.mapping, work.rawMarkImage, work.curvedMarkImage, work.grayFrame,
                 work.curvedGrayImage);
  if (checkBorder && !BorderMarked(work.curvedMarkImage)) return false;
  // A sheet read with its windows shifted is aligned to lie shifted alike. A flat sheet, whose
  // sides the lens explains, lies where they put it.
  if (work.referenceSheet && SidesBow(corners, work.sides, &lens) > kBentSides &&
      AlignWithReference(work.mapping, work.curvedGrayImage, *work.referenceSheet,
                         work.registration, &work.grayFrame, cv::Point2f(windowShift))) {
    WarpAlongSides(work.mapping, work.rawMarkImage, work.curvedMarkImage, work.grayFrame,
                   work.curvedGrayImage);
  }
  std::swap(work.sheetMarkImage, work.curvedMarkImage);
  std::swap(work.sheetGrayImage, work.curvedGrayImage);
  box = BoxOf(corners, work.sides);
  return true;
}

// After the locator: a square it found whose sides bow is straightened along them; one it lost
// is searched for. Returns the pass's locate code; the sheet pictures hold what it says.
int StraightenFound(FrameWorkSet& work, int code, const internal::FoundSquare& found,
                    cv::Point windowShift, FrameOutcome& outcome) {
  if (code > 0 || code == kLocateNoSquare) {
    const bool lost = code == kLocateNoSquare;
    if (StraightenAlongSides(work, found.corners, lost, lost, windowShift, outcome.squareBox)) {
      outcome.straightening = Straightening::kAlongSides;
      return found.component;
    }
    // A square whose sides were traced and found straight keeps the locator's warp. One whose
    // sides show no line from its corners on is likely something else (a shadow's edge, a hand)
    // that the search below may tell from the sheet's square.
    if (!lost && !work.sides[0].empty()) return code;
  }
  // The largest dark part touching the margin may be something else (the desk's clutter, a
  // shadow's edge, a printed page or a folder's edge at the frame's border) beside the sheet's
  // square, or the square itself, whose blurred line reaches a pixel further than its edge: the
  // search's square must keep the margin by its traced outer edge.
  FindSquareCandidates(work.grayFrame, kMargin - kEdgeSlack, work.locator.searchCandidates,
                       work.search, work.candidates, work.candidateBoxes);
  const cv::Rect band(kMargin - kEdgeSlack, kMargin - kEdgeSlack,
                      work.grayFrame.cols - 2 * (kMargin - kEdgeSlack) + 1,
                      work.grayFrame.rows - 2 * (kMargin - kEdgeSlack) + 1);
  for (const SquareCorners& corners : work.candidates) {
    if (StraightenAlongSides(work, corners, true, false, windowShift, outcome.squareBox, true) &&
        (outcome.squareBox & band) == outcome.squareBox) {
      outcome.straightening = Straightening::kFoundBySearch;
      return std::max(1, found.component);
    }
  }
  for (EdgeChain& chain : work.sides) chain.clear();
  return code;
}

// The questions of a sheet straightened along its sides whose boxes the sheet does not show
// under their windows.
void MarkWindowsOffBoxes(FrameWorkSet& work, const QuestionList& windows, cv::Point windowShift,
                         FrameOutcome& outcome) {
  if (!CheckWindowPlaces(work.sheetGrayImage, *work.referenceSheet, windows, windowShift,
                         work.windowCheck, work.windowPlaces)) {
    return;
  }
  for (size_t i = 0; i < work.windowPlaces.size(); ++i) {
    if (!work.windowPlaces[i].onBoxes) outcome.windowsOffBoxes.push_back(static_cast<int>(i));
  }
}

}  // namespace

namespace internal {

bool LocatePass(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions, Motion motion,
                FrameOrientation orientation, const OrientationMark* mark, cv::Point windowShift,
                FrameOutcome& outcome) {
  outcome = FrameOutcome{};
  for (QuestionItem& item : questions) ResetReading(item);
  for (EdgeChain& chain : work.sides) chain.clear();
  if (!UsableFrame(frame)) {
    outcome.statusText = kStatusNoDetect;
    outcome.pauseMs = kPauseOtherMs;
    return false;
  }
  if (!work.Matches(frame)) work.Create(frame.cols, frame.rows);

  // sheetGrayImage serves as scratch here: below it is cleared or warped over in full.
  const internal::GrayRange range =
      ConvertTurned(frame, work.sheetGrayImage, work.grayFrame, orientation);
  // A still picture is its own previous frame, and two equal frames never move.
  const int moving =
      motion == Motion::kStill ? 0 : DetectMotion(work.previousFrame, work.grayFrame);
  work.grayFrame.copyTo(work.previousFrame);

  if (moving == 1) {
    // A moving pass leaves the dilated marks, the label map and both sheet pictures cleared and
    // the raw marks as they were.
    internal::Clear(work.markImage);
    internal::Clear(work.sheetGrayImage);
    internal::Clear(work.sheetMarkImage);
    std::fill(work.labelMap.labels.begin(), work.labelMap.labels.end(), 0);
    outcome.statusText = kStatusMoving;
  } else {
    internal::StretchContrastOver(work.grayFrame, range);
    internal::Clear(work.rawMarkImage);
    DetectDarkMarks(work.grayFrame, work.rawMarkImage);
    // cv::dilate's 3 x 3 square; pixels outside the picture are left out.
    internal::DilateMarks(work.rawMarkImage, work.markImage);
    internal::LabelAndSummarize(work.markImage, work.labelMap, work.components);
    internal::FoundSquare found;
    // A square straightened along its sides needs no warp from the locator: it is made only for
    // a sheet that keeps it.
    outcome.locateCode =
        internal::LocateSummarizedSheet(work.labelMap, work.components, work.rawMarkImage,
                                        work.sheetMarkImage, work.grayFrame, work.sheetGrayImage,
                                        work.locator.exact ? internal::SheetOutputs::kWrittenInFull
                                                           : internal::SheetOutputs::kWarpPending,
                                        &found);
    if (outcome.locateCode > 0) {
      const ComponentSummary& square = work.components[outcome.locateCode];
      outcome.squareBox = {square.minX, square.minY, square.maxX - square.minX + 1,
                           square.maxY - square.minY + 1};
    }
    if (!work.locator.exact) {
      outcome.locateCode = StraightenFound(work, outcome.locateCode, found, windowShift, outcome);
      if (outcome.straightening == Straightening::kPerspective) {
        internal::FinishLocatedWarp(found, work.rawMarkImage, work.sheetMarkImage, work.grayFrame,
                                    work.sheetGrayImage);
      }
    }
    outcome.statusText = StatusForLocateCode(outcome.locateCode);
    if (outcome.locateCode > 0 && mark) {
      // The square looks the same either way round: only the mark tells which way the sheet lies.
      outcome.orientation = CheckOrientation(work.sheetMarkImage, *mark);
      if (outcome.orientation != OrientationFound::kInPlace) {
        outcome.statusText = outcome.orientation == OrientationFound::kTurned ? kStatusUpsideDown
                                                                              : kStatusNoMarkSeen;
      }
    }
  }
  return true;
}

bool Gradable(const FrameOutcome& outcome) {
  return outcome.locateCode > 0 && outcome.orientation == OrientationFound::kInPlace;
}

void GradePass(FrameWorkSet& work, const QuestionList& list, QuestionList& graded,
               cv::Point windowShift, FrameOutcome& outcome) {
  // Grading reads into a copy: the caller's list never holds a reading. Copying into a list of
  // the same shape reuses its buffers.
  graded = list;
  for (QuestionItem& item : graded) ResetReading(item);
  if (windowShift != cv::Point()) MoveWindows(graded, windowShift.x, windowShift.y);
  // Grading draws its boxes into the gray picture; the review picture needs it as seen.
  work.sheetGrayImage.copyTo(work.sheetSeenImage);
  outcome.dimmestPaper = DimmestPaper(work.sheetSeenImage, work.paperLight);
  if (work.referenceSheet && outcome.straightening != Straightening::kPerspective) {
    MarkWindowsOffBoxes(work, graded, windowShift, outcome);
  }
  outcome.score = GradeSheetInPlace(work.sheetMarkImage, work.sheetGrayImage, graded);
  outcome.scoreText = FormatScore(outcome.score);
  outcome.located = true;
  outcome.pauseMs = kPauseLocatedMs;
}

void FinishPass(FrameWorkSet& work, FrameOutcome& outcome) {
  if (!outcome.located) outcome.pauseMs = kPauseOtherMs;
  cv::putText(work.grayFrame, outcome.statusText, cv::Point(50, 50), cv::FONT_HERSHEY_SIMPLEX, 1.0,
              cv::Scalar(255, 0, 0, 0), 2, cv::LINE_8);
}

}  // namespace internal

namespace {

using internal::Motion;

FrameOutcome Pass(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions,
                  QuestionList* graded, Motion motion, FrameOrientation orientation,
                  const OrientationMark* mark, cv::Point windowShift) {
  FrameOutcome outcome;
  if (!internal::LocatePass(frame, work, questions, motion, orientation, mark, windowShift,
                            outcome)) {
    return outcome;
  }
  if (internal::Gradable(outcome)) {
    internal::GradePass(work, questions, graded ? *graded : work.scratchQuestions, windowShift,
                        outcome);
  }
  internal::FinishPass(work, outcome);
  return outcome;
}

}  // namespace

FrameOutcome ProcessFrame(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions) {
  return Pass(frame, work, questions, nullptr, Motion::kCompare, FrameOrientation::kAsCameraSees,
              nullptr, {});
}

FrameOutcome ProcessFrame(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions,
                          QuestionList* graded, const OrientationMark* mark) {
  return Pass(frame, work, questions, graded, Motion::kCompare, FrameOrientation::kAsCameraSees,
              mark, {});
}

FrameOutcome ProcessStillFrame(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions,
                               QuestionList* graded, FrameOrientation orientation,
                               const OrientationMark* mark, cv::Point windowShift) {
  return Pass(frame, work, questions, graded, Motion::kStill, orientation, mark, windowShift);
}

void PrimeStillFrame(const cv::Mat& frame, FrameWorkSet& work) {
  if (!UsableFrame(frame)) return;
  if (!work.Matches(frame)) work.Create(frame.cols, frame.rows);
  // sheetGrayImage is scratch here too: the next pass clears or overwrites it.
  ConvertTurned(frame, work.sheetGrayImage, work.previousFrame, FrameOrientation::kAsCameraSees);
}

}  // namespace quorvel
