// The shipped demo plays as its README says when its frames are read in name order through the
// reading pipeline: the desk, the first sheet at 92.0, the second at 77.0, each with the student
// number filled in on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "engine/engine.h"
#include "engine/number_reading.h"
#include "template/answer_key.h"
#include "template/number_columns.h"
#include "template/template_file.h"

namespace {

using namespace quorvel;

TEST(Demo, FramesPlayAsTheDemoPromises) {
  const std::string dir = QUORVEL_DEMO_DIR;
  QuestionList questions;
  ASSERT_EQ(ReadTemplateFile(questions, dir + "/sheet.jpg.dat", kQuestionKeyword), 1);
  std::string error;
  ASSERT_TRUE(ApplyAnswerKeyFile(dir + "/key.txt", questions, &error)) << error;
  const NumberColumnsRead columns = ReadNumberColumnsFile(dir + "/sheet.jpg.dat");
  ASSERT_TRUE(columns.ok);
  const int64_t threshold = NumberFillThreshold(questions, columns.columns);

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
    if (!outcome.located) {
      seen.push_back(outcome.statusText);
      continue;
    }
    NumberReading number;
    ReadStudentNumber(work.sheetMarkImage, columns.columns, threshold, kDefaultConfidenceBand,
                      number);
    seen.push_back(outcome.scoreText + " " + number.number + (number.Uncertain() ? "?" : ""));
  }
  const std::string moving = kStatusMoving;
  const std::string first = "92.0 2417", second = "77.0 2438";
  const std::vector<std::string> expected = {
      moving, kStatusNoDetect, moving, moving, first,  first,  first,  first,
      first,  moving,          moving, moving, second, second, second, second};
  EXPECT_EQ(seen, expected);
}

}  // namespace
