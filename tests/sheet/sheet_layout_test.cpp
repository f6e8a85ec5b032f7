// The sheet layout: every size fits, every bubble window sits inside its printed box, apart from
// the others and inside the straightened picture, and the template file reads back as laid out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"
#include "template/template_file.h"
#include "template/template_writer.h"

namespace {

using namespace quorvel;
using namespace quorvel::sheet;

struct Size {
  int questions;
  int options;
};

class LayoutSizes : public ::testing::TestWithParam<Size> {};

TEST_P(LayoutSizes, WindowsLieInsideTheirBoxesApartAndInsideThePicture) {
  SheetOptions o;
  o.questions = GetParam().questions;
  o.options = GetParam().options;
  std::string error;
  const std::optional<SheetLayout> layout = MakeLayout(o, &error);
  ASSERT_TRUE(layout) << error;
  const QuestionList list = TemplateQuestions(*layout);
  ASSERT_EQ(list.size(), static_cast<size_t>(o.questions));

  std::vector<cv::Rect> windows;
  for (size_t i = 0; i < list.size(); ++i) {
    const QuestionItem& q = list[i];
    EXPECT_NE(q.name.find(kQuestionKeyword), std::string::npos);
    EXPECT_EQ(q.optionCount, o.options);
    EXPECT_EQ(q.boxWidth, list[0].boxWidth);
    EXPECT_EQ(q.boxHeight, list[0].boxHeight);
    for (int k = 0; k < q.optionCount; ++k) {
      const BubbleSpot& b = q.bubbles[k];
      // The reader skips windows that touch the picture's last row or column.
      EXPECT_GE(b.x, 0);
      EXPECT_GE(b.y, 0);
      EXPECT_LT(b.x + q.boxWidth, kSheetPictureWidth);
      EXPECT_LT(b.y + q.boxHeight, kSheetPictureHeight);
      // Inside the printed box, as the straightened picture shows it.
      const RectMm& box = layout->questions[i].boxes[k];
      const PointMm tl = layout->ToSheetPixel({box.x, box.y});
      const PointMm br = layout->ToSheetPixel({box.Right(), box.Bottom()});
      EXPECT_GE(b.x, tl.x);
      EXPECT_LE(b.x + q.boxWidth, br.x);
      EXPECT_GE(b.y, tl.y - 0.5);
      EXPECT_LE(b.y + q.boxHeight, br.y + 0.5);
      // Inside the square's line, with room for the detector's probes.
      EXPECT_GT(box.x, layout->square.x + 2.0 * layout->design().lineWidth);
      EXPECT_LT(box.Right(), layout->square.Right() - 2.0 * layout->design().lineWidth);
      EXPECT_LT(box.Bottom(), layout->square.Bottom() - 2.0 * layout->design().lineWidth);
      windows.emplace_back(b.x, b.y, q.boxWidth, q.boxHeight);
    }
  }
  for (size_t a = 0; a < windows.size(); ++a) {
    for (size_t b = a + 1; b < windows.size(); ++b) {
      EXPECT_TRUE((windows[a] & windows[b]).empty()) << a << " and " << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutSizes,
                         ::testing::Values(Size{1, 2}, Size{1, 4}, Size{20, 4}, Size{37, 3},
                                           Size{100, 4}, Size{MaxQuestions(2), 2},
                                           Size{MaxQuestions(4), 4}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.questions) + "x" +
                                  std::to_string(info.param.options);
                         });

TEST(Layout, SquareIsFourByThreeAndCentredOnBothPapers) {
  for (Paper paper : {Paper::kA4, Paper::kLetter}) {
    SheetOptions o;
    o.paper = paper;
    const std::optional<SheetLayout> layout = MakeLayout(o, nullptr);
    ASSERT_TRUE(layout);
    EXPECT_DOUBLE_EQ(layout->square.w * 3.0, layout->square.h * 4.0);
    EXPECT_NEAR(layout->square.x * 2.0 + layout->square.w, layout->pageWidth, 1e-9);
    EXPECT_NEAR(layout->square.y * 2.0 + layout->square.h, layout->pageHeight, 1e-9);
    EXPECT_GT(layout->square.y, 5.0);  // clear of a printer's unprintable margin
  }
}

TEST(Layout, RefusesWhatCannotBePrinted) {
  struct Case {
    int questions;
    int options;
  };
  const Case cases[] = {{0, 4}, {-3, 4}, {10, 1}, {10, 5}, {MaxQuestions(4) + 1, 4}};
  for (const Case& c : cases) {
    SheetOptions o;
    o.questions = c.questions;
    o.options = c.options;
    std::string error;
    EXPECT_FALSE(MakeLayout(o, &error)) << c.questions << " x " << c.options;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_GE(MaxQuestions(4), 100);
}

TEST(Layout, TemplateFileReadsBackAsLaidOut) {
  SheetOptions o;
  o.questions = 45;
  o.options = 3;
  const std::optional<SheetLayout> layout = MakeLayout(o, nullptr);
  ASSERT_TRUE(layout);
  const ScrambleResult scrambled = ScrambleTemplateText(TemplateText(*layout));
  ASSERT_TRUE(scrambled.ok);
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("quorvel_layout_" + std::to_string(::getpid()) + ".jpg.dat");
  std::ofstream(path, std::ios::binary) << scrambled.data;
  QuestionList read;
  EXPECT_EQ(ReadTemplateFile(read, path.string(), kQuestionKeyword), 1);
  std::filesystem::remove(path);

  const QuestionList expected = TemplateQuestions(*layout);
  ASSERT_EQ(read.size(), expected.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].name, expected[i].name);
    EXPECT_EQ(read[i].boxWidth, expected[i].boxWidth);
    EXPECT_EQ(read[i].boxHeight, expected[i].boxHeight);
    ASSERT_EQ(read[i].bubbles.size(), expected[i].bubbles.size());
    for (size_t k = 0; k < read[i].bubbles.size(); ++k) {
      EXPECT_EQ(read[i].bubbles[k].x, expected[i].bubbles[k].x);
      EXPECT_EQ(read[i].bubbles[k].y, expected[i].bubbles[k].y);
    }
  }
}

}  // namespace
