// The review picture must show the sheet as the camera saw it, pencil marks and all, with the
// reading in colour around the bubbles: green boxes on a right question, red on a wrong one, the
// missed key outlined, an amber frame around an unclear bubble only, the paper left as it was.
#include "engine/review_picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/bubble_grading.h"
#include "engine/frame_pipeline.h"
#include "engine/testing/synthetic_sheet.h"

namespace quorvel {
namespace {

cv::Vec3b Bgr(const cv::Scalar& s) {
  return cv::Vec3b(static_cast<uchar>(s[0]), static_cast<uchar>(s[1]), static_cast<uchar>(s[2]));
}

cv::Rect Window(const QuestionItem& q, int option) {
  return {q.bubbles[option].x, q.bubbles[option].y, q.boxWidth, q.boxHeight};
}

// The pixel left of a window's middle row, `out` pixels outside it.
cv::Vec3b LeftOf(const cv::Mat& review, const cv::Rect& w, int out) {
  return review.at<cv::Vec3b>(w.y + w.height / 2, w.x - out);
}

class ReviewPicture : public ::testing::Test {
 protected:
  // Question 1 right (A), question 2 wrong (C for the key B), question 3 left empty (key C), the
  // rest right; question 4's bubble B carries a faint mark that lies near the fill threshold.
  void SetUp() override {
    questions_ = synthetic::MakeQuestions(20, 4, 2);
    std::vector<uint32_t> filled;
    for (int i = 0; i < 20; ++i) {
      questions_[i].keyMask = 1 << (i % 4);
      questions_[i].fullScore = 1.0f;
      filled.push_back(1u << (i % 4));
    }
    filled[1] = 1u << 2;
    filled[2] = 0;
    cv::Mat sheet = synthetic::DrawSheet(questions_, filled);
    const cv::Rect faint = Window(questions_[3], 1);
    cv::rectangle(sheet, cv::Rect(faint.x, faint.y, faint.width / 2, faint.height), cv::Scalar(0),
                  cv::FILLED);
    const cv::Mat frame =
        synthetic::AsCameraFrame(synthetic::ViewSheet(sheet, synthetic::DefaultQuad()));
    PrimeStillFrame(frame, work_);
    QuestionList list = questions_;
    outcome_ = ProcessStillFrame(frame, work_, list, &graded_, FrameOrientation::kAsCameraSees,
                                 nullptr, {});
    ASSERT_TRUE(outcome_.located);
    DrawReviewPicture(work_.sheetSeenImage, graded_, review_);
  }

