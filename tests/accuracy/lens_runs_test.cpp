// The reading run per published lens that --learn-lens plays: no lens until the learner has seen
// enough located passes at changing places, then the lens it learnt, and a table that tells from
// which frame on the run read through it and how those frames read.
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/lens_squares.h"
#include "template/frame_size.h"
#include "tools/accuracy/webcam_lenses.h"

namespace {

using namespace quorvel;

const cv::Size kFrame(kFrameWidth, kFrameHeight);

// A located pass through a barrel of lambda -0.12, its square a little elsewhere each time.
SquareSides Pass(int i) {
  LensModel lens = IdealLens(kFrame);
  lens.lambda = -0.12;
  const synthetic::SquarePose pose{{300.0 + 14 * (i % 3), 230.0 + 12 * (i % 4)}, 430, 320, 2, 0.04};
  SquareSides sides = synthetic::ThroughLens(synthetic::IdealSquareSides(pose, 3.0), lens);
  synthetic::AddTracingNoise(sides, 0.1, static_cast<uint32_t>(100 + i));
  return sides;
}

accuracy::RouteResult Read(bool right) {
  accuracy::RouteResult r;
  r.scored = true;
  r.readRight = right;
  return r;
}

TEST(LensRuns, LearnTheLensFromThePassesBeforeAndTellHowTheLaterFramesRead) {
  accuracy::LensRuns runs(kFrame);
  constexpr int kLens = 3;
  int firstLearnt = 0;
  for (int i = 0; i < 12; ++i) {
    const std::optional<LensModel> learnt = runs.Learnt(kLens);
    if (learnt && firstLearnt == 0) firstLearnt = i + 1;
    if (learnt) {
      EXPECT_NEAR(learnt->lambda, -0.12, 0.02) << "frame " << i + 1;
    }
    // Uncorrected, every other frame reads; through the learnt lens, every one.
    runs.Count(kLens, Pass(i), Read(i % 2 == 0),
               learnt ? std::optional<accuracy::RouteResult>(Read(true)) : std::nullopt);
  }
  // The learner gives a lens after its five trusted passes: the sixth frame is the first through
  // it.
  EXPECT_EQ(firstLearnt, 6);
  // A lens whose frames traced no sides learns nothing.
  runs.Count(0, SquareSides{}, Read(false), std::nullopt);
  EXPECT_FALSE(runs.Learnt(0));

  testing::internal::CaptureStdout();
  runs.Print("published lenses");
  const std::string table = testing::internal::GetCapturedStdout();
  const std::string lens = accuracy::PublishedLenses()[kLens].name;
  // 12 frames, the sixth the first through the learnt lens; of the seven after, three read right
  // uncorrected (frames 7, 9 and 11) and all seven through the lens.
  EXPECT_NE(table.find("| " + lens + " | 12 | 6 | -0.1"), std::string::npos) << table;
  EXPECT_NE(table.find("| 3 of 7 | 7 of 7 | 0 |"), std::string::npos) << table;
  EXPECT_NE(table.find(std::string("| ") + accuracy::PublishedLenses()[0].name + " | 1 | never |"),
            std::string::npos)
      << table;
}

}  // namespace
