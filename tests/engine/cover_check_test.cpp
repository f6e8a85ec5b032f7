// The cover check on drawn sheets: the template is the blank drawn sheet with some printed lines;
// each case draws the sheet as a camera shows it (grayer paper, lighter ink, noise, blur and a
// pixel's shift) and puts something on it, or changes only its lighting or its marks.
#include "engine/cover_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/testing/synthetic_sheet.h"
#include "template/frame_size.h"
#include "template/template_file.h"

namespace quorvel {
namespace {

const cv::Size kSheet(kFrameWidth, kFrameHeight);

QuestionList Questions() {
  return synthetic::MakeQuestions(20, 4, 2);
}

// Ten digit windows in the free band right of the second block of questions.
TemplateExtras Extras() {
  TemplateExtras extras;
  NumberColumn column;
  column.name = kNumberKeyword;
  column.boxWidth = 8;
  column.boxHeight = 8;
  column.position = 1;
  for (int d = 0; d < kDigitOptions; ++d) column.bubbles.push_back({470, 60 + 34 * d, 0});
  extras.numberColumns.push_back(column);
  extras.orientationMark = synthetic::MakeOrientationMark();
  return extras;
}

// What the printer puts on the sheet besides the frame and the bubbles: a title, name rules and
// a box for writing the number in.
void DrawPrint(cv::Mat& sheet) {
  cv::putText(sheet, "MIDTERM EXAM", cv::Point(170, 30), cv::FONT_HERSHEY_SIMPLEX, 0.6,
              cv::Scalar(0), 1, cv::LINE_AA);
  for (int y = 80; y <= 400; y += 40) {
    cv::line(sheet, cv::Point(160, y), cv::Point(315, y), cv::Scalar(0), 2);
  }
  cv::rectangle(sheet, cv::Rect(520, 50, 70, 350), cv::Scalar(0), 2);
  for (int y = 85; y < 400; y += 35) {
    cv::line(sheet, cv::Point(520, y), cv::Point(590, y), cv::Scalar(0), 2);
  }
}

cv::Mat TemplatePicture() {
  cv::Mat sheet = synthetic::DrawSheet(Questions(), {});
  DrawPrint(sheet);
  return sheet;
}

// The sheet with its marks as the straightened camera picture shows it: paper at about 215, ink
// at about 35, a little blur, a shift of a pixel and a half, and noise.
cv::Mat AsCameraShows(const cv::Mat& drawn) {
  cv::Mat out;
  drawn.convertTo(out, CV_32F, 180.0 / 255.0, 35.0);
  cv::GaussianBlur(out, out, cv::Size(3, 3), 0);
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 1.5, 0, 1, 1.0);
  cv::warpAffine(out, out, shift, out.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::Mat noise(out.size(), CV_32F);
  cv::theRNG().state = 7;
  cv::randn(noise, 0.0, 4.0);
  out += noise;
  cv::Mat gray;
  out.convertTo(gray, CV_8U);
  return gray;
}

// A sheet with every question's marks filled as the student marked them.
cv::Mat MarkedSheet(bool allFilled) {
  std::vector<uint32_t> filled;
  for (int i = 0; i < 20; ++i) filled.push_back(allFilled ? 0xFu : 1u << (i % 4));
  cv::Mat sheet = synthetic::DrawSheet(Questions(), filled);
  DrawPrint(sheet);
  synthetic::DrawOrientationMark(sheet, synthetic::MakeOrientationMark());
  return sheet;
}

// Multiplies the camera's picture by a lighting factor that depends on the place.
void Light(cv::Mat& gray, const std::function<double(int, int)>& factor) {
  for (int y = 0; y < gray.rows; ++y) {
    for (int x = 0; x < gray.cols; ++x) {
      gray.at<uchar>(y, x) = cv::saturate_cast<uchar>(gray.at<uchar>(y, x) * factor(x, y));
    }
  }
}

struct CoverCase {
  std::string name;
  std::function<cv::Mat()> sheet;  // the straightened gray sheet
  bool covered;
};

std::vector<CoverCase> Cases() {
  return {
      {"clean", [] { return AsCameraShows(MarkedSheet(false)); }, false},
      {"every bubble and digit filled, digits written in their boxes",
       [] {
         cv::Mat s = MarkedSheet(true);
         const TemplateExtras extras = Extras();
         for (const BubbleSpot& b : extras.numberColumns[0].bubbles) {
           cv::rectangle(s, cv::Rect(b.x + 1, b.y + 1, 6, 6), cv::Scalar(0), cv::FILLED);
         }
         // Handwritten digits, a pen stroke's width, one per row of the number box.
         for (int row = 0; row < 9; ++row) {
           const int y = 55 + 35 * row;
           cv::putText(s, std::to_string((row * 7) % 10), cv::Point(530, y + 26),
                       cv::FONT_HERSHEY_SCRIPT_SIMPLEX, 0.9, cv::Scalar(60), 2, cv::LINE_AA);
         }
         return AsCameraShows(s);
       },
       false},
      {"a name written on the rules",
       [] {
         cv::Mat s = MarkedSheet(false);
         cv::putText(s, "Anna Berg", cv::Point(165, 76), cv::FONT_HERSHEY_SCRIPT_SIMPLEX, 0.8,
                     cv::Scalar(60), 2, cv::LINE_AA);
         return AsCameraShows(s);
       },
       false},
      {"lighting falling off to half across the sheet",
       [] {
         cv::Mat s = AsCameraShows(MarkedSheet(false));
         Light(s, [](int x, int) { return 1.0 - 0.5 * x / kFrameWidth; });
         return s;
       },
       false},
      {"a soft shadow over a corner",
       [] {
         cv::Mat s = AsCameraShows(MarkedSheet(false));
         Light(s, [](int x, int y) {
           const double d2 = (x - 520.0) * (x - 520.0) + (y - 380.0) * (y - 380.0);
           return 1.0 - 0.4 * std::exp(-d2 / (2 * 140.0 * 140.0));
         });
         return s;
       },
       false},
      {"a hand",
       [] {
         cv::Mat s = AsCameraShows(MarkedSheet(false));
         cv::ellipse(s, cv::Point(250, 330), cv::Size(120, 80), 20, 0, 360, cv::Scalar(150),
                     cv::FILLED, cv::LINE_AA);
         for (int f = 0; f < 4; ++f) {
           cv::line(s, cv::Point(180 + 40 * f, 300), cv::Point(150 + 45 * f, 180), cv::Scalar(150),
                    24, cv::LINE_AA);
         }
         return s;
       },
       true},
      {"a pen lying on the sheet",
       [] {
         cv::Mat s = AsCameraShows(MarkedSheet(false));
         cv::line(s, cv::Point(170, 150), cv::Point(420, 250), cv::Scalar(40), 16, cv::LINE_AA);
         return s;
       },
       true},
      {"a white sheet of paper over the square's left line and the margin beside it only",
       [] {
         cv::Mat s = AsCameraShows(MarkedSheet(false));
         s(cv::Rect(0, 120, 36, 240)).setTo(cv::Scalar(240));
         return s;
       },
       true},
      {"a white sheet of paper over a third",
       [] {
         cv::Mat s = AsCameraShows(MarkedSheet(false));
         s(cv::Rect(430, 0, 210, kFrameHeight)).setTo(cv::Scalar(240));
         return s;
       },
       true},
  };
}

TEST(CoverCheck, TellsCoveredSheetsFromCleanOnes) {
  CoverReference reference;
  ASSERT_TRUE(PrepareCoverReference(TemplatePicture(), Questions(), Extras(), kSheet, reference));
  CoverWork work;
  for (const CoverCase& c : Cases()) {
    const cv::Mat sheet = c.sheet();
    EXPECT_EQ(SheetCovered(sheet, reference, work), c.covered)
        << c.name << ": " << CoverDifferingCells(sheet, reference, work) << " cells differ";
  }
}

TEST(CoverCheck, GradingsDrawnBoxesDoNotCount) {
  CoverReference reference;
  ASSERT_TRUE(PrepareCoverReference(TemplatePicture(), Questions(), Extras(), kSheet, reference));
  cv::Mat sheet = AsCameraShows(MarkedSheet(true));
  // Grading boxes every marked bubble in white and strikes the keyed ones through.
  for (const QuestionItem& q : Questions()) {
    for (const BubbleSpot& b : q.bubbles) {
      cv::rectangle(sheet, cv::Point(b.x, b.y), cv::Point(b.x + q.boxWidth, b.y + q.boxHeight),
                    cv::Scalar(255), 2);
    }
  }
  CoverWork work;
  EXPECT_FALSE(SheetCovered(sheet, reference, work))
      << CoverDifferingCells(sheet, reference, work) << " cells differ";
}

TEST(CoverCheck, WithoutAUsableTemplatePictureNothingIsCovered) {
  CoverReference reference;
  EXPECT_FALSE(PrepareCoverReference(cv::Mat(), Questions(), Extras(), kSheet, reference));
  EXPECT_FALSE(
      PrepareCoverReference(cv::Mat(kSheet, CV_16UC1), Questions(), Extras(), kSheet, reference));
  cv::Mat hand = AsCameraShows(MarkedSheet(false));
  cv::circle(hand, cv::Point(300, 240), 120, cv::Scalar(120), cv::FILLED);
  CoverWork work;
  EXPECT_FALSE(SheetCovered(hand, reference, work));
  // A template picture of another size is scaled to the sheet's.
  cv::Mat large;
  cv::resize(TemplatePicture(), large, cv::Size(1280, 960), 0, 0, cv::INTER_LINEAR);
  ASSERT_TRUE(PrepareCoverReference(large, Questions(), Extras(), kSheet, reference));
  EXPECT_TRUE(SheetCovered(hand, reference, work));
  EXPECT_FALSE(SheetCovered(AsCameraShows(MarkedSheet(false)), reference, work));
}

// 25 questions of 4 options, rows 15 pixels apart and windows of 10 x 5 at (200 + 20 k, 60 + 15 i).
QuestionList CloseRowsOfBubbles() {
  QuestionList questions;
  for (int i = 0; i < 25; ++i) {
    QuestionItem q;
    q.name = kQuestionKeyword;
    q.optionCount = 4;
    q.boxWidth = 10;
    q.boxHeight = 5;
    for (int k = 0; k < 4; ++k) q.bubbles.push_back({200 + 20 * k, 60 + 15 * i, 0});
    questions.push_back(q);
  }
  return questions;
}

// Rows of bubbles as close as a printed sheet has them (15 pixels apart, windows 10 x 5): the
// check leaves out every window with its margin, which takes in the whole grid of bubbles. A pen
// lying along a column of bubbles is then told by the paper between the rows, darker there than
// beside it; filled bubbles down a column leave that paper as it was.
TEST(CoverCheck, APenAlongAColumnOfBubblesIsToldFromFilledBubbles) {
  const QuestionList questions = CloseRowsOfBubbles();
  // Printed boxes around the windows, and the question numbers beside them.
  const auto print = [&](cv::Mat& sheet) {
    for (size_t i = 0; i < questions.size(); ++i) {
      for (const BubbleSpot& b : questions[i].bubbles) {
        cv::rectangle(sheet, cv::Rect(b.x - 2, b.y - 1, 14, 7), cv::Scalar(150), 1);
      }
      cv::putText(sheet, std::to_string(i + 1), cv::Point(175, questions[i].bubbles[0].y + 6),
                  cv::FONT_HERSHEY_PLAIN, 0.6, cv::Scalar(0), 1);
    }
  };
  cv::Mat blank = synthetic::DrawSheet({}, {});
  print(blank);
  CoverReference reference;
  ASSERT_TRUE(PrepareCoverReference(blank, questions, TemplateExtras{}, kSheet, reference));
  CoverWork work;

  cv::Mat filled = blank.clone();  // B marked on every question
  for (const QuestionItem& q : questions) {
    const BubbleSpot& b = q.bubbles[1];
    cv::rectangle(filled, cv::Rect(b.x - 1, b.y - 1, 12, 7), cv::Scalar(20), cv::FILLED);
  }
  const cv::Mat filledSheet = AsCameraShows(filled);
  EXPECT_FALSE(SheetCovered(filledSheet, reference, work))
      << CoverDifferingCells(filledSheet, reference, work) << " cells differ";

  cv::Mat pen = AsCameraShows(blank);  // a dark pen down the column of B, 12 pixels thick
  cv::line(pen, cv::Point(225, 90), cv::Point(225, 380), cv::Scalar(45), 12, cv::LINE_AA);
  EXPECT_TRUE(SheetCovered(pen, reference, work))
      << CoverDifferingCells(pen, reference, work) << " cells differ";
}

// The bound: a sheet is covered from 40 differing cells on. A dark bar 6 pixels wide down the
// free band between the second block of questions and the number column adds a cell every 4
// pixels of its length; the lengths below step through 39, 40 and 41 cells.
TEST(CoverCheck, CoveredFromFortyDifferingCellsOn) {
  CoverReference reference;
  ASSERT_TRUE(PrepareCoverReference(TemplatePicture(), Questions(), Extras(), kSheet, reference));
  CoverWork work;
  const cv::Mat clean = AsCameraShows(MarkedSheet(false));
  ASSERT_EQ(CoverDifferingCells(clean, reference, work), 0);
  std::vector<int> seen;
  for (int length = 150; length <= 185; ++length) {
    cv::Mat sheet = clean.clone();
    sheet(cv::Rect(436, 100, 6, length)).setTo(cv::Scalar(40));
    const int cells = CoverDifferingCells(sheet, reference, work);
    seen.push_back(cells);
    EXPECT_EQ(SheetCovered(sheet, reference, work), cells >= 40)
        << "a bar of " << length << " pixels: " << cells << " cells differ";
  }
  for (int cells : {39, 40, 41}) {
    EXPECT_NE(std::find(seen.begin(), seen.end(), cells), seen.end())
        << "no bar made " << cells << " cells differ";
  }
}

// Rows of bubbles as close as in the pen test above: the paper between two rows lies wholly in
// the windows' margins, and only the gaps' means tell a pen lying along a column. A gap is dark
// below 0.7 of the lightest gap of its pair of rows, and three dark gaps make a sheet covered. The
// sheet is drawn without noise or blur, so that each gap's mean is the gray it is filled with.
TEST(CoverCheck, DarkGapsBetweenRowsOfBubbles) {
  const QuestionList questions = CloseRowsOfBubbles();
  const cv::Mat blank = synthetic::DrawSheet({}, {});  // paper at 255
  CoverReference reference;
  ASSERT_TRUE(PrepareCoverReference(blank, questions, TemplateExtras{}, kSheet, reference));
  // The paper between option k of question i and of question i + 1 (8 x 2 pixels).
  const auto gap = [](int i, int k) { return cv::Rect(201 + 20 * k, 69 + 15 * i, 8, 2); };
  struct GapCase {
    const char* name;
    std::vector<int> pairs;    // the upper question of each darkened pair
    std::vector<int> options;  // the options whose gaps are darkened in each pair
    double share;              // their gray over the paper's
    bool covered;
  };
  const GapCase cases[] = {
      {"three gaps at 0.69 of the paper", {3, 9, 15}, {1}, 0.69, true},
      {"three gaps at 0.71 of the paper", {3, 9, 15}, {1}, 0.71, false},
      {"five gaps at 0.71 of the paper", {3, 6, 9, 12, 15}, {1}, 0.71, false},
      {"two dark gaps", {3, 9}, {1}, 0.4, false},
      {"three dark gaps", {3, 9, 15}, {2}, 0.4, true},
      // Every gap of the three pairs as dark: the light, no pen along a column.
      {"whole rows of gaps dark", {3, 9, 15}, {0, 1, 2, 3}, 0.4, false},
  };
  CoverWork work;
  for (const GapCase& c : cases) {
    cv::Mat sheet = blank.clone();
    for (int i : c.pairs) {
      for (int k : c.options) sheet(gap(i, k)).setTo(cv::Scalar(std::lround(255 * c.share)));
    }
    EXPECT_EQ(SheetCovered(sheet, reference, work), c.covered)
        << c.name << ": " << CoverDifferingCells(sheet, reference, work) << " cells differ";
  }
}

// The number block is marked like the answers: one digit filled in each column, the pencil running
// two pixels over the window. Its windows are left out with the bubbles' (the same marks with no
// digit windows in the template make over a hundred cells differ).
TEST(CoverCheck, DigitsFilledInTheNumberColumnsDoNotCount) {
  TemplateExtras extras;
  for (int c = 0; c < 8; ++c) {
    NumberColumn column;
    column.name = kNumberKeyword;
    column.boxWidth = 12;
    column.boxHeight = 12;
    column.position = c + 1;
    for (int d = 0; d < kDigitOptions; ++d)
      column.bubbles.push_back({436 + 20 * c, 60 + 34 * d, 0});
    extras.numberColumns.push_back(column);
  }
  cv::Mat blank = synthetic::DrawSheet(Questions(), {});
  for (const NumberColumn& column : extras.numberColumns) {
    for (const BubbleSpot& b : column.bubbles) {
      cv::circle(blank, cv::Point(b.x + 6, b.y + 6), 8, cv::Scalar(215), 1, cv::LINE_AA);
    }
  }
  cv::Mat marked = blank.clone();
  const char* number = "24071939";
  for (size_t c = 0; c < extras.numberColumns.size(); ++c) {
    const BubbleSpot& b = extras.numberColumns[c].bubbles[static_cast<size_t>(number[c] - '0')];
    cv::rectangle(marked, cv::Rect(b.x - 2, b.y - 2, 16, 16), cv::Scalar(0), cv::FILLED);
  }
  const cv::Mat sheet = AsCameraShows(marked);
  CoverWork work;
  CoverReference reference;
  ASSERT_TRUE(PrepareCoverReference(blank, Questions(), extras, kSheet, reference));
  EXPECT_FALSE(SheetCovered(sheet, reference, work))
      << CoverDifferingCells(sheet, reference, work) << " cells differ";
  ASSERT_TRUE(PrepareCoverReference(blank, Questions(), TemplateExtras{}, kSheet, reference));
  EXPECT_TRUE(SheetCovered(sheet, reference, work))
      << CoverDifferingCells(sheet, reference, work) << " cells differ";
}

// The form filled in is left out as the digits are: the template's form windows make the check
// see no more differing cells than on the sheet without the mark.
TEST(CoverCheck, TheFormFilledInDoesNotCount) {
  TemplateExtras extras;
  extras.formBlock = FormBlock{"version juanxing", 12, 12, {}};
  for (int f = 0; f < 4; ++f) extras.formBlock->bubbles.push_back({436 + 20 * f, 400, 0});
  cv::Mat blank = synthetic::DrawSheet(Questions(), {});
  for (const BubbleSpot& b : extras.formBlock->bubbles) {
    cv::circle(blank, cv::Point(b.x + 6, b.y + 6), 8, cv::Scalar(215), 1, cv::LINE_AA);
  }
  cv::Mat marked = blank.clone();
  const BubbleSpot& b = extras.formBlock->bubbles[2];
  cv::rectangle(marked, cv::Rect(b.x - 2, b.y - 2, 16, 16), cv::Scalar(0), cv::FILLED);
  CoverWork work;
  CoverReference reference;
  ASSERT_TRUE(PrepareCoverReference(blank, Questions(), extras, kSheet, reference));
  const int clean = CoverDifferingCells(AsCameraShows(blank), reference, work);
  EXPECT_EQ(CoverDifferingCells(AsCameraShows(marked), reference, work), clean);
  EXPECT_FALSE(SheetCovered(AsCameraShows(marked), reference, work));
  ASSERT_TRUE(PrepareCoverReference(blank, Questions(), TemplateExtras{}, kSheet, reference));
  EXPECT_GT(CoverDifferingCells(AsCameraShows(marked), reference, work), clean);
}

}  // namespace
}  // namespace quorvel
