// The form block on the printed page: every form window is centred on the box that the 300 dpi
// page shows, and the sheets quorvel-sheet prints for a batch or a roster, graded as pictures,
// read the form that was filled in.
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "engine/form_reading.h"
#include "engine/review_picture.h"
#include "engine/still_picture.h"
#include "sheet/render/sheet_renderer.h"
#include "sheet/sheet_layout.h"
#include "simulator/printed_page.h"
#include "template/form_block.h"
#include "template/number_columns.h"
#include "template/template_file.h"
#include "tests/sheet/sheet_tool_folder.h"
#include "tests/sheet/straightening.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;
using namespace quorvel::sheet;
using quorvel::test_support::HoldWindowAgainstBox;
using quorvel::test_support::Straightening;

constexpr double kPngDpi = 300.0;
constexpr double kPngPixelsPerMm = kPngDpi / 25.4;
constexpr double kCentreTolerance = 0.25;  // straightened pixels

class FormBlockPage : public test_support::SheetToolFolder {
 protected:
  FormBlockPage() : SheetToolFolder("quorvel_form_block_") {}
};

TEST_F(FormBlockPage, EveryFormWindowIsCentredOnItsPrintedBox) {
  const struct {
    int digits;
    int forms;
  } sizes[] = {{0, 2}, {6, 4}, {10, 3}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.digits) + " digits, " + std::to_string(size.forms) + " forms");
    SheetOptions o;
    o.questions = 40;
    o.idDigits = size.digits;
    o.forms = size.forms;
    std::string error;
    const std::optional<SheetLayout> layout = MakeLayout(o, &error);
    ASSERT_TRUE(layout) << error;
    const std::string png = Path("sheet.png");
    const std::string jpg = Path("sheet.jpg");
    ASSERT_TRUE(WritePng(*layout, QString::fromStdString(png), kPngDpi, &error)) << error;
    ASSERT_TRUE(WriteTemplate(*layout, QString::fromStdString(jpg), &error)) << error;
    const FormBlockRead read = ReadFormBlockFile(jpg + ".dat");
    ASSERT_TRUE(read.ok && read.block);
    const cv::Mat page = cv::imread(png, cv::IMREAD_COLOR);
    const std::optional<RectMm> square = sim::FindPrintedSquare(page, kPngPixelsPerMm);
    ASSERT_TRUE(square);
    const Straightening s{*square, layout->design()};
    // The form bubbles in the form the box finder takes: one "question", form A first.
    SheetLayout formsOnly = *layout;
    formsOnly.questions = {QuestionBoxes{1, {}, layout->formBoxes}};
    const sim::PrintedBoxes boxes = sim::FindPrintedBoxes(page, kPngPixelsPerMm, formsOnly);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0].size(), read.block->bubbles.size());
    for (size_t f = 0; f < boxes[0].size(); ++f) {
      ASSERT_TRUE(boxes[0][f]) << f;
      const BubbleSpot& b = read.block->bubbles[f];
      const auto on = HoldWindowAgainstBox(s, *boxes[0][f], b.x, b.y, read.block->boxWidth,
                                           read.block->boxHeight);
      EXPECT_LE(std::abs(on.dx), kCentreTolerance) << f;
      EXPECT_LE(std::abs(on.dy), kCentreTolerance) << f;
      EXPECT_TRUE(on.inside) << f;
    }
  }
}

// The form a page picture shows, read as the program reads a sheet with the template at `dat`.
std::optional<FormReading> FormOnPage(const std::string& png, const std::string& dat) {
  QuestionList questions;
  const FormBlockRead forms = ReadFormBlockFile(dat);
  const NumberColumnsRead numbers = ReadNumberColumnsFile(dat);
  if (ReadTemplateFile(questions, dat, kQuestionKeyword) != 1 || !forms.ok || !numbers.ok) {
    return std::nullopt;
  }
  TemplateExtras extras;
  extras.numberColumns = numbers.columns;
  extras.formBlock = forms.block;
  FrameWorkSet work;
  const StillResult graded =
      GradeImage(cv::imread(png, cv::IMREAD_COLOR), true, work, questions, extras);
  if (!graded.outcome.located) return std::nullopt;
  return graded.form;
}

