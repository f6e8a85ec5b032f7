#include "recording/run_follower.h"

namespace quorvel::recording {

PassInput TrackerInputOf(const FrameOutcome& outcome, const QuestionList* graded,
                         const cv::Mat* sheetPicture, const ConfidenceBand& band,
                         SheetReading& reading, const NumberReading* number) {
  PassInput pass;
  if (outcome.statusText == kStatusMoving) {
    pass.kind = PassKind::kMoving;
  } else if (outcome.located && graded) {
    reading = ReadConfidence(*graded, outcome, band);
    if (number) {
      reading.number = number->number;
      reading.digitsUncertain = number->digitsUncertain;
    }
    pass.kind = PassKind::kLocated;
    pass.reading = &reading;
    pass.sheetPicture = sheetPicture;
  }
  return pass;
}

RunFollower::RunFollower(ConfidenceBand band, TrackerOptions options)
    : band_(band), tracker_(options) {}

std::vector<TrackerEvent> RunFollower::OnPass(const FrameOutcome& outcome,
                                              const QuestionList* graded,
                                              const cv::Mat* sheetPicture,
                                              const NumberReading* number) {
  return tracker_.Feed(TrackerInputOf(outcome, graded, sheetPicture, band_, reading_, number));
}

}  // namespace quorvel::recording
