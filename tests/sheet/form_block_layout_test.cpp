// The form block in the sheet layout: its windows lie in their boxes and apart from every other
// window, the answer grid makes room for it only where no number block does, a sheet filled for
// one form fills exactly that box, and the template's form line reads back.
#include <gtest/gtest.h>

#include <sstream>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"
#include "template/form_block.h"
#include "template/number_columns.h"
#include "template/template_file.h"
#include "template/template_writer.h"

namespace {

using namespace quorvel;
using namespace quorvel::sheet;

cv::Rect Window(const BubbleSpot& b, int w, int h) {
  return {b.x, b.y, w, h};
}

TEST(FormBlockLayout, FormWindowsLieInTheirBoxesApartFromEveryOtherWindow) {
  const struct {
    int options;
    int digits;
    int forms;
  } sizes[] = {{4, 0, 2}, {4, 6, 4}, {3, 10, 3}, {2, 1, 4}, {4, 0, 4}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.digits) + " digits, " + std::to_string(size.forms) +
                 " forms, " + std::to_string(size.options) + " options");
    SheetOptions o;
    o.options = size.options;
    o.idDigits = size.digits;
    o.forms = size.forms;
    o.questions = MaxQuestions(o.options, o.idDigits, o.forms);
    ASSERT_GT(o.questions, 0);
    std::string error;
    const std::optional<SheetLayout> layout = MakeLayout(o, &error);
    ASSERT_TRUE(layout) << error;
    const std::optional<FormBlock> block = TemplateFormBlock(*layout);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->bubbles.size(), static_cast<size_t>(size.forms));
    ASSERT_EQ(layout->formBoxes.size(), static_cast<size_t>(size.forms));

    std::vector<cv::Rect> others;
    for (const QuestionItem& q : TemplateQuestions(*layout)) {
      for (const BubbleSpot& b : q.bubbles) others.push_back(Window(b, q.boxWidth, q.boxHeight));
    }
    for (const NumberColumn& c : TemplateNumberColumns(*layout)) {
      for (const BubbleSpot& b : c.bubbles) others.push_back(Window(b, c.boxWidth, c.boxHeight));
    }
    for (size_t f = 0; f < block->bubbles.size(); ++f) {
      const cv::Rect w = Window(block->bubbles[f], block->boxWidth, block->boxHeight);
      const RectMm& box = layout->formBoxes[f];
      const PointMm tl = layout->ToSheetPixel({box.x, box.y});
      const PointMm br = layout->ToSheetPixel({box.Right(), box.Bottom()});
      EXPECT_GE(w.x, tl.x) << f;
      EXPECT_LE(w.x + w.width, br.x) << f;
      EXPECT_GE(w.y, tl.y - 0.5) << f;
      EXPECT_LE(w.y + w.height, br.y + 0.5) << f;
      EXPECT_GE(w.x, 0);
      EXPECT_LT(w.y + w.height, kSheetPictureHeight) << f;
      // Form A at the left, a whole box pitch between forms.
      if (f > 0) {
        EXPECT_GT(w.x, block->bubbles[f - 1].x + block->boxWidth) << f;
      }
      for (const cv::Rect& other : others) EXPECT_TRUE((w & other).empty()) << f;
    }
  }
}

TEST(FormBlockLayout, TheAnswerGridMakesRoomOnlyWhereNoNumberBlockDoes) {
  // Beside a number block the form block lies under it: as many questions fit as without it.
  EXPECT_EQ(MaxQuestions(4, 6, 4), MaxQuestions(4, 6));
  // Without one it takes the block's column itself.
  EXPECT_LT(MaxQuestions(4, 0, 2), MaxQuestions(4, 0));
  EXPECT_EQ(MaxQuestions(4, 0, 2), MaxQuestions(4, 1));
  for (const int forms : {1, 5, -1}) {
    SCOPED_TRACE(forms);
    EXPECT_EQ(MaxQuestions(4, 0, forms), 0);
    SheetOptions o;
    o.forms = forms;
    std::string error;
    EXPECT_FALSE(MakeLayout(o, &error));
    EXPECT_NE(error.find("number of forms must be 2 to 4"), std::string::npos) << error;
  }
  SheetOptions tooMany;
  tooMany.forms = 2;
  tooMany.questions = MaxQuestions(4, 0);
  std::string error;
  EXPECT_FALSE(MakeLayout(tooMany, &error));
  EXPECT_NE(error.find("and a form block"), std::string::npos) << error;
}

