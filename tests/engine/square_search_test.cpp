// The outline search behind the locator: it finds the sheet's square where the locator's largest
// dark part is something else at the frame's edge, keeps the locator's margin, stays off with the
// exact locator, and finds nothing on desks without a sheet.
#include <gtest/gtest.h>

#include <string>

#include <opencv2/imgproc.hpp>

#include "engine/frame_pipeline.h"
#include "engine/testing/synthetic_sheet.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

constexpr uint32_t A = 1, C = 4, D = 8;

class SquareSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    questions_ = synthetic::MakeQuestions(12, 4, 2);
    for (QuestionItem& q : questions_) {
      q.keyMask = A;
      q.fullScore = 1.0f;
    }
    sheet_ = synthetic::DrawSheet(questions_, {A, C, A, D, A, A, 0, A, A, C, A, A});
    work_.Create(kFrameWidth, kFrameHeight);
  }
  // The sheet seen square-on between x = left and right, y = 60 and 420, its paper's margin
  // around the square's line, with a hatched paper (a page of a ruled pad) along the view's left
  // edge: a dark part larger than the square's line that leaves the locator's margin.
  static cv::Mat WithPadAtTheEdge(const cv::Mat& sheet, float left, float right) {
    cv::Mat view = synthetic::ViewSheet(sheet,
                                        {cv::Point2f(left, 60), cv::Point2f(right, 60),
                                         cv::Point2f(right, 420), cv::Point2f(left, 420)},
                                        230);
    for (int x = 0; x < 110; x += 3) cv::line(view, {x, 0}, {x, kFrameHeight - 1}, 20);
    for (int y = 0; y < kFrameHeight; y += 3) cv::line(view, {0, y}, {109, y}, 20);
    return view;
  }
  FrameOutcome Still(const cv::Mat& view) {
    const cv::Mat frame = synthetic::AsCameraFrame(view);
    PrimeStillFrame(frame, work_);
    return ProcessFrame(frame, work_, questions_);
  }

  QuestionList questions_;
  cv::Mat sheet_;
  FrameWorkSet work_;
};

TEST_F(SquareSearch, FindsTheSquareBesideADarkerPartAtTheEdgeAndKeepsTheMargin) {
  struct Case {
    float right;  // the square's right edge in the view
    bool located;
  };
  // 640 wide: an edge at 620 lies 19 pixels inside, at 626 13, at 634 5 (inside the margin).
  for (const Case c : {Case{620.0f, true}, Case{626.0f, true}, Case{634.0f, false}}) {
    SCOPED_TRACE("right edge " + std::to_string(c.right));
    const FrameOutcome outcome = Still(WithPadAtTheEdge(sheet_, 150.0f, c.right));
    EXPECT_EQ(outcome.located, c.located);
    if (c.located) {
      EXPECT_EQ(outcome.straightening, Straightening::kFoundBySearch);
      EXPECT_EQ(outcome.statusText, kStatusOk);
      EXPECT_FLOAT_EQ(outcome.score, 8.0f);  // eight questions filled with the key's A
    } else {
      EXPECT_EQ(outcome.statusText, kStatusTooClose);
    }
  }
}

TEST_F(SquareSearch, TheExactLocatorKeepsItsMarginRefusal) {
  work_.locator.exact = true;
  const FrameOutcome outcome = Still(WithPadAtTheEdge(sheet_, 150.0f, 620.0f));
  EXPECT_FALSE(outcome.located);
  EXPECT_EQ(outcome.statusText, kStatusTooClose);
}

// Desks without a sheet, drawn on a mottled gray desk: what lies on a teacher's desk.
cv::Mat Desk(const std::string& kind) {
  cv::Mat desk(kFrameHeight, kFrameWidth, CV_8UC1);
  cv::RNG rng(7);
  rng.fill(desk, cv::RNG::NORMAL, 120, 6);
  cv::GaussianBlur(desk, desk, {0, 0}, 2.0);
  if (kind == "rectangles") {
    // Boxes of card and a tray: filled rectangles, some with a dark rim.
    cv::rectangle(desk, cv::Rect(60, 50, 220, 160), 200, cv::FILLED);
    cv::rectangle(desk, cv::Rect(60, 50, 220, 160), 40, 3);
    cv::rectangle(desk, cv::Rect(330, 90, 250, 300), 170, cv::FILLED);
    cv::rectangle(desk, cv::Rect(330, 90, 250, 300), 60, 6);
    cv::rectangle(desk, cv::Rect(100, 260, 180, 170), 90, cv::FILLED);
  } else if (kind == "books") {
    // A pile of books: dark covers with light page edges and a title in white.
    cv::rectangle(desk, cv::Rect(80, 70, 300, 360), 50, cv::FILLED);
    cv::rectangle(desk, cv::Rect(380, 80, 12, 340), 230, cv::FILLED);
    cv::rectangle(desk, cv::Rect(120, 110, 220, 40), 230, cv::FILLED);
    for (int y = 180; y < 400; y += 14) cv::line(desk, {120, y}, {330, y}, 210, 2);
    cv::rectangle(desk, cv::Rect(420, 150, 180, 260), 35, cv::FILLED);
    cv::rectangle(desk, cv::Rect(430, 160, 160, 240), 110, 4);
  } else if (kind == "phone") {
    // A phone lying on an open notebook: a black body, a dark screen with light icons.
    cv::rectangle(desk, cv::Rect(90, 60, 460, 360), 225, cv::FILLED);
    for (int y = 90; y < 400; y += 18) cv::line(desk, {100, y}, {540, y}, 170, 1);
    cv::rectangle(desk, cv::Rect(250, 120, 140, 260), 15, cv::FILLED);
    cv::rectangle(desk, cv::Rect(258, 140, 124, 220), 45, cv::FILLED);
    for (int y = 160; y < 340; y += 40) {
      for (int x = 270; x < 370; x += 30)
        cv::rectangle(desk, cv::Rect(x, y, 16, 16), 200, cv::FILLED);
    }
  } else if (kind == "dark window") {
    // A window at night seen behind the desk: dark panes in a light frame, a cross of bars.
    cv::rectangle(desk, cv::Rect(70, 40, 500, 400), 235, cv::FILLED);
    cv::rectangle(desk, cv::Rect(95, 65, 450, 350), 25, cv::FILLED);
    cv::rectangle(desk, cv::Rect(312, 65, 16, 350), 235, cv::FILLED);
    cv::rectangle(desk, cv::Rect(95, 232, 450, 16), 235, cv::FILLED);
  }
  return desk;
}

TEST_F(SquareSearch, DesksWithoutASheetGiveNoSquareAndTheLocatorsStatus) {
  for (const std::string kind : {"empty", "rectangles", "books", "phone", "dark window"}) {
    SCOPED_TRACE(kind);
    const FrameOutcome outcome = Still(Desk(kind));
    work_.locator.exact = true;
    const FrameOutcome exact = Still(Desk(kind));
    work_.locator.exact = false;
    // The locator's own status stays.
    EXPECT_EQ(outcome.statusText, exact.statusText);
    EXPECT_FALSE(outcome.located);
    EXPECT_NE(outcome.statusText, kStatusOk);
  }
}

}  // namespace
}  // namespace quorvel
