// Simulated photos of a sheet with a form block: a form filled in is read as that form, a sheet
// with none or two filled waits for a look, and the tally counts a form taken wrong as such.
#include <gtest/gtest.h>

#include <bit>

#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "tools/accuracy/accuracy_run.h"
#include "tools/accuracy/form_run.h"

namespace {

using namespace quorvel;
using namespace quorvel::accuracy;

TEST(FormSheet, TheFormFilledInIsReadAndAnyOtherSheetWaitsForALook) {
  sheet::SheetOptions options;
  options.idDigits = 4;
  options.forms = 3;
  const sheet::SheetLayout layout = *sheet::MakeLayout(options, nullptr);
  TemplateExtras extras;
  extras.numberColumns = sheet::TemplateNumberColumns(layout);
  extras.formBlock = sheet::TemplateFormBlock(layout);
  ASSERT_TRUE(extras.formBlock);
  const sim::PagePicture page = sim::MakePagePicture(layout);
  QuestionList questions = sheet::TemplateQuestions(layout);
  cv::RNG rng(29);
  SampleKey(questions, rng);
  const struct {
    const char* what;
    int32_t filled;
    FormMark mark;
    int form;
  } cases[] = {
      {"form A", 0b001, FormMark::kForm, 0},
      {"form C", 0b100, FormMark::kForm, 2},
      {"none", 0, FormMark::kBlank, -1},
      {"A and B", 0b011, FormMark::kSeveral, -1},
  };
  FrameWorkSet work;
  FormTally tally;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SheetAnswers answers;
    answers.marks = SampleAnswers(layout, rng);
    answers.number = "2048";
    answers.formMarks = c.filled;
    const cv::Mat frame = sim::SimulatePhoto(page, layout, answers, ModerateConditions(), 31);
    // The still picture and the camera's pass read the same form.
    for (const FormResult& r : {ReadFrameForm(frame, questions, extras, work),
                                ReadFrameFormLive(frame, questions, *extras.formBlock, work)}) {
      ASSERT_TRUE(r.located);
      EXPECT_EQ(r.form.mark, c.mark);
      EXPECT_EQ(r.form.form, c.form);
      EXPECT_EQ(r.needsLook, c.mark != FormMark::kForm);
      Count(tally, c.filled, r, 1);
    }
  }
  EXPECT_EQ(tally.readRight, 4);
  EXPECT_EQ(tally.unreadableLook, 4);
  EXPECT_EQ(tally.readWrong, 0);
}

TEST(FormSheet, TheTallyCountsAFormTakenWrong) {
  const FormResult formB{true, {FormMark::kForm, 1, false, 0b10, {}}, false};
  const FormResult lightB{true, {FormMark::kForm, 1, true, 0b10, {}}, true};
  const FormResult blank{true, {}, true};
  const FormResult lost{false, {}, false};
  const struct {
    const char* what;
    int32_t filled;
    FormResult read;
    int readRight, sentToLook, unreadableLook, readWrong;
  } cases[] = {
      {"B read as B", 0b10, formB, 1, 0, 0, 0},
      {"A read as B", 0b01, formB, 0, 0, 0, 1},
      {"B in doubt", 0b10, lightB, 0, 1, 0, 0},
      {"none, sent to a look", 0, blank, 0, 0, 1, 0},
      // A blank form that nonetheless reads as B would be scored with B's key.
      {"none read as B", 0, formB, 0, 0, 0, 1},
      {"two read as B", 0b11, formB, 0, 0, 0, 1},
      {"not located", 0b10, lost, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FormTally t;
    Count(t, c.filled, c.read, 7);
    EXPECT_EQ(t.sheets, 1);
    EXPECT_EQ(t.located, c.read.located ? 1 : 0);
    EXPECT_EQ(t.readRight, c.readRight);
    EXPECT_EQ(t.sentToLook, c.sentToLook);
    EXPECT_EQ(t.unreadableLook, c.unreadableLook);
    EXPECT_EQ(t.readWrong, c.readWrong);
    EXPECT_EQ(t.wrongSeeds.size(), static_cast<size_t>(c.readWrong));
  }
}

TEST(FormSheet, StudentsFillOneFormMostlyAndNoneOrTwoSometimes) {
  cv::RNG rng(3);
  int one = 0, none = 0, two = 0;
  for (int i = 0; i < 2000; ++i) {
    const int32_t marks = SampleFormMarks(4, rng);
    ASSERT_EQ(marks & ~0b1111, 0);
    const int n = std::popcount(static_cast<uint32_t>(marks));
    ASSERT_LE(n, 2);
    (n == 0 ? none : n == 1 ? one : two)++;
  }
  EXPECT_GT(one, 1700);
  EXPECT_GT(none, 50);
  EXPECT_GT(two, 50);
}

}  // namespace
