// The sheet follower on the passes of a drawn sheet lying still: the sheet it hands on for the
// book is the review picture, the sheet as the camera saw it with the reading in colour.
#include <QTest>
#include <vector>

#include "app/sheet_follower.h"
#include "engine/frame_pipeline.h"
#include "engine/review_picture.h"
#include "engine/testing/synthetic_sheet.h"

namespace {

namespace syn = quorvel::synthetic;

class SheetFollowerTest : public QObject {
  Q_OBJECT

 private slots:
  void handsOnTheReviewPicture() {
    quorvel::QuestionList questions = syn::MakeQuestions(20, 4, 2);
    std::vector<uint32_t> filled;
    for (int i = 0; i < 20; ++i) {
      questions[i].keyMask = 1 << (i % 4);
      questions[i].fullScore = 1.0f;
      filled.push_back(1u << (i % 4));
    }
    filled[1] = 1u << 2;  // question 2 read wrong
    const cv::Mat frame =
        syn::AsCameraFrame(syn::ViewSheet(syn::DrawSheet(questions, filled), syn::DefaultQuad()));

    std::vector<quorvel::TrackerEvent> events;
    SheetFollower follower([&](quorvel::TrackerEvent e) { events.push_back(std::move(e)); });
    follower.BeginRun(SheetFollower::Following::kOn);
    quorvel::FrameWorkSet work;
    quorvel::QuestionList graded;
    for (int pass = 0; pass < 30 && events.empty(); ++pass) {
      quorvel::QuestionList list = questions;
      const quorvel::FrameOutcome outcome = quorvel::ProcessFrame(frame, work, list, &graded);
      if (outcome.located) {
        follower.OnResultPicture(work.sheetGrayImage.clone());
        follower.OnSeenPicture(work.sheetSeenImage.clone());
      }
      follower.OnPass(outcome, outcome.located ? &graded : nullptr, nullptr);
    }
    QCOMPARE(events.size(), size_t{1});
    QCOMPARE(static_cast<int>(events[0].kind),
             static_cast<int>(quorvel::TrackerEventKind::kSheetConfirmed));
    const cv::Mat& picture = events[0].sheetPicture;
    QCOMPARE(picture.type(), CV_8UC3);
    const auto leftOf = [&](const quorvel::QuestionItem& q, int option) {
      const quorvel::BubbleSpot& b = q.bubbles[option];
      return picture.at<cv::Vec3b>(b.y + q.boxHeight / 2, b.x - 1);
    };
    const auto colour = [](const cv::Scalar& s) {
      return cv::Vec3b(static_cast<uchar>(s[0]), static_cast<uchar>(s[1]),
                       static_cast<uchar>(s[2]));
    };
    QCOMPARE(leftOf(questions[0], 0), colour(quorvel::kReviewRight));
    QCOMPARE(leftOf(questions[1], 2), colour(quorvel::kReviewWrong));
    // Inside the bubble the pencil mark is as seen: no box drawn over it.
    const quorvel::BubbleSpot& a = questions[0].bubbles[0];
    QVERIFY(cv::mean(picture(
                cv::Rect(a.x, a.y, questions[0].boxWidth, questions[0].boxHeight)))[0] < 100.0);
  }

  // The form the session reads before each pass goes with the pass: a plain form is recorded with
  // the sheet, none sends it to a look; a pass without one (no form block) carries none.
  void passesTheFormOfEachPassOn() {
    quorvel::QuestionList questions = syn::MakeQuestions(10, 4, 2);
    const cv::Mat frame =
        syn::AsCameraFrame(syn::ViewSheet(syn::DrawSheet(questions, {1, 2}), syn::DefaultQuad()));
    const quorvel::FormReading formB{quorvel::FormMark::kForm, 1, false, 0b10};
    const quorvel::FormReading blank{};
    const struct {
      const char* what;
      const quorvel::FormReading* form;
      quorvel::TrackerEventKind kind;
      bool hasForm;
    } cases[] = {
        {"form B", &formB, quorvel::TrackerEventKind::kSheetConfirmed, true},
        {"no form filled", &blank, quorvel::TrackerEventKind::kNeedsLook, true},
        {"no form block", nullptr, quorvel::TrackerEventKind::kSheetConfirmed, false},
    };
    for (const auto& c : cases) {
      std::vector<quorvel::TrackerEvent> events;
      SheetFollower follower([&](quorvel::TrackerEvent e) { events.push_back(std::move(e)); });
      follower.BeginRun(SheetFollower::Following::kOn);
      quorvel::FrameWorkSet work;
      quorvel::QuestionList graded;
      // A form left from another run's pass must not stay with this one's passes.
      follower.OnSheetForm(&formB);
      follower.BeginRun(SheetFollower::Following::kOn);
      for (int pass = 0; pass < 30 && events.empty(); ++pass) {
        quorvel::QuestionList list = questions;
        const quorvel::FrameOutcome outcome = quorvel::ProcessFrame(frame, work, list, &graded);
        if (outcome.located) follower.OnSeenPicture(work.sheetSeenImage.clone());
        follower.OnSheetForm(outcome.located ? c.form : nullptr);
        follower.OnPass(outcome, outcome.located ? &graded : nullptr, nullptr);
      }
      QVERIFY2(events.size() == 1, c.what);
      QVERIFY2(events[0].kind == c.kind, c.what);
      QVERIFY2(events[0].reading.hasForm == c.hasForm, c.what);
      if (c.form) QVERIFY2(events[0].reading.form.filledMask == c.form->filledMask, c.what);
    }
  }
};

}  // namespace

QTEST_MAIN(SheetFollowerTest)
#include "sheet_follower_test.moc"
