// Decoding a large JPEG at a reduced size must not change what grading reads: simulated webcam
// photos, enlarged to a phone camera's 12 MP and to other webcam sizes, graded from the reduced
// and from the full-size decode give the same status, score and marks on every question.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "tools/grade/picture_file.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

struct Sheet {
  int questions;
  int options;
};

// Answers from a seed: any set of options on every question, none and all of them included.
std::vector<int> AnyAnswers(int questions, int options, cv::RNG& rng) {
  std::vector<int> marks(questions);
  for (int& m : marks) m = rng.uniform(0, 1 << options);
  return marks;
}

sim::PhotoConditions Conditions(cv::RNG& rng) {
  sim::PhotoConditions c;
  c.squareWidthPx = rng.uniform(440.0, 580.0);
  c.tiltDeg = rng.uniform(5.0, 25.0);
  c.rotationDeg = rng.uniform(-5.0, 5.0);
  c.blurSigma = rng.uniform(0.3, 0.9);
  c.noiseSigma = rng.uniform(1.5, 4.0);
  c.offsetPx = {rng.uniform(-50.0, 50.0), rng.uniform(-30.0, 30.0)};
  return c;
}

class ReducedDecode : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorvel_reduced_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ReducedDecode, GradesTheSameAsTheFullSizeDecode) {
  const Sheet sheets[] = {{100, 4}, {40, 3}};
  const cv::Size sizes[] = {{4000, 3000}, {1280, 960}, {1920, 1440}, {2592, 1944}};
  int compared = 0;
  int located = 0;
  for (const Sheet& s : sheets) {
    sheet::SheetOptions so;
    so.questions = s.questions;
    so.options = s.options;
    const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(so, nullptr);
    ASSERT_TRUE(layout);
    const sim::PagePicture page = sim::MakePagePicture(*layout);
    const QuestionList questions = sheet::TemplateQuestions(*layout);
    cv::RNG rng(static_cast<uint64_t>(s.questions) * 7919);
    for (int shot = 0; shot < 4; ++shot) {
      sim::SheetAnswers answers;
      answers.marks = AnyAnswers(s.questions, s.options, rng);
      sim::PhotoConditions c = Conditions(rng);
      sim::FitInFrame(*layout, c, 14.0);
      const cv::Mat frame = sim::SimulatePhoto(page, *layout, answers, c, 500 + shot);
      for (const cv::Size& size : sizes) {
        SCOPED_TRACE(std::to_string(s.questions) + " questions, shot " + std::to_string(shot) +
                     ", " + std::to_string(size.width) + " x " + std::to_string(size.height));
        cv::Mat large;
        cv::resize(frame, large, size, 0, 0, cv::INTER_CUBIC);
        // JPEG photos, and on the first shot the same pictures as PNG (reduced while read) and
        // TIFF (reduced after OpenCV's decode).
        std::vector<std::string> names = {"photo.jpg"};
        if (shot == 0) names.insert(names.end(), {"photo.png", "photo.tif"});
        for (const std::string& name : names) {
          SCOPED_TRACE(name);
          const std::string path = (dir_ / name).string();
          ASSERT_TRUE(cv::imwrite(path, large, {cv::IMWRITE_JPEG_QUALITY, 90}));
          FrameWorkSet work;
          QuestionList mine = questions;
          const PictureResult full =
              GradePicture(path, /*upright=*/false, work, mine, JpegDecode::kFullSize);
          const PictureResult reduced =
              GradePicture(path, /*upright=*/false, work, mine, JpegDecode::kReduced);
          ASSERT_TRUE(full.error.empty() && reduced.error.empty()) << full.error << reduced.error;
          EXPECT_EQ(reduced.outcome.statusText, full.outcome.statusText);
          EXPECT_EQ(reduced.outcome.scoreText, full.outcome.scoreText);
          ASSERT_EQ(reduced.graded.size(), full.graded.size());
          for (size_t q = 0; q < full.graded.size(); ++q) {
            EXPECT_EQ(reduced.graded[q].markedMask, full.graded[q].markedMask)
                << "question " << q + 1;
          }
          // The reading is right, not only the same: the marks the simulated student made.
          if (full.outcome.located) {
            ++located;
            for (size_t q = 0; q < full.graded.size(); ++q) {
              EXPECT_EQ(full.graded[q].markedMask, answers.marks[q]) << "question " << q + 1;
            }
          }
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(located, compared) << "every simulated photo holds a sheet that can be read";
}

}  // namespace
