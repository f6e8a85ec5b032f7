// The student-number block on the printed page: every digit window is centred on the digit box
// that the 300 dpi page shows, and a roster's sheets, graded as pictures, read their students'
// numbers. The orientation mark tells such a page turned by 180 degrees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <poppler-document.h>
#include <poppler-page.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "engine/number_reading.h"
#include "engine/orientation_check.h"
#include "engine/still_picture.h"
#include "sheet/render/sheet_renderer.h"
#include "sheet/sheet_layout.h"
#include "simulator/printed_page.h"
#include "template/number_columns.h"
#include "template/orientation_mark.h"
#include "template/template_file.h"
#include "template/turned_shift.h"
#include "tests/sheet/sheet_tool_folder.h"
#include "tests/sheet/straightening.h"
#include "tests/template/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;
using namespace quorvel::sheet;
using quorvel::test_support::HoldWindowAgainstBox;
using quorvel::test_support::Straightening;
using quorvel::test_support::WindowOnBox;

constexpr double kPngDpi = 300.0;
constexpr double kPngPixelsPerMm = kPngDpi / 25.4;
// How far a window's centre may lie from its box's centre, in straightened pixels.
constexpr double kCentreTolerance = 0.25;

class NumberBlockPage : public test_support::SheetToolFolder {
 protected:
  NumberBlockPage() : SheetToolFolder("quorvel_number_block_") {}
};

// The digit columns in the form the box finder takes: one "question" per column, digit 0 first.
SheetLayout DigitsAsQuestions(const SheetLayout& layout) {
  SheetLayout digits = layout;
  digits.questions.clear();
  for (const DigitColumnBoxes& c : layout.digitColumns) {
    QuestionBoxes q;
    q.number = c.position;
    q.boxes = c.boxes;
    digits.questions.push_back(q);
  }
  return digits;
}

struct Worst {
  double dx = 0.0;
  double dy = 0.0;
  void Add(const WindowOnBox& w) {
    dx = std::max(dx, std::abs(w.dx));
    dy = std::max(dy, std::abs(w.dy));
  }
};

// Holds a window against the box the page shows, within the tolerance, and keeps the worst.
void ExpectCentred(const Straightening& s, const std::optional<RectMm>& box, const BubbleSpot& at,
                   int w, int h, const std::string& what, Worst& worst) {
  ASSERT_TRUE(box) << what;
  const WindowOnBox on = HoldWindowAgainstBox(s, *box, at.x, at.y, w, h);
  EXPECT_LE(std::abs(on.dx), kCentreTolerance) << what;
  EXPECT_LE(std::abs(on.dy), kCentreTolerance) << what;
  EXPECT_TRUE(on.inside) << what;
  worst.Add(on);
}

struct BlockSize {
  int questions;
  int options;
  int digits;
};

