// Times every engine step and a whole pass of the frame pipeline on a camera frame showing a
// sheet of 60 questions with 4 options, next to cv::cvtColor BGR to gray of the same frame as the
// yardstick (bench/ratio.sh prints each time as a multiple of it). OpenCV runs on one thread so
// that the figures compare like with like. The counter "allocs" is heap allocations per pass.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/alloc_counter.h"
#include "bench/one_thread_main.h"
#include "engine/cover_check.h"
#include "engine/engine.h"
#include "engine/internal/component_summary.h"
#include "engine/internal/level_table.h"
#include "engine/internal/mark_dilation.h"
#include "engine/internal/perspective_warp.h"
#include "engine/internal/turn_around.h"
#include "engine/review_picture.h"
#include "engine/sheet_mapping.h"
#include "engine/sheet_reader.h"
#include "engine/sheet_registration.h"
#include "engine/side_lens_fit.h"
#include "engine/square_search.h"
#include "engine/square_sides.h"
#include "engine/testing/synthetic_sheet.h"
#include "engine/window_check.h"

namespace quorvel {
namespace {

constexpr int kQuestions = 60;
constexpr int kOptions = 4;

// The frame and everything the steps need, made once.
struct Scene {
  QuestionList questions;
  cv::Mat frame;
  FrameWorkSet work;  // after one located pass: every intermediate image of that pass
  float expectedScore = 0.0f;
  // The same sheet seen through a barrel lens (lambda -0.2): the pass straightens it along its
  // traced sides, through the lens those sides tell.
  cv::Mat bowedFrame;
  FrameWorkSet bowedWork;  // after one located pass on bowedFrame

  Scene() {
    questions = synthetic::MakeQuestions(kQuestions, kOptions, 3);
    std::vector<uint32_t> filled;
    for (int i = 0; i < kQuestions; ++i) {
      QuestionItem& q = questions[i];
      q.keyMask = 1 << (i % kOptions);
      q.fullScore = 2.0f;
      q.partialScore = 1.0f;
      const uint32_t mark = i % 3 == 0 ? q.keyMask : 1u << ((i + 1) % kOptions);
      filled.push_back(mark);
      if (mark == static_cast<uint32_t>(q.keyMask)) expectedScore += 2.0f;
    }
    // A camera never shows pure black and white: squeeze the levels into 30..210 so that the
    // stretch has the work it has on real frames.
    cv::Mat view =
        synthetic::ViewSheet(synthetic::DrawSheet(questions, filled), synthetic::DefaultQuad());
    view.convertTo(view, CV_8UC1, 180.0 / 255.0, 30.0);
    frame = synthetic::AsCameraFrame(view);
    work.Create(frame.cols, frame.rows);
    PrimeStillFrame(frame, work);
    const FrameOutcome out = ProcessFrame(frame, work, questions);
    Expect(out, "flat");

    LensModel lens = IdealLens(view.size());
    lens.lambda = -0.2;
    cv::Mat map(view.size(), CV_32FC2);
    for (int y = 0; y < map.rows; ++y) {
      for (int x = 0; x < map.cols; ++x) {
        const cv::Point2d u = UndistortPoint(lens, cv::Point2d(x, y));
        map.at<cv::Vec2f>(y, x) = {static_cast<float>(u.x), static_cast<float>(u.y)};
      }
    }
    cv::Mat bowed;
    cv::remap(view, bowed, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
              150 * 180 / 255 + 30);
    bowedFrame = synthetic::AsCameraFrame(bowed);
    bowedWork.Create(frame.cols, frame.rows);
    PrimeStillFrame(bowedFrame, bowedWork);
    const FrameOutcome bowedOut = ProcessFrame(bowedFrame, bowedWork, questions);
    Expect(bowedOut, "bowed");
    if (bowedOut.straightening != Straightening::kAlongSides) {
      std::fprintf(stderr, "bowed bench scene not straightened along its sides\n");
      std::abort();
    }
  }