TEST_F(FormBlockPage, ABatchPrintedForOneFormReadsThatForm) {
  for (const char* form : {"A", "C"}) {
    SCOPED_TRACE(form);
    const auto made = SheetTool("-n 30 --forms A,B,C --form " + std::string(form) + " -o " +
                                Path(std::string("f") + form));
    ASSERT_EQ(made.code, 0) << made.out;
    EXPECT_NE(made.out.find("form block: forms A to C, form " + std::string(form) +
                            " filled in on every sheet"),
              std::string::npos)
        << made.out;
    const std::string base = Path(std::string("f") + form);
    const std::optional<FormReading> read = FormOnPage(base + ".png", base + ".jpg.dat");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mark, FormMark::kForm);
    EXPECT_EQ(read->form, form[0] - 'A');
    EXPECT_FALSE(FormNeedsLook(*read));
    // The template picture (the straightened blank sheet) stays blank: it shows the sheet as
    // every version prints it, with no form window dark.
    const cv::Mat picture = cv::imread(base + ".jpg", cv::IMREAD_GRAYSCALE);
    const FormBlockRead block = ReadFormBlockFile(base + ".jpg.dat");
    ASSERT_TRUE(!picture.empty() && block.block);
    for (const BubbleSpot& b : block.block->bubbles) {
      const cv::Rect window(b.x, b.y, block.block->boxWidth, block.block->boxHeight);
      EXPECT_GT(cv::mean(picture(window))[0], 200.0) << b.x;
    }
  }
  // The blank sheet of the same block reads no form and waits for a look.
  const auto blank = SheetTool("-n 30 --forms A,B,C -o " + Path("b"));
  ASSERT_EQ(blank.code, 0) << blank.out;
  const std::optional<FormReading> none = FormOnPage(Path("b.png"), Path("b.jpg.dat"));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->mark, FormMark::kBlank);
  EXPECT_TRUE(FormNeedsLook(*none));
}

