// Replacing levels through a table must give what the table says at every pixel, on every path,
// without touching pixels outside the picture's own rows.
#include "engine/internal/level_table.h"

#include <gtest/gtest.h>

#include <random>

#include "template/frame_size.h"
#include "tests/engine/simd_levels.h"

namespace quorvel {
namespace {

class LevelTable : public ::testing::TestWithParam<quorvel::SimdLevel> {};

TEST_P(LevelTable, GivesTheTablesLevelEverywhere) {
  std::mt19937 rng(11);
  internal::LevelTable table;
  for (uchar& v : table) v = static_cast<uchar>(rng());
  // Widths around the groups of sixty-four, whole pictures and views into larger ones.
  const cv::Size sizes[] = {
      {kFrameWidth, kFrameHeight}, {1, 1}, {63, 2}, {64, 3}, {65, 2}, {200, 5}};
  for (const cv::Size size : sizes) {
    cv::Mat big(size.height + 2, size.width + 130, CV_8UC1, cv::Scalar(3));
    cv::Mat view = big(cv::Rect(cv::Point(64, 1), size));
    for (int y = 0; y < view.rows; ++y) {
      for (int x = 0; x < view.cols; ++x) view.at<uchar>(y, x) = static_cast<uchar>((x * 7 + y));
    }
    const cv::Mat before = view.clone();
    internal::ApplyLevelTable(view, table, GetParam());
    int wrong = 0;
    for (int y = 0; y < view.rows; ++y) {
      for (int x = 0; x < view.cols; ++x) {
        wrong += view.at<uchar>(y, x) != table[before.at<uchar>(y, x)];
      }
    }
    EXPECT_EQ(wrong, 0) << size;
    // Around the view nothing changed.
    view.setTo(3);
    EXPECT_EQ(cv::countNonZero(big != 3), 0) << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, LevelTable, AllSimdLevels(), SimdLevelName);

}  // namespace
}  // namespace quorvel
