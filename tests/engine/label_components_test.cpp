// Connected-component labelling: connectivity, the merge rule's numbering and array bounds.
#include "engine/label_components.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/engine/test_pictures.h"

namespace quorvel {
namespace {

using Rows = std::vector<std::string>;

struct Case {
  const char* name;
  Rows mask;
  int count;
  Rows labels;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Labelling : public ::testing::TestWithParam<Case> {};

TEST_P(Labelling, NumbersComponents) {
  const Case& c = GetParam();
  LabelMap map;
  map.Create(static_cast<int>(c.mask[0].size()), static_cast<int>(c.mask.size()));
  EXPECT_EQ(LabelComponents(test::Picture(c.mask), map), c.count);
  EXPECT_EQ(test::LabelText(map), c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Labelling,
    ::testing::Values(
        Case{"Empty", {"....", "...."}, 0, {"....", "...."}},
        Case{"SinglePixel", {"....", "..#."}, 1, {"....", "..1."}},
        Case{"CornerTouch", {"#...", ".#..", "..#."}, 1, {"1...", ".1..", "..1."}},
        Case{"RisingCornerTouch", {"..#", ".#.", "#.."}, 1, {"..1", ".1.", "1.."}},
        Case{"USHapeJoinsAtTheBottom", {"#...#", "#...#", "#####"}, 1, {"1...1", "1...1", "11111"}},
        // Left neighbour's root (3) wins over the vertical bar's (1): the dot becomes number 1.
        Case{"MergeRuleDecidesNumbering",
             {"..#...#.", "####....", "..#....."},
             2,
             {"..2...1.", "2222....", "..2....."}},
        // The up-right neighbour of the last column and the up-left one of the first column lie
        // outside the picture, not in the neighbouring row.
        Case{"LastColumnHasNoUpRight", {"....", "#..#"}, 2, {"....", "1..2"}},
        Case{"FirstColumnHasNoUpLeft", {"...#", "#..."}, 2, {"...1", "2..."}},
        Case{"AnyNonZeroIsForeground", {"\x01.\x7f", "...", "\x80.."}, 3, {"1.2", "...", "3.."}},
        Case{"SeparateBlobsInScanOrder",
             {"##..#", "....#", "#...."},
             3,
             {"11..2", "....2", "3...."}}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps as first written down: scan without path shortening, resolve, count, number.
// The engine's own version merges and shortens steps; on any picture both must agree.
int ReferenceLabels(const cv::Mat& mask, std::vector<int32_t>& out) {
  const int w = mask.cols, h = mask.rows;
  out.assign(static_cast<size_t>(w) * h, 0);
  std::vector<int32_t> table(static_cast<size_t>(w) * h + 1, 0);
  auto root = [&](int32_t v) {
    while (table[v] != v) v = table[v];
    return v;
  };
  int32_t n = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!mask.at<uchar>(y, x)) continue;
      auto at = [&](int xx, int yy) { return root(out[static_cast<size_t>(yy) * w + xx]); };
      const int32_t l = x > 0 ? at(x - 1, y) : 0;
      const int32_t u = y > 0 ? at(x, y - 1) : 0;
      const int32_t ul = x > 0 && y > 0 ? at(x - 1, y - 1) : 0;
      const int32_t ur = y > 0 && x < w - 1 ? at(x + 1, y - 1) : 0;
      int32_t& me = out[static_cast<size_t>(y) * w + x];
      if (!l && !u && !ul && !ur) {
        ++n;
        table[n] = n;
        me = n;
        continue;
      }
      const int32_t d = l ? l : u ? u : ul ? ul : ur;
      me = d;
      for (int32_t r : {l, u, ul, ur}) {
        if (r && r != d) table[r] = d;
      }
    }
  }
  for (int32_t k = 0; k <= n; ++k) table[k] = root(k);
  for (auto& v : out) v = table[v];
  std::vector<int32_t> count(n + 1, 0), number(n + 1, 0);
  for (auto v : out) ++count[v];
  int m = 0;
  for (int32_t k = 1; k <= n; ++k) {
    if (count[k] > 0) number[k] = ++m;
  }
  for (auto& v : out) v = number[v];
  return m;
}

TEST(LabellingAgainstReference, RandomMasksGetTheSameNumbers) {
  std::mt19937 rng(12345);
  LabelMap map;
  for (int round = 0; round < 200; ++round) {
    const int w = 1 + static_cast<int>(rng() % 40);
    const int h = 1 + static_cast<int>(rng() % 30);
    const unsigned density = 20 + rng() % 60;  // percent
    cv::Mat mask(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) mask.at<uchar>(y, x) = rng() % 100 < density ? 255 : 0;
    }
    std::vector<int32_t> expected;
    const int expectedCount = ReferenceLabels(mask, expected);
    ASSERT_EQ(LabelComponents(mask, map), expectedCount) << "round " << round;
    ASSERT_EQ(map.labels, expected) << "round " << round;
  }
}

// Rows are read 64 pixels at a time: runs that end on, start on or cross those boundaries, rows
// of exactly 64 and 128 pixels, and the row's end get the numbers the reference gives.
TEST(LabellingAgainstReference, WideMasksAcrossTheSixtyFourPixelSteps) {
  std::mt19937 rng(777);
  LabelMap map;
  for (const int w : {63, 64, 65, 127, 128, 129, 200}) {
    for (int round = 0; round < 20; ++round) {
      const int h = 1 + static_cast<int>(rng() % 12);
      const unsigned density = 10 + rng() % 85;  // percent
      cv::Mat mask(h, w, CV_8UC1);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
          mask.at<uchar>(y, x) = rng() % 100 < density ? 1 + rng() % 255 : 0;
      }
      // Runs that meet the steps: pixels 62..66 set in one row, 63 and 64 cleared in another.
      if (h > 1) mask.row(0).colRange(std::min(62, w - 1), std::min(67, w)).setTo(255);
      if (h > 2) mask.row(1).colRange(63, std::min(65, w)).setTo(0);
      std::vector<int32_t> expected;
      const int expectedCount = ReferenceLabels(mask, expected);
      ASSERT_EQ(LabelComponents(mask, map), expectedCount) << "width " << w << ", round " << round;
      ASSERT_EQ(map.labels, expected) << "width " << w << ", round " << round;
    }
  }
}

TEST(LabellingMap, IsResizedToTheMaskAndReadThroughRowSteps) {
  LabelMap map;
  map.Create(2, 2);
  map.labels.assign(4, 9);
  const cv::Mat mask = test::StridedCopy(test::Picture({"#..", "..#"}), 255);
  EXPECT_EQ(LabelComponents(mask, map), 2);
  EXPECT_EQ(test::LabelText(map), (Rows{"1..", "..2"}));
}

TEST(LabellingMap, UnreadableMaskGivesNoComponent) {
  LabelMap map;
  map.Create(3, 3);
  map.labels.assign(9, 4);
  EXPECT_EQ(LabelComponents(cv::Mat(3, 3, CV_8UC3, cv::Scalar::all(255)), map), 0);
  EXPECT_EQ(map.labels, std::vector<int32_t>(9, 0));
}

}  // namespace
}  // namespace quorvel
