// The accuracy measurement: simulated frames of a sheet under sampled conditions, graded through
// the reader's frame pipeline, tallied by outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame_pipeline.h"
#include "sheet/sheet_layout.h"
#include "simulator/photo_simulator.h"
#include "template/question_list.h"

namespace quorvel::accuracy {

struct Range {
  double lo = 0.0;
  double hi = 0.0;
};

// `part` as a percentage of `whole` (0 when whole is 0).
double Share(int part, int whole);

// One kind of sheet a measurement draws: its layout, its page picture and its template with the
// measurements' key.
struct SheetKind {
  sheet::SheetLayout layout;
  sim::PagePicture page;
  QuestionList questions;
};

// The sheet of these options with the key drawn from kMeasureSeed; nothing, with the reason
// printed, when the layout cannot be made.
std::optional<SheetKind> MakeSheetKind(const sheet::SheetOptions& options);

// A value drawn uniformly from the range (lo itself when the range is one value).
double Draw(const Range& range, cv::RNG& rng);

// Distance of the square from the frame's edges in every drawn frame, in pixels.
inline constexpr double kFrameMargin = 14.0;

// The conditions the sheet is meant to be read under; each frame draws every value uniformly, and
// draws them all again when the square would not fit `margin` inside the frame (see
// SampleConditions).
struct ConditionRange {
  Range squareWidthPx{384.0, 480.0};  // 60 to 75 % of the frame's width, as the program advises
  Range tiltDeg{0.0, 35.0};
  Range rotationDeg{-8.0, 8.0};
  Range blurSigma{0.0, 1.0};
  Range noiseSigma{1.0, 5.0};
  Range jpegQuality{60.0, 95.0};
  Range exposure{0.65, 0.95};
  Range lightGradient{0.0, 0.4};
  double shadowShare = 0.5;  // frames with a shadow
  Range shadowDepth{0.2, 0.5};
  Range clutter{0.0, 12.0};
  double penShare = 0.3;  // boxes filled with a pen rather than a pencil
  Range darkness{0.55, 0.9};
  Range overflowMm{0.0, 0.6};
  double margin = kFrameMargin;  // the square's distance from the frame's edges, pixels
};

// One fixed set of moderate conditions, the base of the one-factor sweeps.
sim::PhotoConditions ModerateConditions();

// One frame's conditions and how they were come by.
struct DrawnConditions {
  sim::PhotoConditions conditions;
  int redraws = 0;      // draws thrown away because the square did not fit into the frame
  bool shrunk = false;  // no draw fitted: the last one was made smaller until it did
};

// Draws one frame's conditions from the range, with the square its margin inside the frame. A
// draw whose square cannot fit (too wide for its tilt and turn) is thrown away and drawn again, so
// that the figures belong to the widths they name; only a range where nothing fits ends in a
// shrunk draw, which the result says.
// `shape`, when given, adds to each draw before it is fitted (a lens, a bent sheet), drawing its
// values from the same generator.
using ShapeDraw = std::function<void(sim::PhotoConditions&, cv::RNG&)>;
DrawnConditions SampleConditions(const ConditionRange& range, const sheet::SheetLayout& layout,
                                 cv::RNG& rng, const ShapeDraw& shape = {});

// A student's answers: per question nothing (10 %), one option (75 %) or two (15 %).
std::vector<int> SampleAnswers(const sheet::SheetLayout& layout, cv::RNG& rng);

// A key for the sheet: mostly one option, some two; full 1 point, partial 0.5.
void SampleKey(QuestionList& questions, cv::RNG& rng);

// The least, middle and largest of a set of values (all 0 for none).
struct Spread {
  double min = 0.0;
  double median = 0.0;
  double max = 0.0;
};
Spread SpreadOf(std::vector<double> values);

struct Tally {
  int frames = 0;
  int located = 0;
  int allRight = 0;        // located frames whose every question was read as marked
  int wrongScore = 0;      // located frames whose score differs from the marked answers' score
  int rightSheets = 0;     // located frames read right on every question and scored right
  int uncertain = 0;       // located frames whose reading lies partly in the confidence band
  int rightCertain = 0;    // frames read right and certain
  int misreadCertain = 0;  // frames misread (or scored wrong) and yet certain
  int redraws = 0;         // condition draws thrown away because the sheet did not fit
  int shrunk = 0;          // frames whose square had to be made smaller to fit
  // The conditions actually drawn, one entry per frame.
  std::vector<double> squareWidths;
  std::vector<double> tilts;
  std::vector<double> turns;
  std::map<std::string, int> statuses;
  std::vector<cv::Vec4d> fillSamples;
  std::vector<double> minFilled;  // per located frame
  std::vector<double> maxEmpty;
};

// What happened to one frame.
struct FrameResult {
  std::string status;
  bool located = false;
  bool allRight = false;
  bool wrongScore = false;
  float score = 0.0f;
  float expected = 0.0f;
  std::vector<std::string> misreads;   // "question: marked X read Y (dark counts)" when located
  cv::Mat sheetMarks;                  // the straightened marks, when located
  double minFilled = 1.0;              // least share of a window in marks among the filled boxes
  double maxEmpty = 0.0;               // largest share among the empty boxes
  std::vector<cv::Vec4d> fillSamples;  // window centre x, y and the marks' offset dx, dy
  cv::Point2d fillOffset;              // mean centre of the marks around filled windows against
                                       // the windows' centres, in straightened pixels
  std::vector<int> answers;            // what the frame shows marked
  QuestionList graded;                 // the graded list, when located
  FrameOutcome outcome;
  bool uncertain = false;  // located, and some bubble lies in the reading-confidence band
};

// The points that answers (a bit mask per question, bit 0 = A) earn against the questions' keys,
// summed in list order as grading sums them.
float AnswersScore(const QuestionList& questions, const std::vector<int>& answers);

// Where the marks of the filled boxes lie against their windows in straightened marks: for each
// filled window, its centre x, y and the centre of the marks around it minus the window's centre.
std::vector<cv::Vec4d> FillSamples(const cv::Mat& marks, const QuestionList& questions,
                                   const std::vector<int>& answers);
// The mean offset of the samples (0, 0 when there are none).
cv::Point2d MeanFillOffset(const std::vector<cv::Vec4d>& samples);

// Grades one camera frame as a still picture and compares with the answers it shows.
FrameResult GradeFrame(const cv::Mat& frame, const QuestionList& questions,
                       const std::vector<int>& answers);

// Adds a frame's result, and the conditions it was drawn under, to the tally.
void Count(Tally& tally, const FrameResult& result);
void Count(Tally& tally, const FrameResult& result, const DrawnConditions& drawn);
// Adds only the conditions a frame was drawn under (for the spreads the reports print).
void CountDrawn(Tally& tally, const DrawnConditions& drawn);

}  // namespace quorvel::accuracy