TEST_F(FormBlockPage, ARostersSheetsReadTheirStudentsForms) {
  // The form column where the teacher filled it, the forms in turn (by place in the list) else.
  std::ofstream(Path("class.csv"), std::ios::binary)
      << "id,name,form\n1001,张三,B\n1002,李四,\n1003,王五,\n1004,赵六,a\n";
  const auto made = SheetTool("-n 20 --id-digits 4 --forms A,B --roster " + Path("class.csv") +
                              " -o " + Path("c"));
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_NE(made.out.find("form block: forms A to B, each student's form filled in"),
            std::string::npos)
      << made.out;
  const struct {
    const char* number;
    int form;
  } students[] = {{"1001", 1}, {"1002", 1}, {"1003", 0}, {"1004", 0}};
  for (const auto& student : students) {
    SCOPED_TRACE(student.number);
    const std::optional<FormReading> read =
        FormOnPage(Path("c-" + std::string(student.number) + ".png"), Path("c.jpg.dat"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mark, FormMark::kForm);
    EXPECT_EQ(read->form, student.form);
    EXPECT_FALSE(read->uncertain);
  }
  // Without a form column the forms go in turn.
  std::ofstream(Path("plain.csv"), std::ios::binary) << "id,name\n1,A\n2,B\n3,C\n4,D\n";
  const auto turn = SheetTool("-n 20 --id-digits 1 --forms A,B,C --roster " + Path("plain.csv") +
                              " -o " + Path("t"));
  ASSERT_EQ(turn.code, 0) << turn.out;
  for (const auto& [number, form] : {std::pair{"1", 0}, {"2", 1}, {"3", 2}, {"4", 0}}) {
    const std::optional<FormReading> read =
        FormOnPage(Path("t-" + std::string(number) + ".png"), Path("t.jpg.dat"));
    ASSERT_TRUE(read) << number;
    EXPECT_EQ(read->form, form) << number;
  }
}

TEST_F(FormBlockPage, TheBatchGraderNamesEverySheetsFormAndDrawsIt) {
  std::ofstream(Path("class.csv"), std::ios::binary) << "id,name,form\n21,张三,B\n22,李四,A\n";
  const auto made =
      SheetTool("-n 8 --id-digits 2 --forms A,B --answers ABCDABCD --key-out " + Path("k.key") +
                " --roster " + Path("class.csv") + " -o " + Path("c"));
  ASSERT_EQ(made.code, 0) << made.out;
  // A sheet without a form filled in: the blank sheet of the same template.
  const auto blank = SheetTool("-n 8 --id-digits 2 --forms A,B -o " + Path("b"));
  ASSERT_EQ(blank.code, 0) << blank.out;
  const auto graded = test_support::RunProgram(
      std::string(QUORVEL_GRADE_TOOL) + " --template " + Path("c.jpg.dat") + " --key " +
      Path("k.key") + " --annotate " + Path("seen") + " " + Path("c-21.png") + " " +
      Path("c-22.png") + " " + Path("b.png"));
  ASSERT_EQ(graded.code, 0) << graded.out;
  EXPECT_NE(graded.out.find("c-21.png\t>ok\t0.0\t- - - - - - - -\tstudent 21\tform=B\n"),
            std::string::npos)
      << graded.out;
  EXPECT_NE(graded.out.find("c-22.png\t>ok\t0.0\t- - - - - - - -\tstudent 22\tform=A\n"),
            std::string::npos)
      << graded.out;
  EXPECT_NE(graded.out.find("b.png\t>ok\t0.0\t- - - - - - - -\tstudent -\tform=-\n"),
            std::string::npos)
      << graded.out;
  // The sheet without a form is said to need a look.
  EXPECT_NE(graded.out.find("the form is not filled in: check the sheet by hand"),
            std::string::npos)
      << graded.out;
  // The annotated sheet boxes the form read in purple.
  const FormBlockRead block = ReadFormBlockFile(Path("c.jpg.dat"));
  ASSERT_TRUE(block.block);
  int annotated = 0;
  for (const auto& entry : fs::directory_iterator(Path("seen"))) {
    if (entry.path().filename().string().find("c-21") == std::string::npos) continue;
    const cv::Mat review = cv::imread(entry.path().string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(review.empty());
    const auto boxedLeft = [&](size_t f) {
      const BubbleSpot& b = block.block->bubbles[f];
      const cv::Vec3b px = review.at<cv::Vec3b>(b.y + block.block->boxHeight / 2, b.x - 2);
      return px == cv::Vec3b(static_cast<uchar>(kReviewDigit[0]),
                             static_cast<uchar>(kReviewDigit[1]),
                             static_cast<uchar>(kReviewDigit[2]));
    };
    EXPECT_FALSE(boxedLeft(0));
    EXPECT_TRUE(boxedLeft(1));
    ++annotated;
  }
  EXPECT_EQ(annotated, 1);
}

TEST_F(FormBlockPage, BadFormOptionsAndRosterFormsAreRefusedBeforeAnythingIsWritten) {
  std::ofstream(Path("bad.csv"), std::ios::binary) << "id,name,form\n1,A,C\n2,B,B\n3,C,AB\n";
  const struct {
    const char* what;
    std::string args;
    std::string message;
  } cases[] = {
      {"forms not from A", "--forms B,C", "--forms is A,B or A,B,C or A,B,C,D"},
      {"one form", "--forms A", "--forms is A,B or A,B,C or A,B,C,D"},
      {"five forms", "--forms A,B,C,D,E", "--forms is A,B or A,B,C or A,B,C,D"},
      {"form without forms", "--form A", "--form goes with --forms"},
      {"form not printed", "--forms A,B --form C", "--form is one of the letters of --forms"},
      {"form with a roster", "--forms A,B --form A --id-digits 1 --roster " + Path("bad.csv"),
       "with --roster give the forms in the roster's form column"},
      {"roster form not printed", "--forms A,B --id-digits 1 --roster " + Path("bad.csv"),
       Path("bad.csv") + ":2: the form \"C\" is not on this sheet, which has forms A to B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = SheetTool("-n 10 " + c.args + " -o " + Path("x"));
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(Path("x.pdf")));
  }
  const auto r =
      SheetTool("-n 10 --forms A,B --id-digits 1 --roster " + Path("bad.csv") + " -o " + Path("x"));
  EXPECT_NE(r.out.find(Path("bad.csv") + ":4: the form \"AB\""), std::string::npos) << r.out;
}

}  // namespace
