#include "recording/run_follower.h"

#include "engine/sheet_reader.h"

namespace quorvel::recording {

PassInput TrackerInputOf(const FrameOutcome& outcome, const QuestionList* graded,
                         const cv::Mat* sheetPicture, const ConfidenceBand& band,
                         SheetReading& reading, const NumberReading* number,
                         const FormReading* form) {
  PassInput pass;
  if (outcome.statusText == kStatusMoving) {
    pass.kind = PassKind::kMoving;
  } else if (outcome.located && graded) {
    // The cover check, when the follower has a reference, comes after (RunFollower::OnPass).
    reading = ReadingOfPass(outcome, *graded, number, form, false, band);
    pass.kind = PassKind::kLocated;
    pass.reading = &reading;
    pass.sheetPicture = sheetPicture;
  }
  return pass;
}

RunFollower::RunFollower(ConfidenceBand band, TrackerOptions options)
    : band_(band), tracker_(options) {}

std::vector<TrackerEvent> RunFollower::OnPass(
    const FrameOutcome& outcome, const QuestionList* graded, const cv::Mat* sheetPicture,
    const NumberReading* number, const cv::Mat* coverPicture, const FormReading* form) {
  const PassInput pass =
      TrackerInputOf(outcome, graded, sheetPicture, band_, reading_, number, form);
  // The pass's picture may carry grading's boxes, which lie in the windows the check leaves out.
  const cv::Mat* compared = coverPicture ? coverPicture : sheetPicture;
  if (pass.kind == PassKind::kLocated && compared && !cover_.empty()) {
    reading_.covered = SheetCovered(*compared, cover_, coverWork_);
  }
  return tracker_.Feed(pass);
}

}  // namespace quorvel::recording