TEST(FormBlockLayout, ASheetFilledForOneFormFillsThatBoxAlone) {
  SheetOptions o;
  o.idDigits = 4;
  o.forms = 3;
  std::string error;
  const std::optional<SheetLayout> blank = MakeLayout(o, &error);
  ASSERT_TRUE(blank) << error;
  EXPECT_TRUE(blank->filledBoxes.empty());
  for (int form = 0; form < 3; ++form) {
    const std::optional<SheetLayout> filled = FormFilledSheet(*blank, form, &error);
    ASSERT_TRUE(filled) << error;
    ASSERT_EQ(filled->filledBoxes.size(), 1u);
    const RectMm& box = filled->filledBoxes[0];
    EXPECT_EQ(box.x, blank->formBoxes[static_cast<size_t>(form)].x) << form;
    EXPECT_EQ(box.y, blank->formBoxes[static_cast<size_t>(form)].y) << form;
  }
  // With a roster's number as well: both are filled.
  const std::optional<SheetLayout> student = StudentSheet(*blank, "42", "Li", "", &error);
  ASSERT_TRUE(student) << error;
  const std::optional<SheetLayout> both = FormFilledSheet(*student, 1, &error);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->filledBoxes.size(), 3u);

  EXPECT_FALSE(FormFilledSheet(*blank, 3, &error));
  EXPECT_NE(error.find("form D is not on this sheet, which has forms A to C"), std::string::npos)
      << error;
  o.forms = 0;
  const std::optional<SheetLayout> none = MakeLayout(o, &error);
  ASSERT_TRUE(none);
  EXPECT_FALSE(FormFilledSheet(*none, 0, &error));
  EXPECT_NE(error.find("no form block"), std::string::npos) << error;
}

TEST(FormBlockLayout, TheTemplatesFormLineReadsBackBesideTheOtherLines) {
  SheetOptions o;
  o.questions = 30;
  o.idDigits = 5;
  o.forms = 4;
  o.orientationMark = OrientationMarkPrint::kPrinted;
  std::string error;
  const std::optional<SheetLayout> layout = MakeLayout(o, &error);
  ASSERT_TRUE(layout) << error;
  const ScrambleResult scrambled = ScrambleTemplateText(TemplateText(*layout));
  ASSERT_TRUE(scrambled.ok) << scrambled.error.line;
  std::istringstream forms(scrambled.data);
  const FormBlockRead read = ReadFormBlockStream(forms);
  ASSERT_TRUE(read.ok) << read.errors[0].message;
  ASSERT_TRUE(read.block);
  const std::optional<FormBlock> made = TemplateFormBlock(*layout);
  EXPECT_EQ(FormatFormBlockLine(*read.block), FormatFormBlockLine(*made));
  EXPECT_NE(read.block->name.find(kFormKeyword), std::string::npos);
  // The questions and the number read as on a sheet without forms.
  std::istringstream questionsIn(scrambled.data);
  QuestionList questions;
  ASSERT_TRUE(ReadTemplateStream(questions, questionsIn, kQuestionKeyword, nullptr));
  EXPECT_EQ(questions.size(), 30u);
  std::istringstream numbersIn(scrambled.data);
  const NumberColumnsRead numbers = ReadNumberColumnsStream(numbersIn);
  ASSERT_TRUE(numbers.ok);
  EXPECT_EQ(numbers.columns.size(), 5u);
  // A sheet without forms writes no form line.
  o.forms = 0;
  const std::optional<SheetLayout> plain = MakeLayout(o, &error);
  ASSERT_TRUE(plain);
  EXPECT_EQ(TemplateText(*plain).find(kFormKeyword), std::string::npos);
  EXPECT_FALSE(TemplateFormBlock(*plain));
}

}  // namespace
