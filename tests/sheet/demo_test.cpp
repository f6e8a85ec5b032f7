// The shipped demo plays as its README says when its frames are read in name order through the
// reading pipeline: the desk, the first sheet at 92.0, the second at 77.0.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "engine/engine.h"
#include "template/answer_key.h"
#include "template/template_file.h"

namespace {

using namespace quorvel;

TEST(Demo, FramesPlayAsTheDemoPromises) {
  const std::string dir = QUORVEL_DEMO_DIR;
  QuestionList questions;
  ASSERT_EQ(ReadTemplateFile(questions, dir + "/sheet.jpg.dat", kQuestionKeyword), 1);
  std::string error;
  ASSERT_TRUE(ApplyAnswerKeyFile(dir + "/key.txt", questions, &error)) << error;

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/frames")) {
    files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 16u);

  FrameWorkSet work;
  work.Create(640, 480);
  std::vector<std::string> seen;
  for (const std::string& file : files) {
    const cv::Mat frame = cv::imread(file, cv::IMREAD_COLOR);
    ASSERT_FALSE(frame.empty()) << file;
    const FrameOutcome outcome = ProcessFrame(frame, work, questions);
    seen.push_back(outcome.located ? outcome.scoreText : outcome.statusText);
  }
  const std::string moving = kStatusMoving;
  const std::vector<std::string> expected = {
      moving, kStatusNoDetect, moving, moving, "92.0", "92.0", "92.0", "92.0",
      "92.0", moving,          moving, moving, "77.0", "77.0", "77.0", "77.0"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
