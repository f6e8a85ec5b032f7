// The student-number block in the sheet layout: its digit windows and the answer windows beside
// it all lie inside their boxes and apart, the answer grid shrinks to make room, and a roster
// student's sheet fills exactly the bubbles of the number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"
#include "template/number_columns.h"
#include "template/template_file.h"
#include "template/template_writer.h"

namespace {

using namespace quorvel;
using namespace quorvel::sheet;

struct BlockSize {
  int questions;  // 0: the most that fit
  int options;
  int digits;
};

void PrintTo(const BlockSize& s, std::ostream* os) {
  *os << s.questions << " x " << s.options << ", " << s.digits << " digits";
}

class BlockSizes : public ::testing::TestWithParam<BlockSize> {};

// A window on the picture, checked against the printed box it samples.
void ExpectInsideBox(const SheetLayout& layout, const RectMm& box, const cv::Rect& w,
                     const std::string& what) {
  const PointMm tl = layout.ToSheetPixel({box.x, box.y});
  const PointMm br = layout.ToSheetPixel({box.Right(), box.Bottom()});
  EXPECT_GE(w.x, tl.x) << what;
  EXPECT_LE(w.x + w.width, br.x) << what;
  EXPECT_GE(w.y, tl.y - 0.5) << what;
  EXPECT_LE(w.y + w.height, br.y + 0.5) << what;
  // The reader skips windows that touch the picture's last row or column.
  EXPECT_GE(w.x, 0) << what;
  EXPECT_GE(w.y, 0) << what;
  EXPECT_LT(w.x + w.width, kSheetPictureWidth) << what;
  EXPECT_LT(w.y + w.height, kSheetPictureHeight) << what;
}

TEST_P(BlockSizes, DigitAndAnswerWindowsLieInTheirBoxesAndApart) {
  SheetOptions o;
  o.options = GetParam().options;
  o.idDigits = GetParam().digits;
  o.questions =
      GetParam().questions > 0 ? GetParam().questions : MaxQuestions(o.options, o.idDigits);
  std::string error;
  const std::optional<SheetLayout> layout = MakeLayout(o, &error);
  ASSERT_TRUE(layout) << error;
  const QuestionList questions = TemplateQuestions(*layout);
  const NumberColumns columns = TemplateNumberColumns(*layout);
  ASSERT_EQ(columns.size(), static_cast<size_t>(o.idDigits));

  std::vector<cv::Rect> windows;
  double blockRight = 0.0;
  for (size_t c = 0; c < columns.size(); ++c) {
    const NumberColumn& col = columns[c];
    EXPECT_EQ(col.position, static_cast<int>(c) + 1);
    EXPECT_EQ(col.boxWidth, layout->windowWidth);
    EXPECT_EQ(col.boxHeight, layout->windowHeight);
    ASSERT_EQ(col.bubbles.size(), static_cast<size_t>(kDigitOptions));
    const DigitColumnBoxes& printed = layout->digitColumns[c];
    // The box to write the digit in stands above the column's bubbles.
    EXPECT_LT(printed.writeBox.Bottom(), printed.boxes[0].y);
    EXPECT_LT(printed.writeBox.x, printed.boxes[0].CenterX());
    EXPECT_GT(printed.writeBox.Right(), printed.boxes[0].CenterX());
    for (int d = 0; d < kDigitOptions; ++d) {
      const cv::Rect w(col.bubbles[d].x, col.bubbles[d].y, col.boxWidth, col.boxHeight);
      ExpectInsideBox(*layout, printed.boxes[d], w,
                      "column " + std::to_string(c + 1) + " digit " + std::to_string(d));
      EXPECT_LT(printed.boxes[d].Bottom(),
                layout->square.Bottom() - 2.0 * layout->design().lineWidth);
      windows.push_back(w);
      blockRight = std::max(blockRight, printed.boxes[d].Right());
    }
  }
  for (size_t i = 0; i < questions.size(); ++i) {
    const QuestionItem& q = questions[i];
    // The answer grid, numbers included, lies right of the block.
    EXPECT_GT(layout->questions[i].label.x, blockRight) << "question " << i + 1;
    for (int k = 0; k < q.optionCount; ++k) {
      const cv::Rect w(q.bubbles[k].x, q.bubbles[k].y, q.boxWidth, q.boxHeight);
      ExpectInsideBox(*layout, layout->questions[i].boxes[k], w,
                      "question " + std::to_string(i + 1) + " option " + std::to_string(k));
      EXPECT_LT(layout->questions[i].boxes[k].Right(),
                layout->square.Right() - 2.0 * layout->design().sideLineWidth);
      windows.push_back(w);
    }
  }
  for (size_t a = 0; a < windows.size(); ++a) {
    for (size_t b = a + 1; b < windows.size(); ++b) {
      EXPECT_TRUE((windows[a] & windows[b]).empty()) << a << " and " << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockSizes,
                         ::testing::Values(BlockSize{1, 4, 1}, BlockSize{0, 4, 1},
                                           BlockSize{0, 4, 4}, BlockSize{0, 2, 10},
                                           BlockSize{0, 3, 10}, BlockSize{0, 4, 10},
                                           BlockSize{30, 3, 7}),
                         [](const ::testing::TestParamInfo<BlockSize>& info) {
                           return std::to_string(info.param.questions) + "x" +
                                  std::to_string(info.param.options) + "_" +
                                  std::to_string(info.param.digits) + "digits";
                         });

TEST(NumberBlockLayout, TheAnswerGridShrinksToMakeRoomAndSaysSo) {
  // The limits, printed for the README: questions per sheet by options and digits.
  std::ostringstream table;
  table << "most questions  digits:";
  for (int digits = 0; digits <= kMaxIdDigits; ++digits) table << " " << digits;
  for (int options = 2; options <= 4; ++options) {
    table << "\n" << options << " options:              ";
    int previous = MaxQuestions(options, 0);
    EXPECT_EQ(previous, MaxQuestions(options));
    for (int digits = 0; digits <= kMaxIdDigits; ++digits) {
      const int most = MaxQuestions(options, digits);
      table << " " << most;
      // A wider block never leaves room for more questions, and some room always stays.
      EXPECT_LE(most, previous) << options << " options, " << digits << " digits";
      EXPECT_GT(most, 0) << options << " options, " << digits << " digits";
      previous = most;
      SheetOptions o;
      o.options = options;
      o.idDigits = digits;
      o.questions = most + 1;
      std::string error;
      EXPECT_FALSE(MakeLayout(o, &error));
      if (digits > 0) {
        EXPECT_EQ(error, "the number of questions must be 1 to " + std::to_string(most) + " with " +
                             std::to_string(options) + " options and " + std::to_string(digits) +
                             " student-number digits");
      }
    }
  }
  std::printf("%s\n", table.str().c_str());
  // A full block costs answer columns.
  EXPECT_LT(MaxQuestions(4, kMaxIdDigits), MaxQuestions(4, 0));

  for (const int digits : {-1, kMaxIdDigits + 1}) {
    SheetOptions o;
    o.idDigits = digits;
    std::string error;
    EXPECT_FALSE(MakeLayout(o, &error)) << digits;
    EXPECT_EQ(error, "the number of student-number digits must be 0 to 10");
    EXPECT_EQ(MaxQuestions(4, digits), 0);
  }
}

bool HasText(const SheetLayout& layout, const std::string& text) {
  return std::any_of(layout.texts.begin(), layout.texts.end(),
                     [&](const TextItem& t) { return t.text == text; });
}

TEST(NumberBlockLayout, TheBlockTakesTheNumberFieldOfTheNameRow) {
  SheetOptions o;
  const std::optional<SheetLayout> plain = MakeLayout(o, nullptr);
  o.idDigits = 5;
  const std::optional<SheetLayout> block = MakeLayout(o, nullptr);
  ASSERT_TRUE(plain && block);
  EXPECT_TRUE(HasText(*plain, "学号 No."));
  EXPECT_FALSE(HasText(*plain, "学号 Student No."));
  EXPECT_FALSE(HasText(*block, "学号 No."));
  EXPECT_TRUE(HasText(*block, "学号 Student No."));
  EXPECT_EQ(block->lines.size(), plain->lines.size() - 1);
  EXPECT_TRUE(plain->digitColumns.empty());
  EXPECT_TRUE(TemplateNumberColumns(*plain).empty());
}

TEST(NumberBlockLayout, TheTemplateHoldsTheNumberLinesAfterTheQuestions) {
  SheetOptions o;
  o.questions = 12;
  o.idDigits = 3;
  const std::optional<SheetLayout> layout = MakeLayout(o, nullptr);
  ASSERT_TRUE(layout);
  const ScrambleResult scrambled = ScrambleTemplateText(TemplateText(*layout));
  ASSERT_TRUE(scrambled.ok);
  std::istringstream forQuestions(scrambled.data);
  QuestionList questions;
  ASSERT_TRUE(ReadTemplateStream(questions, forQuestions, kQuestionKeyword, nullptr));
  EXPECT_EQ(questions.size(), 12u);
  std::istringstream forNumber(scrambled.data);
  const NumberColumnsRead read = ReadNumberColumnsStream(forNumber);
  ASSERT_TRUE(read.ok);
  const NumberColumns expected = TemplateNumberColumns(*layout);
  ASSERT_EQ(read.columns.size(), expected.size());
  for (size_t c = 0; c < expected.size(); ++c) {
    EXPECT_EQ(read.columns[c].name, "xuehao" + std::to_string(c + 1));
    for (int d = 0; d < kDigitOptions; ++d) {
      EXPECT_EQ(read.columns[c].bubbles[d].x, expected[c].bubbles[d].x);
      EXPECT_EQ(read.columns[c].bubbles[d].y, expected[c].bubbles[d].y);
    }
  }
}

TEST(NumberBlockLayout, AStudentsSheetFillsTheBubblesOfTheNumber) {
  SheetOptions o;
  o.idDigits = 4;
  const std::optional<SheetLayout> blank = MakeLayout(o, nullptr);
  ASSERT_TRUE(blank);
  std::string error;
  const std::optional<SheetLayout> sheet = StudentSheet(*blank, "047", "张三", "3班", &error);
  ASSERT_TRUE(sheet) << error;
  ASSERT_EQ(sheet->filledBoxes.size(), 3u);
  const int digits[] = {0, 4, 7};
  for (size_t c = 0; c < 3; ++c) {
    const RectMm& want = blank->digitColumns[c].boxes[static_cast<size_t>(digits[c])];
    EXPECT_DOUBLE_EQ(sheet->filledBoxes[c].x, want.x) << c;
    EXPECT_DOUBLE_EQ(sheet->filledBoxes[c].y, want.y) << c;
  }
  EXPECT_TRUE(HasText(*sheet, "张三"));
  EXPECT_TRUE(HasText(*sheet, "3班"));
  EXPECT_TRUE(blank->filledBoxes.empty());

  const struct { const char* number; } refused[] = {{""}, {"12a"}, {"12345"}, {"-12"}, {" 12"}};
  for (const auto& r : refused) {
    EXPECT_FALSE(StudentSheet(*blank, r.number, "x", "", &error)) << r.number;
    EXPECT_EQ(error, std::string("the student number \"") + r.number +
                         "\" must be 1 to 4 digits 0 to 9 to be filled in on this sheet");
  }
}

TEST(NumberBlockLayout, TheOrientationMarkAndItsTurnedPlaceStayClearOfEveryWindow) {
  for (const int options : {2, 3, 4}) {
    for (const int digits : {0, 10}) {
      SCOPED_TRACE(std::to_string(options) + " options, " + std::to_string(digits) + " digits");
      SheetOptions o;
      o.options = options;
      o.idDigits = digits;
      o.questions = MaxQuestions(options, digits);
      o.orientationMark = OrientationMarkPrint::kPrinted;
      const std::optional<SheetLayout> layout = MakeLayout(o, nullptr);
      ASSERT_TRUE(layout);
      const std::optional<OrientationMark> mark = TemplateOrientationMark(*layout);
      ASSERT_TRUE(mark);
      const cv::Rect home(mark->x, mark->y, mark->boxWidth, mark->boxHeight);
      const cv::Rect turned(kSheetPictureWidth - mark->x - mark->boxWidth,
                            kSheetPictureHeight - mark->y - mark->boxHeight, mark->boxWidth,
                            mark->boxHeight);
      // The window lies inside the printed mark.
      const RectMm& box = *layout->orientationMark;
      const PointMm tl = layout->ToSheetPixel({box.x, box.y});
      const PointMm br = layout->ToSheetPixel({box.Right(), box.Bottom()});
      EXPECT_GE(home.x - 0.5, tl.x);
      EXPECT_GE(home.y - 0.5, tl.y);
      EXPECT_LE(home.x + home.width - 0.5, br.x);
      EXPECT_LE(home.y + home.height - 0.5, br.y);
      std::vector<cv::Rect> windows;
      for (const QuestionItem& q : TemplateQuestions(*layout)) {
        for (const BubbleSpot& b : q.bubbles)
          windows.emplace_back(b.x, b.y, q.boxWidth, q.boxHeight);
      }
      for (const NumberColumn& c : TemplateNumberColumns(*layout)) {
        for (const BubbleSpot& b : c.bubbles)
          windows.emplace_back(b.x, b.y, c.boxWidth, c.boxHeight);
      }
      for (const cv::Rect& w : windows) {
        EXPECT_TRUE((w & home).empty()) << w;
        EXPECT_TRUE((w & turned).empty()) << w;
      }
      // Without the option the sheet has no mark.
      o.orientationMark = OrientationMarkPrint::kNone;
      EXPECT_FALSE(TemplateOrientationMark(*MakeLayout(o, nullptr)));
    }
  }
}

}  // namespace