  void Expect(const FrameOutcome& out, const char* which) const {
    if (!out.located || out.score != expectedScore) {
      std::fprintf(stderr, "%s bench scene not graded as expected: %s %s\n", which,
                   out.statusText.c_str(), out.scoreText.c_str());
      std::abort();
    }
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_Yardstick_CvtColor(benchmark::State& state) {
  Scene& s = TheScene();
  cv::Mat gray(s.frame.size(), CV_8UC1);
  bench::RunCountingAllocations(state, [&] {
    cv::cvtColor(s.frame, gray, cv::COLOR_BGR2GRAY);
    benchmark::DoNotOptimize(gray.data);
  });
}
BENCHMARK(BM_Yardstick_CvtColor);

// Turning the gray frame by 180 degrees: the engine's turn (which also finds the range of levels
// for the stretch) and OpenCV's flip.
void BM_TurnAround(benchmark::State& state) {
  Scene& s = TheScene();
  cv::Mat out(s.frame.size(), CV_8UC1);
  bench::RunCountingAllocations(
      state, [&] { benchmark::DoNotOptimize(internal::TurnAround(s.work.previousFrame, out)); });
}
BENCHMARK(BM_TurnAround);

void BM_Flip_OpenCv(benchmark::State& state) {
  Scene& s = TheScene();
  cv::Mat out(s.frame.size(), CV_8UC1);
  bench::RunCountingAllocations(state, [&] { cv::flip(s.work.previousFrame, out, -1); });
}
BENCHMARK(BM_Flip_OpenCv);

void BM_DetectMotion(benchmark::State& state) {
  Scene& s = TheScene();
  bench::RunCountingAllocations(state, [&] {
    benchmark::DoNotOptimize(DetectMotion(s.work.previousFrame, s.work.previousFrame));
  });
}
BENCHMARK(BM_DetectMotion);

void BM_StretchContrast(benchmark::State& state) {
  Scene& s = TheScene();
  cv::Mat gray = s.work.previousFrame.clone();
  bench::RunCountingAllocations(state, [&] {
    // A stretched picture would map onto itself; every pass gets the camera's levels again.
    state.PauseTiming();
    s.work.previousFrame.copyTo(gray);
    state.ResumeTiming();
    benchmark::DoNotOptimize(StretchContrast(gray));
  });
}
BENCHMARK(BM_StretchContrast);

// The stretch's table applied to the frame: the engine's paths (0 plain = cv::LUT, 2 AVX-512) and
// OpenCV's cv::LUT, which the plain path is.
void BM_LevelTable(benchmark::State& state) {
  Scene& s = TheScene();
  cv::Mat gray = s.work.previousFrame.clone();
  internal::LevelTable table;
  for (int v = 0; v < 256; ++v) table[v] = static_cast<uchar>(255 - v);
  const auto level = static_cast<quorvel::SimdLevel>(state.range(0));
  bench::RunCountingAllocations(state, [&] { internal::ApplyLevelTable(gray, table, level); });
}
BENCHMARK(BM_LevelTable)->Arg(0)->Arg(2);

void BM_DetectDarkMarks(benchmark::State& state) {
  Scene& s = TheScene();
  cv::Mat gray = s.work.previousFrame.clone();
  StretchContrast(gray);
  cv::Mat mask(gray.size(), CV_8UC1, cv::Scalar(0));
  bench::RunCountingAllocations(state, [&] {
    DetectDarkMarks(gray, mask);
    benchmark::DoNotOptimize(mask.data);
  });
}
BENCHMARK(BM_DetectDarkMarks);

// The pipeline's dilation: the engine's (0 plain = cv::dilate, 2 AVX-512 on rows of bits) and
// OpenCV's, which it must beat. (An earlier own version on bytes took 2.6 times as long as
// cv::dilate and went.)
void BM_DilateMarks(benchmark::State& state) {
  Scene& s = TheScene();
  cv::Mat out(s.frame.size(), CV_8UC1);
  const auto level = static_cast<quorvel::SimdLevel>(state.range(0));
  bench::RunCountingAllocations(state,
                                [&] { internal::DilateMarks(s.work.rawMarkImage, out, level); });
}
BENCHMARK(BM_DilateMarks)->Arg(0)->Arg(2);

void BM_Dilate_OpenCv(benchmark::State& state) {
  Scene& s = TheScene();
  cv::Mat out(s.frame.size(), CV_8UC1);
  bench::RunCountingAllocations(state, [&] { cv::dilate(s.work.rawMarkImage, out, cv::Mat()); });
}
BENCHMARK(BM_Dilate_OpenCv);

void BM_LabelComponents(benchmark::State& state) {
  Scene& s = TheScene();
  LabelMap map;
  map.Create(s.frame.cols, s.frame.rows);
  LabelComponents(s.work.markImage, map);  // sizes the equivalence table once, as a run does
  bench::RunCountingAllocations(
      state, [&] { benchmark::DoNotOptimize(LabelComponents(s.work.markImage, map)); });
}
BENCHMARK(BM_LabelComponents);

void BM_LocateSheet(benchmark::State& state) {
  Scene& s = TheScene();
  LabelMap map;
  const int count = LabelComponents(s.work.markImage, map);
  cv::Mat gray = s.work.previousFrame.clone();
  StretchContrast(gray);
  cv::Mat sheetMarks(gray.size(), CV_8UC1), sheetGray(gray.size(), CV_8UC1);
  bench::RunCountingAllocations(state, [&] {
    sheetMarks.setTo(0);
    sheetGray.setTo(0);
    benchmark::DoNotOptimize(
        LocateSheet(map, count, s.work.rawMarkImage, sheetMarks, gray, sheetGray));
  });
}
BENCHMARK(BM_LocateSheet);

// The locator's two warps on their own: the engine's warp and OpenCV's, which it must beat.
struct WarpScene {
  cv::Mat gray, sheetMarks, sheetGray;
  cv::Matx33f transform;
  WarpScene() {
    Scene& s = TheScene();
    gray = s.work.previousFrame.clone();
    StretchContrast(gray);
    sheetMarks.create(gray.size(), CV_8UC1);
    sheetGray.create(gray.size(), CV_8UC1);
    const std::array<cv::Point2f, 4> from = synthetic::DefaultQuad();
    const float w = static_cast<float>(gray.cols - 1), h = static_cast<float>(gray.rows - 1);
    const std::array<cv::Point2f, 4> to = {cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(w, h),
                                           cv::Point2f(0, h)};
    cv::Mat view(3, 3, CV_32FC1, transform.val);
    cv::getPerspectiveTransform(from.data(), to.data()).convertTo(view, CV_32FC1);
  }
};

void BM_Warp(benchmark::State& state) {
  Scene& s = TheScene();
  WarpScene w;
  const internal::WarpPair pairs[] = {{&s.work.rawMarkImage, &w.sheetMarks},
                                      {&w.gray, &w.sheetGray}};
  const auto level = static_cast<quorvel::SimdLevel>(state.range(0));
  bench::RunCountingAllocations(state, [&] {
    internal::WarpPerspectiveNearest(w.transform, pairs, internal::OutsideSource::kKeep, level);
  });
}
BENCHMARK(BM_Warp)->Arg(0)->Arg(1)->Arg(2);

void BM_Warp_OpenCv(benchmark::State& state) {
  Scene& s = TheScene();
  WarpScene w;
  const cv::Mat m(w.transform);
  bench::RunCountingAllocations(state, [&] {
    cv::warpPerspective(s.work.rawMarkImage, w.sheetMarks, m, w.sheetMarks.size(),
                        cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
    cv::warpPerspective(w.gray, w.sheetGray, m, w.sheetGray.size(), cv::INTER_NEAREST,
                        cv::BORDER_TRANSPARENT);
  });
}
BENCHMARK(BM_Warp_OpenCv);

void BM_GradeSheet(benchmark::State& state) {
  Scene& s = TheScene();
  cv::Mat sheetGray = s.work.sheetGrayImage.clone();
  bench::RunCountingAllocations(state, [&] {
    benchmark::DoNotOptimize(GradeSheet(s.work.sheetMarkImage, sheetGray, s.questions));
  });
}
BENCHMARK(BM_GradeSheet);

// The review picture of a graded pass, drawn into a picture kept from call to call (as the
// follower keeps it): the colour conversion and the rings, no allocation once made.
void BM_DrawReviewPicture(benchmark::State& state) {
  Scene& s = TheScene();
  QuestionList graded = s.questions;
  cv::Mat sheetGray = s.work.sheetGrayImage.clone();
  GradeSheetInPlace(s.work.sheetMarkImage, sheetGray, graded);
  cv::Mat review;
  DrawReviewPicture(s.work.sheetGrayImage, graded, review);
  bench::RunCountingAllocations(state,
                                [&] { DrawReviewPicture(s.work.sheetGrayImage, graded, review); });
}
BENCHMARK(BM_DrawReviewPicture);

// The cover check on the straightened sheet of a located pass (the template is the blank sheet).
void BM_SheetCovered(benchmark::State& state) {
  Scene& s = TheScene();
  CoverReference reference;
  if (!PrepareCoverReference(synthetic::DrawSheet(s.questions, {}), s.questions, {},
                             s.work.sheetGrayImage.size(), reference)) {
    state.SkipWithError("no reference");
    return;
  }
  const cv::Mat sheetGray = s.work.sheetGrayImage.clone();
  CoverWork work;
  SheetCovered(sheetGray, reference, work);  // the scratch made once, as in a run
  bool covered = false;
  bench::RunCountingAllocations(state, [&] { covered = SheetCovered(sheetGray, reference, work); });
  if (covered) state.SkipWithError("clean sheet called covered");
}
BENCHMARK(BM_SheetCovered);

void BM_ProcessFrame(benchmark::State& state) {
  Scene& s = TheScene();
  PrimeStillFrame(s.frame, s.work);
  FrameOutcome out;
  bench::RunCountingAllocations(state, [&] { out = ProcessFrame(s.frame, s.work, s.questions); });
  if (!out.located || out.score != s.expectedScore) state.SkipWithError("sheet not graded");
}
BENCHMARK(BM_ProcessFrame);

void BM_ProcessFrame_Moving(benchmark::State& state) {
  Scene& s = TheScene();
  const cv::Mat other = s.frame + cv::Scalar::all(40);
  bool flip = false;
  FrameOutcome out;
  bench::RunCountingAllocations(state, [&] {
    flip = !flip;
    out = ProcessFrame(flip ? other : s.frame, s.work, s.questions);
  });
  if (out.statusText != kStatusMoving) state.SkipWithError("pass not moving");
}
BENCHMARK(BM_ProcessFrame_Moving);

// The reading run's camera pass through the sheet reader: ProcessFrame's steps and the student
// number (/0), and the reading's confidence as well (/1).
void BM_SheetReader_CameraPass(benchmark::State& state) {
  Scene& s = TheScene();
  SheetReader reader({s.questions, {}, {}, {}});
  const ReadRequest request{ReadRoute::kCameraPass, false, false, state.range(0) != 0};
  reader.Read(s.frame, request);  // sizes the work set; the passes below see no motion
  const SheetValue* value = nullptr;
  bench::RunCountingAllocations(state, [&] { value = &reader.Read(s.frame, request); });
  if (!value->outcome.located || value->outcome.score != s.expectedScore) {
    state.SkipWithError("sheet not graded");
  }
}
BENCHMARK(BM_SheetReader_CameraPass)->Arg(0)->Arg(1);

// The rough corners the locator finds on the bowed frame, from its last pass's images.
SquareCorners BowedCorners(Scene& s) {
  internal::FoundSquare found;
  cv::Mat marks, gray;
  s.bowedWork.sheetMarkImage.copyTo(marks);
  s.bowedWork.sheetGrayImage.copyTo(gray);
  internal::LocateSummarizedSheet(s.bowedWork.labelMap, s.bowedWork.components,
                                  s.bowedWork.rawMarkImage, marks, s.bowedWork.grayFrame, gray,
                                  internal::SheetOutputs::kWrittenInFull, &found);
  return found.corners;
}

void BM_TraceSquareSides(benchmark::State& state) {
  Scene& s = TheScene();
  const SquareCorners rough = BowedCorners(s);
  SquareSides sides;
  SquareCorners corners = rough;
  bench::RunCountingAllocations(state, [&] {
    corners = rough;
    benchmark::DoNotOptimize(TraceSquareSides(s.bowedWork.grayFrame, corners, sides));
  });
}
BENCHMARK(BM_TraceSquareSides);

// The bowed frame's corners and sides as the full trace gives them.
struct TracedSquare {
  SquareCorners corners;
  SquareSides sides;
};

TracedSquare TracedBowed(Scene& s) {
  TracedSquare t{BowedCorners(s), {}};
  TraceSquareSides(s.bowedWork.grayFrame, t.corners, t.sides);
  return t;
}

void BM_FitLensToSides(benchmark::State& state) {
  Scene& s = TheScene();
  const auto [corners, sides] = TracedBowed(s);
  LensModel lens;
  bench::RunCountingAllocations(state, [&] {
    benchmark::DoNotOptimize(FitLensToSides(corners, sides, s.frame.size(), lens));
  });
}
BENCHMARK(BM_FitLensToSides);

// Building the mapping along the traced sides (through the fitted lens) and remapping the marks
// and the gray frame through it.
void BM_StraightenAlongSides(benchmark::State& state) {
  Scene& s = TheScene();
  const auto [corners, sides] = TracedBowed(s);
  LensModel lens;
  FitLensToSides(corners, sides, s.frame.size(), lens);
  SheetMapping mapping;
  cv::Mat marks(s.frame.size(), CV_8UC1), gray(s.frame.size(), CV_8UC1);
  bench::RunCountingAllocations(state, [&] {
    BuildSheetMapping(corners, sides, lens, s.frame.size(), mapping);
    WarpAlongSides(mapping, s.bowedWork.rawMarkImage, marks, s.bowedWork.grayFrame, gray);
    benchmark::DoNotOptimize(marks.data);
  });
}
BENCHMARK(BM_StraightenAlongSides);

// Aligning the bowed sheet, straightened along its sides, with a template picture block by block
// (the still-picture route with the template picture): here the flat sheet's straightened gray.
// Arg 0: one round on the sheet as given; 1: the rounds from coarse to fine, the sheet straightened
// again from the frame between them (as the still-picture route aligns).
void BM_AlignWithReference(benchmark::State& state) {
  Scene& s = TheScene();
  const auto [corners, sides] = TracedBowed(s);
  LensModel lens;
  FitLensToSides(corners, sides, s.frame.size(), lens);
  SheetMapping mapping;
  BuildSheetMapping(corners, sides, lens, s.frame.size(), mapping);
  cv::Mat marks(s.frame.size(), CV_8UC1), gray(s.frame.size(), CV_8UC1);
  WarpAlongSides(mapping, s.bowedWork.rawMarkImage, marks, s.bowedWork.grayFrame, gray);
  // The flat sheet straightened by a pass of its own (the scene's work set may hold a moving
  // pass's cleared pictures).
  FrameWorkSet flat;
  PrimeStillFrame(s.frame, flat);
  ProcessFrame(s.frame, flat, s.questions);
  const cv::Mat reference = flat.sheetGrayImage.clone();
  const std::vector<cv::Point2f> grid = mapping.grid;
  RegistrationWork work;
  bool aligned = false;
  bench::RunCountingAllocations(state, [&] {
    mapping.grid = grid;
    aligned = AlignWithReference(mapping, gray, reference, work,
                                 state.range(0) ? &s.bowedWork.grayFrame : nullptr);
  });
  if (!aligned) state.SkipWithError("not aligned");
}
BENCHMARK(BM_AlignWithReference)->Arg(0)->Arg(1);

// The check that each question's printed boxes lie under its windows, on the straightened sheet
// of a located pass against the blank sheet's picture.
void BM_CheckWindowPlaces(benchmark::State& state) {
  Scene& s = TheScene();
  FrameWorkSet flat;
  PrimeStillFrame(s.frame, flat);
  ProcessFrame(s.frame, flat, s.questions);
  const cv::Mat sheetGray = flat.sheetSeenImage.clone();
  const cv::Mat reference = synthetic::DrawSheet(s.questions, {});
  WindowCheckWork work;
  std::vector<WindowPlace> places;
  CheckWindowPlaces(sheetGray, reference, s.questions, {}, work, places);  // scratch made once
  bool checked = false;
  bench::RunCountingAllocations(state, [&] {
    checked = CheckWindowPlaces(sheetGray, reference, s.questions, {}, work, places);
  });
  if (!checked || places.size() != s.questions.size()) state.SkipWithError("not checked");
}
BENCHMARK(BM_CheckWindowPlaces);

void BM_FindSquareCandidates(benchmark::State& state) {
  Scene& s = TheScene();
  SquareSearchWork search;
  std::vector<SquareCorners> candidates;
  std::vector<cv::Rect> boxes;
  bench::RunCountingAllocations(state, [&] {
    benchmark::DoNotOptimize(
        FindSquareCandidates(s.bowedWork.grayFrame, 10, 3, search, candidates, boxes));
  });
}
BENCHMARK(BM_FindSquareCandidates);

// A whole pass on the bowed frame: located, traced, lens fitted, straightened along the sides.
void BM_ProcessFrame_Bowed(benchmark::State& state) {
  Scene& s = TheScene();
  PrimeStillFrame(s.bowedFrame, s.bowedWork);
  FrameOutcome out;
  bench::RunCountingAllocations(
      state, [&] { out = ProcessFrame(s.bowedFrame, s.bowedWork, s.questions); });
  if (!out.located || out.score != s.expectedScore ||
      out.straightening != Straightening::kAlongSides) {
    state.SkipWithError("bowed sheet not graded along its sides");
  }
}
BENCHMARK(BM_ProcessFrame_Bowed);

// The flat frame with the exact locator: the pass as it was before the sides were traced.
void BM_ProcessFrame_Exact(benchmark::State& state) {
  Scene& s = TheScene();
  s.work.locator.exact = true;
  PrimeStillFrame(s.frame, s.work);
  FrameOutcome out;
  bench::RunCountingAllocations(state, [&] { out = ProcessFrame(s.frame, s.work, s.questions); });
  s.work.locator.exact = false;
  if (!out.located || out.score != s.expectedScore) state.SkipWithError("sheet not graded");
}
BENCHMARK(BM_ProcessFrame_Exact);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  return quorvel::bench::RunBenchmarksOnOneThread(argc, argv);
}