  FrameWorkSet work_;
  QuestionList questions_, graded_;
  FrameOutcome outcome_;
  cv::Mat review_;
};

TEST_F(ReviewPicture, ColoursTheReadingAroundTheBubbles) {
  ASSERT_EQ(review_.type(), CV_8UC3);
  ASSERT_EQ(review_.size(), work_.sheetSeenImage.size());
  ASSERT_EQ(graded_[0].markedMask, 1);
  ASSERT_EQ(graded_[1].markedMask, 4);
  ASSERT_EQ(graded_[2].markedMask, 0);

  struct Case {
    const char* what;
    int question, option, out;
    cv::Scalar colour;
  };
  const Case cases[] = {
      {"right question's box", 0, 0, 1, kReviewRight},
      {"right question's box, outer ring", 0, 0, 2, kReviewRight},
      {"wrong question's box", 1, 2, 1, kReviewWrong},
      {"wrong question's missed key", 1, 1, 1, kReviewKey},
      {"empty question's missed key", 2, 2, 1, kReviewKey},
      {"unclear bubble's frame", 3, 1, 4, kReviewUnclear},
      {"unclear bubble's frame, outer ring", 3, 1, 5, kReviewUnclear},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeftOf(review_, Window(graded_[c.question], c.option), c.out), Bgr(c.colour))
        << c.what;
  }
  // Empty bubbles of a right question, and the key bubble of a right one, get no outline.
  const cv::Mat& seen = work_.sheetSeenImage;
  for (int option : {1, 2, 3}) {
    const cv::Rect w = Window(graded_[0], option);
    const uchar g = seen.at<uchar>(w.y + w.height / 2, w.x - 1);
    EXPECT_EQ(LeftOf(review_, w, 1), cv::Vec3b(g, g, g)) << "option " << option;
  }
}

TEST_F(ReviewPicture, AmberFramesOnlyTheUnclearBubble) {
  const int64_t threshold = FillThreshold(graded_);
  int unclear = 0;
  for (const QuestionItem& q : graded_) {
    for (const BubbleSpot& b : q.bubbles)
      unclear += InConfidenceBand(b.darkCount, threshold, {500, 1100});
  }
  ASSERT_EQ(unclear, 1) << "the faint mark is the sheet's only unclear bubble";
  cv::Mat amber;
  cv::inRange(review_, kReviewUnclear, kReviewUnclear, amber);
  const cv::Rect w = Window(graded_[3], 1);
  const cv::Rect frame(w.x - 5, w.y - 5, w.width + 10, w.height + 10);
  EXPECT_GT(cv::countNonZero(amber(frame)), 0);
  EXPECT_EQ(cv::countNonZero(amber), cv::countNonZero(amber(frame)))
      << "no amber outside the unclear bubble's frame: not its row, not its neighbours";
}

TEST_F(ReviewPicture, ShowsTheMarksAndPaperAsSeen) {
  const cv::Mat& seen = work_.sheetSeenImage;
  // Grading boxed the filled bubbles on its own picture; the seen one still shows the marks.
  const cv::Rect filled = Window(graded_[0], 0);
  EXPECT_LT(cv::mean(seen(filled))[0], 100.0) << "the pencil mark is dark in the seen picture";
  EXPECT_GT(cv::countNonZero(seen(filled) != work_.sheetGrayImage(filled)), 0)
      << "grading drew into its own picture only";
  // Away from the drawn rings (and inside every window) each pixel keeps its gray in all channels.
  cv::Mat drawn(seen.size(), CV_8U, cv::Scalar(0));
  for (const QuestionItem& q : graded_) {
    for (size_t k = 0; k < q.bubbles.size(); ++k) {
      const cv::Rect w = Window(q, static_cast<int>(k));
      cv::rectangle(drawn, cv::Rect(w.x - 5, w.y - 5, w.width + 10, w.height + 10), cv::Scalar(255),
                    cv::FILLED);
      drawn(w).setTo(0);
    }
  }
  cv::Mat asSeen;
  cv::cvtColor(seen, asSeen, cv::COLOR_GRAY2BGR);
  cv::Mat diff;
  cv::absdiff(review_, asSeen, diff);
  cv::Mat anyDiff;
  cv::cvtColor(diff, anyDiff, cv::COLOR_BGR2GRAY);
  cv::Mat outside = (anyDiff > 0) & (drawn == 0);
  EXPECT_EQ(cv::countNonZero(outside), 0);
}

TEST(ReviewPictureInput, WindowsFarOutsideThePictureDrawNothing) {
  QuestionList list = synthetic::MakeQuestions(2, 4, 1);
  list[0].bubbles[0] = {INT32_MAX - 2, INT32_MIN + 2, 0};
  list[0].bubbles[1] = {-20, 10, 0};
  list[0].markedMask = 3;
  list[0].keyMask = 1;
  const cv::Mat seen(480, 640, CV_8UC1, cv::Scalar(200));
  cv::Mat review;
  DrawReviewPicture(seen, list, review);
  ASSERT_EQ(review.type(), CV_8UC3);
  cv::Mat asSeen;
  cv::cvtColor(seen, asSeen, cv::COLOR_GRAY2BGR);
  cv::Mat diff;
  cv::absdiff(review, asSeen, diff);
  // Only question 2's rings (its windows inside the picture) differ from the paper.
  const QuestionItem& q = list[1];
  const cv::Rect around(q.bubbles[0].x - 6, q.bubbles[0].y - 6,
                        q.bubbles[3].x - q.bubbles[0].x + q.boxWidth + 12, q.boxHeight + 12);
  diff(around).setTo(cv::Scalar::all(0));
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
}

TEST(ReviewPictureNumber, BoxesTheDigitsReadAndFramesAnUnclearOne) {
  // Two digit columns of 8 x 8 windows, 16 pixels apart; column 1 reads 3, column 2 reads 7 with
  // its bubble 5 near the threshold (32 dark pixels of 64).
  NumberColumns columns(2);
  for (int c = 0; c < 2; ++c) {
    columns[c].boxWidth = columns[c].boxHeight = 8;
    columns[c].position = c + 1;
    for (int d = 0; d < kDigitOptions; ++d)
      columns[c].bubbles.push_back({100 + 20 * c, 40 + 16 * d, 0});
  }
  NumberReading number;
  number.columns.resize(2);
  number.columns[0].filledMask = 1 << 3;
  number.columns[0].darkCounts[3] = 60;
  number.columns[1].filledMask = 1 << 7;
  number.columns[1].darkCounts[7] = 60;
  number.columns[1].darkCounts[5] = 32;
  const cv::Mat seen(480, 640, CV_8UC1, cv::Scalar(230));
  cv::Mat review;
  DrawReviewPicture(seen, {}, review);
  DrawReviewNumber(review, columns, number, 32);
  const auto window = [&](int c, int d) {
    return cv::Rect(columns[c].bubbles[d].x, columns[c].bubbles[d].y, 8, 8);
  };
  EXPECT_EQ(LeftOf(review, window(0, 3), 1), Bgr(kReviewDigit));
  EXPECT_EQ(LeftOf(review, window(1, 7), 2), Bgr(kReviewDigit));
  EXPECT_EQ(LeftOf(review, window(0, 4), 1), cv::Vec3b(230, 230, 230));
  cv::Mat amber;
  cv::inRange(review, kReviewUnclear, kReviewUnclear, amber);
  const cv::Rect w = window(1, 5);
  const cv::Rect frame(w.x - 5, w.y - 5, w.width + 10, w.height + 10);
  EXPECT_GT(cv::countNonZero(amber(frame)), 0);
  EXPECT_EQ(cv::countNonZero(amber), cv::countNonZero(amber(frame)));
}

TEST(ReviewPictureForm, BoxesTheFormReadFramesAnUnclearBubbleAndWritesTheLetter) {
  // Three form bubbles of 8 x 8 windows in a row; form C read, bubble A near the threshold 32.
  FormBlock block{"version juanxing", 8, 8, {{300, 200, 0}, {320, 200, 0}, {340, 200, 0}}};
  const auto window = [&](int f) {
    return cv::Rect(block.bubbles[static_cast<size_t>(f)].x, 200, 8, 8);
  };
  const cv::Mat seen(480, 640, CV_8UC1, cv::Scalar(230));
  const struct {
    const char* what;
    FormReading form;
    int boxed;      // the bubble boxed, -1: none
    bool amberOnA;  // bubble A framed in amber
  } cases[] = {
      {"form C", {FormMark::kForm, 2, false, 0b100, {0, 0, 60, 0}}, 2, false},
      {"form C, A unclear", {FormMark::kForm, 2, true, 0b100, {32, 0, 60, 0}}, 2, true},
      {"none", {}, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    cv::Mat review;
    DrawReviewPicture(seen, {}, review);
    DrawReviewForm(review, block, c.form, 32);
    for (int f = 0; f < 3; ++f) {
      EXPECT_EQ(LeftOf(review, window(f), 1) == Bgr(kReviewDigit), f == c.boxed) << f;
    }
    cv::Mat amber;
    cv::inRange(review, kReviewUnclear, kReviewUnclear, amber);
    EXPECT_EQ(cv::countNonZero(amber) > 0, c.amberOnA);
    // The text right of the block is the one the grader's line shows, in purple.
    cv::Mat written(480, 640, CV_8UC3, cv::Scalar::all(230));
    cv::putText(written, FormText(c.form), cv::Point(356, 208), cv::FONT_HERSHEY_SIMPLEX, 0.5,
                kReviewDigit, 1, cv::LINE_8);
    const cv::Rect text(352, 190, 40, 24);
    EXPECT_EQ(cv::norm(review(text), written(text), cv::NORM_INF), 0.0);
    cv::Mat purple;
    cv::inRange(review(text), kReviewDigit, kReviewDigit, purple);
    EXPECT_GT(cv::countNonZero(purple), 0);
  }
  // The texts differ by what was read.
  EXPECT_EQ(FormText(cases[0].form), "C");
  EXPECT_EQ(FormText(cases[1].form), "C?");
  EXPECT_EQ(FormText(cases[2].form), "-");
  EXPECT_EQ(FormText({FormMark::kSeveral, -1, true, 0b11, {}}), "?");
}

TEST(ReviewPictureInput, NotAGrayPictureLeavesItEmpty) {
  cv::Mat review(4, 4, CV_8UC3);
  DrawReviewPicture(cv::Mat(), {}, review);
  EXPECT_TRUE(review.empty());
  DrawReviewPicture(cv::Mat(8, 8, CV_8UC3), {}, review);
  EXPECT_TRUE(review.empty());
}

}  // namespace
}  // namespace quorvel