TEST_F(NumberBlockPage, EveryWindowIsCentredOnItsPrintedBoxBesideTheBlock) {
  const BlockSize sizes[] = {{40, 4, 1}, {75, 4, 10}, {60, 3, 6}, {100, 2, 8}};
  for (const Paper paper : {Paper::kA4, Paper::kLetter}) {
    for (const BlockSize& size : sizes) {
      const std::string name = std::to_string(size.questions) + "x" + std::to_string(size.options) +
                               " " + std::to_string(size.digits) + " digits" +
                               (paper == Paper::kA4 ? " A4" : " Letter");
      SCOPED_TRACE(name);
      SheetOptions o;
      o.questions = size.questions;
      o.options = size.options;
      o.idDigits = size.digits;
      o.paper = paper;
      std::string error;
      const std::optional<SheetLayout> layout = MakeLayout(o, &error);
      ASSERT_TRUE(layout) << error;
      // The files the user gets: the page to print and the template to load.
      const std::string png = Path("sheet.png");
      const std::string jpg = Path("sheet.jpg");
      ASSERT_TRUE(WritePng(*layout, QString::fromStdString(png), kPngDpi, &error)) << error;
      ASSERT_TRUE(WriteTemplate(*layout, QString::fromStdString(jpg), &error)) << error;
      const cv::Mat page = cv::imread(png, cv::IMREAD_COLOR);
      ASSERT_FALSE(page.empty());
      const NumberColumnsRead columns = ReadNumberColumnsFile(jpg + ".dat");
      ASSERT_TRUE(columns.ok);
      ASSERT_EQ(columns.columns.size(), static_cast<size_t>(size.digits));
      QuestionList questions;
      ASSERT_EQ(ReadTemplateFile(questions, jpg + ".dat", kQuestionKeyword), 1);
      ASSERT_EQ(questions.size(), static_cast<size_t>(size.questions));

      const std::optional<RectMm> square = sim::FindPrintedSquare(page, kPngPixelsPerMm);
      ASSERT_TRUE(square);
      const Straightening s{*square, layout->design()};

      Worst digits;
      const sim::PrintedBoxes digitBoxes =
          sim::FindPrintedBoxes(page, kPngPixelsPerMm, DigitsAsQuestions(*layout));
      ASSERT_EQ(digitBoxes.size(), columns.columns.size());
      for (size_t c = 0; c < digitBoxes.size(); ++c) {
        const NumberColumn& col = columns.columns[c];
        ASSERT_EQ(digitBoxes[c].size(), col.bubbles.size());
        for (size_t d = 0; d < col.bubbles.size(); ++d) {
          ExpectCentred(s, digitBoxes[c][d], col.bubbles[d], col.boxWidth, col.boxHeight,
                        "column " + std::to_string(c + 1) + " digit " + std::to_string(d), digits);
        }
      }
      // The answer grid moved right of the block keeps its windows on its boxes.
      Worst answers;
      const sim::PrintedBoxes answerBoxes = sim::FindPrintedBoxes(page, kPngPixelsPerMm, *layout);
      ASSERT_EQ(answerBoxes.size(), questions.size());
      for (size_t i = 0; i < questions.size(); ++i) {
        const QuestionItem& q = questions[i];
        for (int k = 0; k < q.optionCount; ++k) {
          ExpectCentred(s, answerBoxes[i][k], q.bubbles[k], q.boxWidth, q.boxHeight,
                        "question " + std::to_string(i + 1) + " option " + std::to_string(k),
                        answers);
        }
      }
      std::printf(
          "%-24s windows against printed boxes: digits max |dx| %.3f |dy| %.3f, answers "
          "max |dx| %.3f |dy| %.3f px\n",
          name.c_str(), digits.dx, digits.dy, answers.dx, answers.dy);
    }
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The student number that a page picture shows, read as the program reads a sheet.
struct PageRead {
  bool located = false;
  NumberReading number;
};

PageRead ReadPage(const std::string& png, const std::string& dat) {
  PageRead r;
  QuestionList questions;
  if (ReadTemplateFile(questions, dat, kQuestionKeyword) != 1) return r;
  const NumberColumnsRead columns = ReadNumberColumnsFile(dat);
  if (!columns.ok) return r;
  FrameWorkSet work;
  const StillResult graded = GradeImage(cv::imread(png, cv::IMREAD_COLOR), true, work, questions,
                                        {columns.columns, {}, {}, {}});
  r.located = graded.outcome.located;
  if (!r.located) return r;
  r.number = graded.number;
  return r;
}

TEST_F(NumberBlockPage, ARostersSheetsReadTheirStudentsNumbers) {
  // Saved by a spreadsheet program: a byte order mark and CR LF line ends.
  std::ofstream(Path("class.csv"), std::ios::binary)
      << "\xEF\xBB\xBFid,name,class\r\n204813,张三,3班\r\n7,李四,3班\r\n090000,王五,\r\n";
  const auto made =
      SheetTool("-n 30 --id-digits 6 --roster " + Path("class.csv") + " -o " + Path("c"));
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_NE(made.out.find(Path("c") + ".pdf: 3 sheet(s) to print, one per student"),
            std::string::npos)
      << made.out;

  const struct { const char* number; } students[] = {{"204813"}, {"7"}, {"090000"}};
  for (const auto& student : students) {
    SCOPED_TRACE(student.number);
    const PageRead r =
        ReadPage(Path("c-" + std::string(student.number) + ".png"), Path("c.jpg.dat"));
    ASSERT_TRUE(r.located);
    EXPECT_EQ(r.number.status, NumberStatus::kRead);
    EXPECT_EQ(r.number.number, student.number);
    EXPECT_FALSE(r.number.Uncertain());
  }
  // One PDF page per student.
  const std::string pdf = ReadFile(Path("c.pdf"));
  size_t pages = 0;
  for (size_t at = 0; (at = pdf.find("/Type /Page\n", at)) != std::string::npos; ++at) ++pages;
  EXPECT_EQ(pages, 3u);

  // The blank sheet of the same block reads no number.
  const auto blank = SheetTool("-n 30 --id-digits 6 -o " + Path("b"));
  ASSERT_EQ(blank.code, 0) << blank.out;
  const PageRead none = ReadPage(Path("b.png"), Path("b.jpg.dat"));
  ASSERT_TRUE(none.located);
  EXPECT_EQ(none.number.status, NumberStatus::kBlank);
  EXPECT_EQ(none.number.number, "");
}

// A long roster is written page by page: the PDF holds one page per student in roster order, each
// with its student's name, and every student's picture is written. (Its memory stays flat however
// long the roster: bench/roster_bench.)
TEST_F(NumberBlockPage, ALongRostersPdfHasEveryStudentsPageInOrder) {
  constexpr int kStudents = 120;
  std::ofstream roster(Path("long.csv"), std::ios::binary);
  roster << "id,name\n";
  for (int i = 0; i < kStudents; ++i) roster << 5000 + i << ",Pupil " << i << "\n";
  roster.close();
  const auto made =
      SheetTool("-n 10 --dpi 50 --roster " + Path("long.csv") + " -o " + Path("long"));
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_NE(made.out.find("long.pdf: 120 sheet(s) to print, one per student"), std::string::npos)
      << made.out;
  EXPECT_NE(made.out.find("long-5000.png .. " + Path("long-5119.png")), std::string::npos)
      << made.out;
  const std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(Path("long.pdf")));
  ASSERT_TRUE(pdf);
  ASSERT_EQ(pdf->pages(), kStudents);
  for (const int i : {0, 1, 59, kStudents - 1}) {
    const std::unique_ptr<poppler::page> page(pdf->create_page(i));
    ASSERT_TRUE(page);
    const std::string text = page->text().to_latin1();
    EXPECT_NE(text.find("Pupil " + std::to_string(i)), std::string::npos) << i << ": " << text;
    EXPECT_EQ(text.find("Pupil " + std::to_string(i + 1) + "\n"), std::string::npos) << i;
    EXPECT_TRUE(fs::exists(Path("long-" + std::to_string(5000 + i) + ".png"))) << i;
  }
}

TEST_F(NumberBlockPage, TheBatchGraderWritesARostersNumbersAndRecordsEachStudentOnce) {
  std::ofstream(Path("class.csv"), std::ios::binary) << "id,name\n2048,张三\n7,李四\n";
  const auto made = SheetTool("-n 8 --id-digits 4 --answers ABCDABCD --key-out " + Path("k.key") +
                              " --roster " + Path("class.csv") + " -o " + Path("c"));
  ASSERT_EQ(made.code, 0) << made.out;
  const std::string grade = std::string(QUORVEL_GRADE_TOOL) + " --quiet --template " +
                            Path("c.jpg.dat") + " --key " + Path("k.key") + " --exam Quiz --book " +
                            Path("book.sqlite") + " ";
  const std::string pictures = Path("c-2048.png") + " " + Path("c-7.png");

  const auto first = test_support::RunProgram(grade + "--csv " + Path("out.csv") + " " + pictures);
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_NE(first.out.find("c-2048.png\t>ok\t0.0\t- - - - - - - -\tstudent 2048\n"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("c-7.png\t>ok\t0.0\t- - - - - - - -\tstudent 7\n"), std::string::npos)
      << first.out;
  const std::string csv = ReadFile(Path("out.csv"));
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "file,student,status,score,q1,q1_points,q2,q2_points,"
            "q3,q3_points,q4,q4_points,q5,q5_points,q6,q6_points,"
            "q7,q7_points,q8,q8_points,uncertain");
  EXPECT_NE(csv.find(Path("c-7.png") + ",7,>ok,0.0,"), std::string::npos) << csv;

  // The same pictures again: every student already has this reading in the book.
  const auto again = test_support::RunProgram(grade + pictures);
  ASSERT_EQ(again.code, 0) << again.out;
  const auto shown = test_support::RunProgram(std::string(QUORVEL_RESULTS_TOOL) + " --book " +
                                              Path("book.sqlite") + " show Quiz");
  ASSERT_EQ(shown.code, 0) << shown.out;
  // One record line ("#N<TAB>...") per student.
  std::vector<std::string> numbers;
  std::istringstream lines(shown.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 2 || line[0] != '#' || !std::isdigit(static_cast<unsigned char>(line[1]))) {
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string f; std::getline(cells, f, '\t');) fields.push_back(f);
    if (fields.size() > 3) numbers.push_back(fields[3]);
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"2048", "7"})) << shown.out;
}

