// Times grading one still picture (GradeImage) with the work set kept from picture to picture,
// as a grading thread does, next to the route it replaced (a same-size resize, a 180-degree
// rotation, priming, the pass and a clone of the sheet), for pictures of the camera's size and
// for larger ones that are scaled first. Counter "allocs": heap allocations per picture.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/alloc_counter.h"
#include "bench/one_thread_main.h"
#include "engine/still_picture.h"
#include "engine/testing/synthetic_sheet.h"

namespace quorvel {
namespace {

constexpr int kQuestions = 60;
constexpr int kOptions = 4;

struct Pictures {
  QuestionList questions;
  cv::Mat upright;  // the sheet the right way up, BGR, the camera's size

  Pictures() {
    questions = synthetic::MakeQuestions(kQuestions, kOptions, 3);
    std::vector<uint32_t> filled;
    for (int i = 0; i < kQuestions; ++i) {
      questions[i].keyMask = 1 << (i % kOptions);
      questions[i].fullScore = 1.0f;
      filled.push_back(i % 3 == 0 ? 1u << (i % kOptions) : 1u << ((i + 1) % kOptions));
    }
    cv::Mat view =
        synthetic::ViewSheet(synthetic::DrawSheet(questions, filled), synthetic::DefaultQuad());
    view.convertTo(view, CV_8UC1, 180.0 / 255.0, 30.0);
    cv::cvtColor(view, upright, cv::COLOR_GRAY2BGR);
  }
  cv::Mat Sized(int width, int height) const {
    if (width == upright.cols && height == upright.rows) return upright.clone();
    cv::Mat out;
    cv::resize(upright, out, {width, height}, 0, 0, cv::INTER_LINEAR);
    return out;
  }
};

const Pictures& ThePictures() {
  static const Pictures pictures;
  return pictures;
}

void BM_GradeImage(benchmark::State& state) {
  const Pictures& p = ThePictures();
  const cv::Mat picture =
      p.Sized(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  FrameWorkSet work;
  QuestionList list = p.questions;
  StillResult r;
  bench::RunCountingAllocations(state, [&] { r = GradeImage(picture, true, work, list); });
  if (!r.outcome.located) state.SkipWithError("sheet not located");
}
BENCHMARK(BM_GradeImage)->Args({640, 480})->Args({1280, 960})->Args({4000, 3000});

// The route GradeImage took before: every picture resized (a copy at the camera's size), turned,
// primed and converted twice, and its sheet cloned.
void BM_GradeImage_Before(benchmark::State& state) {
  const Pictures& p = ThePictures();
  const cv::Mat picture =
      p.Sized(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  FrameWorkSet work;
  QuestionList list = p.questions;
  FrameOutcome out;
  bench::RunCountingAllocations(state, [&] {
    cv::Mat frame;
    cv::resize(picture, frame, {kFrameWidth, kFrameHeight}, 0, 0, cv::INTER_AREA);
    cv::rotate(frame, frame, cv::ROTATE_180);
    PrimeStillFrame(frame, work);
    QuestionList graded;
    out = ProcessFrame(frame, work, list, &graded);
    cv::Mat sheet = work.sheetGrayImage.clone();
    benchmark::DoNotOptimize(sheet.data);
  });
  if (!out.located) state.SkipWithError("sheet not located");
}
BENCHMARK(BM_GradeImage_Before)->Args({640, 480})->Args({1280, 960})->Args({4000, 3000});

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  return quorvel::bench::RunBenchmarksOnOneThread(argc, argv);
}
