// The check that a straightened sheet shows each question's printed boxes under its windows: on a
// drawn sheet whose one part a fold left beside the windows, and on sheets straightened right.
#include "engine/window_check.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "engine/bubble_grading.h"
#include "engine/reading_confidence.h"
#include "engine/testing/synthetic_sheet.h"

namespace quorvel {
namespace {

// The program's sheets print a box at every window and the question's number beside its first
// box; a mark fills its box.
cv::Mat DrawPrinted(const QuestionList& questions, const std::vector<uint32_t>& filled) {
  cv::Mat img(480, 640, CV_8UC1, cv::Scalar(255));
  cv::rectangle(img, cv::Rect(0, 0, 640, 480), cv::Scalar(0), 8);
  for (size_t i = 0; i < questions.size(); ++i) {
    const QuestionItem& q = questions[i];
    const BubbleSpot& first = q.bubbles[0];
    cv::rectangle(img, cv::Rect(first.x - 9, first.y + 1, 4, q.boxHeight - 2), cv::Scalar(40),
                  cv::FILLED);
    for (size_t k = 0; k < q.bubbles.size(); ++k) {
      const cv::Rect box(q.bubbles[k].x - 1, q.bubbles[k].y - 1, q.boxWidth + 2, q.boxHeight + 2);
      const bool mark = i < filled.size() && ((filled[i] >> k) & 1u);
      cv::rectangle(img, box, cv::Scalar(mark ? 0 : 170), mark ? cv::FILLED : 1);
    }
  }
  return img;
}

struct Drawn {
  Drawn() : questions(synthetic::MakeQuestions(40, 4, 4)) {
    for (size_t i = 0; i < questions.size(); ++i) {
      filled.push_back(1u << ((i * 3) % 4));
      questions[i].keyMask = static_cast<int>(filled.back());
      questions[i].fullScore = 1.0f;
    }
    blank = DrawPrinted(questions, {});
    sheet = DrawPrinted(questions, filled);
  }
  QuestionList questions;
  std::vector<uint32_t> filled;
  cv::Mat blank, sheet;
};

// What the marks of a straightened gray sheet read, and how sure of it: with the questions
// whose boxes lie beside their windows, or trusting every window.
SheetReading ReadSheet(const cv::Mat& gray, const QuestionList& questions,
                       const std::vector<WindowPlace>* places) {
  cv::Mat marks;
  cv::threshold(gray, marks, 128, 255, cv::THRESH_BINARY_INV);
  QuestionList graded = questions;
  FrameOutcome outcome;
  outcome.located = true;
  cv::Mat drawnOn = gray.clone();
  outcome.score = GradeSheet(marks, drawnOn, graded);
  SampleBubbles(marks, graded);
  for (size_t i = 0; places && i < places->size(); ++i) {
    if (!(*places)[i].onBoxes) outcome.windowsOffBoxes.push_back(static_cast<int>(i));
  }
  return ReadConfidence(graded, outcome);
}

// A fold the straightening missed: the sheet's lower left quarter lies 7 px right of and 6 px
// below where the windows expect it. Its windows read the paper beside the boxes, clearly empty:
// without the check the wrong reading would look sure. Its questions, and only they, are found
// off their boxes, and the reading is uncertain at them.
TEST(WindowCheck, FindsTheStretchAFoldLeftBesideItsWindows) {
  const Drawn d;
  cv::Mat folded = d.sheet.clone();
  const cv::Rect part(0, 240, 320, 240);
  folded(part).setTo(255);
  d.sheet(cv::Rect(0, 240, 313, 234)).copyTo(folded(cv::Rect(7, 246, 313, 234)));

  const SheetReading trusting = ReadSheet(folded, d.questions, nullptr);
  EXPECT_FALSE(trusting.Uncertain());
  std::vector<int> misread;
  for (size_t i = 0; i < trusting.questions.size(); ++i) {
    if (trusting.questions[i].markedMask != static_cast<int>(d.filled[i])) {
      misread.push_back(static_cast<int>(i));
    }
  }
  ASSERT_FALSE(misread.empty());

  WindowCheckWork work;
  std::vector<WindowPlace> places;
  ASSERT_TRUE(CheckWindowPlaces(folded, d.blank, d.questions, {}, work, places));
  ASSERT_EQ(places.size(), d.questions.size());
  std::vector<int> off;
  for (size_t i = 0; i < places.size(); ++i) {
    const QuestionItem& q = d.questions[i];
    const cv::Point centre(q.bubbles[0].x, q.bubbles[0].y);
    const bool inPart = part.contains(centre);
    EXPECT_TRUE(places[i].checked) << "question " << i + 1;
    EXPECT_EQ(places[i].onBoxes, !inPart) << "question " << i + 1 << " offset " << places[i].offset;
    if (!places[i].onBoxes) off.push_back(static_cast<int>(i));
  }
  const SheetReading checked = ReadSheet(folded, d.questions, &places);
  EXPECT_TRUE(checked.Uncertain());
  EXPECT_EQ(checked.UncertainQuestions(), off);
  for (int i : misread) EXPECT_TRUE(checked.questions[static_cast<size_t>(i)].uncertain) << i + 1;
}

// Straightened right, or a pixel or two off (what the alignment leaves), every question is on its
// boxes, filled or not; a turned sheet's windows moved by the template's shift are checked
// against the boxes that far off.
TEST(WindowCheck, LeavesASheetStraightenedRightAlone) {
  const Drawn d;
  struct Case {
    cv::Point shift;        // of the whole sheet against the windows
    cv::Point windowShift;  // the windows moved by
  };
  for (const Case& c : {Case{{0, 0}, {0, 0}}, Case{{1, -1}, {0, 0}}, Case{{-2, 1}, {0, 0}},
                        Case{{3, -2}, {3, -2}}}) {
    SCOPED_TRACE(::testing::Message() << "shift " << c.shift << " windows " << c.windowShift);
    cv::Mat shifted(d.sheet.size(), CV_8UC1, cv::Scalar(255));
    const cv::Matx23d move(1, 0, c.shift.x, 0, 1, c.shift.y);
    cv::warpAffine(d.sheet, shifted, move, d.sheet.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                   255);
    QuestionList windows = d.questions;
    MoveWindows(windows, c.windowShift.x, c.windowShift.y);
    WindowCheckWork work;
    std::vector<WindowPlace> places;
    ASSERT_TRUE(CheckWindowPlaces(shifted, d.blank, windows, c.windowShift, work, places));
    for (size_t i = 0; i < places.size(); ++i) {
      EXPECT_TRUE(places[i].checked) << "question " << i + 1;
      EXPECT_TRUE(places[i].onBoxes) << "question " << i + 1 << " offset " << places[i].offset;
    }
  }
  // Pictures that do not fit each other are not checked.
  WindowCheckWork work;
  std::vector<WindowPlace> places;
  EXPECT_FALSE(CheckWindowPlaces(d.sheet, cv::Mat(10, 10, CV_8UC1), d.questions, {}, work, places));
  EXPECT_TRUE(places.empty());
}

}  // namespace
}  // namespace quorvel