// The roster the sheets were printed from goes into the results book with them: the graded
// sheets show their students' names without importing the roster again.
TEST_F(NumberBlockPage, TheRosterGoesIntoTheBookWithItsSheets) {
  std::ofstream(Path("class.csv"), std::ios::binary) << "id,name,class\n2048,张三,3a\n7,李四,3a\n";
  const std::string book = Path("book.sqlite");
  const std::string sheets = "-n 8 --id-digits 4 --answers ABCDABCD --key-out " + Path("k.key") +
                             " --roster " + Path("class.csv") + " -o " + Path("c");
  const auto made = SheetTool(sheets + " --book " + book);
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_NE(made.out.find(book + ": roster imported, 2 student(s) added, 0 changed, 0 unchanged"),
            std::string::npos)
      << made.out;
  const auto again = SheetTool(sheets + " --book " + book);
  ASSERT_EQ(again.code, 0) << again.out;
  EXPECT_NE(again.out.find("0 student(s) added, 0 changed, 2 unchanged"), std::string::npos)
      << again.out;

  const std::string results = std::string(QUORVEL_RESULTS_TOOL) + " --book " + book + " ";
  const auto listed = test_support::RunProgram(results + "roster list");
  ASSERT_EQ(listed.code, 0) << listed.out;
  EXPECT_NE(listed.out.find("7\t李四\t3a\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("2048\t张三\t3a\n"), std::string::npos) << listed.out;

  const auto graded = test_support::RunProgram(
      std::string(QUORVEL_GRADE_TOOL) + " --quiet --template " + Path("c.jpg.dat") + " --key " +
      Path("k.key") + " --exam Quiz --book " + book + " " + Path("c-7.png"));
  ASSERT_EQ(graded.code, 0) << graded.out;
  const auto shown = test_support::RunProgram(results + "show Quiz");
  EXPECT_NE(shown.out.find("\t7\t李四\t"), std::string::npos) << shown.out;

  // A book without a roster has nothing to import; a book that cannot be made says why.
  const auto alone = SheetTool("-n 8 -o " + Path("d") + " --book " + book);
  EXPECT_EQ(alone.code, 2) << alone.out;
  EXPECT_NE(alone.out.find("--book goes with --roster"), std::string::npos) << alone.out;
  const auto nowhere = SheetTool(sheets + " --book " + Path("no/such/folder/book.sqlite"));
  EXPECT_NE(nowhere.code, 0) << nowhere.out;
  EXPECT_NE(nowhere.out.find("book.sqlite"), std::string::npos) << nowhere.out;
}

TEST_F(NumberBlockPage, RosterLinesThatCannotBeFilledInAreNamed) {
  std::ofstream(Path("bad.csv"), std::ios::binary)
      << "id,name\n1234,张三\n12a4,李四\n123456,王五\n,赵六\n";
  const auto r = SheetTool("-n 10 --id-digits 4 --roster " + Path("bad.csv") + " -o " + Path("x"));
  EXPECT_EQ(r.code, 2) << r.out;
  // The roster reader's own errors first: it names the empty number.
  EXPECT_NE(r.out.find(Path("bad.csv") + ":5: the student number (id) is empty"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(Path("x.pdf")));

  std::ofstream(Path("long.csv"), std::ios::binary)
      << "id,name\n1234,张三\n12a4,李四\n123456,王五\n";
  const auto longer =
      SheetTool("-n 10 --id-digits 4 --roster " + Path("long.csv") + " -o " + Path("y"));
  EXPECT_EQ(longer.code, 2) << longer.out;
  EXPECT_NE(longer.out.find(Path("long.csv") + ":3: the student number \"12a4\" must be 1 to 4 "
                                               "digits 0 to 9"),
            std::string::npos)
      << longer.out;
  EXPECT_NE(longer.out.find(Path("long.csv") + ":4: the student number \"123456\""),
            std::string::npos)
      << longer.out;
  EXPECT_FALSE(fs::exists(Path("y.pdf")));
}

// Where a page picture, graded as the program grades a sheet, shows the orientation mark of the
// template at `dat`.
std::optional<OrientationFound> MarkOnPage(const cv::Mat& page, const std::string& dat) {
  QuestionList questions;
  const OrientationMarkRead mark = ReadOrientationMarkFile(dat);
  if (ReadTemplateFile(questions, dat, kQuestionKeyword) != 1 || !mark.ok || !mark.mark) {
    return std::nullopt;
  }
  FrameWorkSet work;
  if (!GradeImage(page, true, work, questions).outcome.located) return std::nullopt;
  return CheckOrientation(work.sheetMarkImage, *mark.mark);
}

TEST_F(NumberBlockPage, TheOrientationMarkTellsASheetTurnedByHalfATurn) {
  const auto made = SheetTool("-n 100 --id-digits 8 -k 3 --orientation-mark -o " + Path("m"));
  ASSERT_EQ(made.code, 0) << made.out;
  const cv::Mat page = cv::imread(Path("m.png"), cv::IMREAD_COLOR);
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(MarkOnPage(page, Path("m.jpg.dat")), OrientationFound::kInPlace);
  cv::Mat turned;
  cv::rotate(page, turned, cv::ROTATE_180);
  EXPECT_EQ(MarkOnPage(turned, Path("m.jpg.dat")), OrientationFound::kTurned);
  // With the mark, the template says how a turned sheet is straightened (down, by about a pixel).
  const TurnedShiftRead shift = ReadTurnedShiftFile(Path("m.jpg.dat"));
  ASSERT_TRUE(shift.ok && shift.shift);
  EXPECT_GT(shift.shift->rows, 50);
  EXPECT_LT(shift.shift->rows, 200);
  EXPECT_EQ(shift.shift->columns, 0);
  // A sheet printed without the mark shows it at neither place, either way round, and its
  // template has no shift.
  const auto plain = SheetTool("-n 100 --id-digits 8 -k 3 -o " + Path("p"));
  ASSERT_EQ(plain.code, 0) << plain.out;
  EXPECT_FALSE(ReadTurnedShiftFile(Path("p.jpg.dat")).shift);
  const cv::Mat blank = cv::imread(Path("p.png"), cv::IMREAD_COLOR);
  EXPECT_EQ(MarkOnPage(blank, Path("m.jpg.dat")), OrientationFound::kNone);
  cv::rotate(blank, turned, cv::ROTATE_180);
  EXPECT_EQ(MarkOnPage(turned, Path("m.jpg.dat")), OrientationFound::kNone);
}

TEST_F(NumberBlockPage, TheBatchGraderGradesASheetLyingTheOtherWayRoundAsItWasPrinted) {
  std::ofstream(Path("class.csv"), std::ios::binary) << "id,name\n2048,张三\n";
  const auto made =
      SheetTool("-n 8 --id-digits 4 --orientation-mark --answers ABCDABCD --key-out " +
                Path("k.key") + " --roster " + Path("class.csv") + " -o " + Path("m"));
  ASSERT_EQ(made.code, 0) << made.out;
  cv::Mat turned;
  cv::rotate(cv::imread(Path("m-2048.png"), cv::IMREAD_COLOR), turned, cv::ROTATE_180);
  ASSERT_TRUE(cv::imwrite(Path("turned.png"), turned));
  // The same sheet printed without the mark, graded with the marked sheet's template.
  const auto plain = SheetTool("-n 8 --id-digits 4 -o " + Path("p"));
  ASSERT_EQ(plain.code, 0) << plain.out;

  const auto graded = test_support::RunProgram(
      std::string(QUORVEL_GRADE_TOOL) + " --quiet --template " + Path("m.jpg.dat") + " --key " +
      Path("k.key") + " " + Path("m-2048.png") + " " + Path("turned.png") + " " + Path("p.png"));
  EXPECT_EQ(graded.code, 1) << graded.out;  // the plain sheet is not taken
  // Both ways round the number's bubbles are read where they were filled.
  EXPECT_NE(graded.out.find("m-2048.png\t>ok\t0.0\t- - - - - - - -\tstudent 2048\n"),
            std::string::npos)
      << graded.out;
  EXPECT_NE(graded.out.find("turned.png\t>ok\t0.0\t- - - - - - - -\tstudent 2048\n"),
            std::string::npos)
      << graded.out;
  EXPECT_NE(graded.out.find("turned.png: the sheet lay the other way round"), std::string::npos)
      << graded.out;
  EXPECT_EQ(graded.out.find("m-2048.png: the sheet lay"), std::string::npos) << graded.out;
  EXPECT_NE(graded.out.find("p.png\tno orientation mark\n"), std::string::npos) << graded.out;
}

}  // namespace
