#include "engine/sheet_reader.h"

#include <cmath>
#include <iterator>

#include <opencv2/imgproc.hpp>

#include "engine/internal/frame_pass.h"
#include "template/frame_size.h"

namespace quorvel {

namespace {

struct StatusName {
  const char* text;
  SheetStatus status;
};

constexpr StatusName kStatusNames[] = {
    {kStatusOk, SheetStatus::kOk},
    {kStatusMoving, SheetStatus::kMoving},
    {kStatusNoSquare, SheetStatus::kNoSquare},
    {kStatusTooClose, SheetStatus::kTooClose},
    {kStatusNoDetect, SheetStatus::kNoDetect},
    {kStatusUpsideDown, SheetStatus::kUpsideDown},
    {kStatusNoMarkSeen, SheetStatus::kNoOrientationMark},
    {kStatusNoOrientationMark, SheetStatus::kNoOrientationMark},
    {kStatusCovered, SheetStatus::kCovered},
};

FrameOrientation OrientationOf(bool upright) {
  return upright ? FrameOrientation::kUpright : FrameOrientation::kAsCameraSees;
}

const OrientationMark* MarkOf(const TemplateExtras& extras) {
  return extras.orientationMark ? &*extras.orientationMark : nullptr;
}

bool HasCover(const SheetTemplateView& t) {
  return t.cover && !t.cover->empty();
}

// The blank sheet's picture that a sheet straightened along bent sides is aligned with and its
// windows checked against; nullptr without one.
const cv::Mat* ReferenceSheetOf(const SheetTemplateView& t) {
  return HasCover(t) && !t.cover->sheet.empty() ? &t.cover->sheet : nullptr;
}

// A located sheet whose square lies landscape in the picture, as the sheet is printed.
bool LiesLandscape(const SheetValue& value) {
  return value.outcome.located && value.squareInPicture.height <= value.squareInPicture.width;
}

// The picture at `size`: itself when it has that size, otherwise scaled into `buffer`, which
// keeps its allocation from picture to picture. Shrinking averages (as a camera's sensor would);
// enlarging interpolates.
const cv::Mat& ScaledTo(const cv::Mat& picture, cv::Size size, cv::Mat& buffer) {
  if (picture.size() == size) return picture;
  const bool shrink = picture.cols >= size.width && picture.rows >= size.height;
  cv::resize(picture, buffer, size, 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
  return buffer;
}

// Where the windows of a sheet graded turned go: the straightened picture of a turned sheet lies
// the template's shift (hundredths of a pixel) too high on them, so they move up by it, rounded.
cv::Point TurnedWindowShift(const TurnedShift& shift) {
  return {-static_cast<int>(std::lround(shift.columns / 100.0)),
          -static_cast<int>(std::lround(shift.rows / 100.0))};
}

// The list a sheet of the form read is graded with: the form's own keyed list, or `questions`.
FormScore ChooseKey(const FormReading& form, const std::vector<QuestionList>* lists,
                    const QuestionList*& list) {
  if (!lists || lists->size() <= 1) return FormScore::kFirstKey;
  if (FormNeedsLook(form)) return FormScore::kNeedsLook;
  if (form.form == 0) return FormScore::kFirstKey;
  if (form.form < 0 || static_cast<size_t>(form.form) >= lists->size() ||
      (*lists)[static_cast<size_t>(form.form)].empty()) {
    return FormScore::kNeedsLook;
  }
  list = &(*lists)[static_cast<size_t>(form.form)];
  return FormScore::kFormKey;
}

// What a picture that shows no sheet gives: blank readings, keeping what buffers they hold.
void ClearReadings(SheetValue& value) {
  value.number.status = NumberStatus::kBlank;
  value.number.number.clear();
  value.number.digitsUncertain.clear();
  value.number.columns.clear();
  value.numberColumns.clear();
  value.form = FormReading{};
  value.formBlock.reset();
  value.formScore = FormScore::kFirstKey;
  value.covered = false;
  value.confidence = SheetReading{};
  value.sheet.release();
  value.seen.release();
  value.squareInPicture = {};
}

// A pass that found the sheet showing its mark in place: the form is read first (its bubbles
// moved with the windows), so that the sheet is graded once, with the key of its own form.
void GradeWithFormKey(FrameWorkSet& work, const QuestionList& questions, const SheetTemplateView& t,
                      cv::Point windowShift, SheetValue& value) {
  const QuestionList* list = &questions;
  value.formScore = FormScore::kFirstKey;
  if (t.extras.formBlock) {
    // Assigned over the last pass's block, whose buffers it reuses.
    value.formBlock = *t.extras.formBlock;
    FormBlock& block = *value.formBlock;
    for (BubbleSpot& b : block.bubbles) {
      b.x += windowShift.x;
      b.y += windowShift.y;
    }
    ReadSheetForm(work.sheetMarkImage, block, FormFillThreshold(questions, block),
                  kDefaultConfidenceBand, value.form);
    value.formScore = ChooseKey(value.form, t.formLists, list);
  }
  internal::GradePass(work, *list, value.graded, windowShift, value.outcome);
  // A sheet whose form cannot be told shows no score: no key may be guessed for it.
  if (value.formScore == FormScore::kNeedsLook) value.outcome.scoreText.clear();
}

// After grading: the student number (its columns moved with the windows) and the form's boxes
// (`drawn`: on the sheet picture, as grading boxes the answers), and when asked for the
// confidence of the whole reading.
void ReadAfterGrading(FrameWorkSet& work, const QuestionList& questions, const SheetTemplateView& t,
                      cv::Point windowShift, bool drawn, bool confidence, SheetValue& value) {
  value.numberColumns = t.extras.numberColumns;
  if (windowShift != cv::Point()) {
    MoveWindows(value.numberColumns, windowShift.x, windowShift.y);
  }
  ReadStudentNumber(work.sheetMarkImage, value.numberColumns,
                    NumberFillThreshold(questions, value.numberColumns), kDefaultConfidenceBand,
                    value.number);
  if (drawn) {
    DrawNumberMarks(work.sheetGrayImage, value.numberColumns, value.number);
    if (value.formBlock) DrawFormMarks(work.sheetGrayImage, *value.formBlock, value.form);
  }
  value.sheet = work.sheetGrayImage;
  value.seen = work.sheetSeenImage;
  if (!confidence) return;
  value.confidence = ReadingOfPass(value.outcome, value.graded, &value.number,
                                   value.formBlock ? &value.form : nullptr, value.covered);
}

// The cover check on the sheet as it was seen, before grading drew into it.
bool CheckCover(FrameWorkSet& work, const SheetTemplateView& t) {
  return HasCover(t) && SheetCovered(work.sheetSeenImage, *t.cover, work.coverWork);
}

void ReadCameraFrame(const cv::Mat& frame, const SheetTemplateView& t, bool confidence,
                     FrameWorkSet& work, QuestionList& questions, SheetValue& value) {
  // The readings of a pass that locates no sheet are left as the last located pass read them
  // (the status says none was read), so that a run's passes reuse their buffers.
  value.formScore = FormScore::kFirstKey;
  value.covered = false;
  value.turned = false;
  value.quarterTurn = 0;
  value.confidence = SheetReading{};
  value.sheet.release();
  value.seen.release();
  work.referenceSheet = ReferenceSheetOf(t);
  value.readable =
      internal::LocatePass(frame, work, questions, internal::Motion::kCompare,
                           FrameOrientation::kAsCameraSees, MarkOf(t.extras), {}, value.outcome);
  work.referenceSheet = nullptr;
  if (value.readable) {
    if (internal::Gradable(value.outcome)) GradeWithFormKey(work, questions, t, {}, value);
    internal::FinishPass(work, value.outcome);
  }
  if (value.outcome.located) {
    value.covered = CheckCover(work, t);
    ReadAfterGrading(work, questions, t, {}, false, confidence, value);
  }
  value.status = StatusOfText(value.outcome.statusText);
}

void ReadStillPicture(const cv::Mat& picture, bool upright, const SheetTemplateView& t,
                      bool confidence, FrameWorkSet& work, QuestionList& questions,
                      SheetValue& value) {
  ClearReadings(value);
  value.graded.clear();
  value.outcome = FrameOutcome{};
  value.turned = false;
  value.quarterTurn = 0;
  value.readable = !picture.empty() && picture.depth() == CV_8U;
  if (!value.readable) {
    value.status = SheetStatus::kUnreadable;
    return;
  }
  const cv::Size frameSize(kFrameWidth, kFrameHeight);
  const cv::Mat& frame = ScaledTo(picture, frameSize, work.stillFrame);
  // A still picture: the pass must not compare it with whatever was graded before. With an
  // orientation mark the pass grades only a sheet that shows it in place.
  const OrientationMark* mark = MarkOf(t.extras);
  cv::Point windowShift;
  work.referenceSheet = ReferenceSheetOf(t);
  bool usable = internal::LocatePass(frame, work, questions, internal::Motion::kStill,
                                     OrientationOf(upright), mark, {}, value.outcome);
  if (usable && value.outcome.orientation == OrientationFound::kTurned) {
    // The square looks the same either way round: the sheet is straightened again from the
    // picture turned the other way, and must then show its mark in place.
    // The template's windows are placed for the camera's near edge at the sheet's top; turned,
    // that edge is at its bottom, and the straightened sheet lies the template's shift higher.
    windowShift = TurnedWindowShift(t.extras.turnedShift);
    usable = internal::LocatePass(frame, work, questions, internal::Motion::kStill,
                                  OrientationOf(!upright), mark, windowShift, value.outcome);
    value.turned = true;
  }
  if (usable) {
    if (internal::Gradable(value.outcome)) {
      GradeWithFormKey(work, questions, t, windowShift, value);
    }
    internal::FinishPass(work, value.outcome);
  }
  work.referenceSheet = nullptr;
  if (mark && !value.outcome.located &&
      (value.turned || value.outcome.orientation == OrientationFound::kNone)) {
    value.outcome.statusText = kStatusNoOrientationMark;
    value.turned = false;
  }
  const bool covered = value.outcome.located && CheckCover(work, t);
  if (covered) {
    value.outcome.statusText = kStatusCovered;
    value.outcome.located = false;
    value.outcome.score = 0.0f;
    value.outcome.scoreText.clear();
    value.graded.clear();
  }
  if (value.outcome.located) {
    ReadAfterGrading(work, questions, t, windowShift, true, confidence, value);
    const cv::Rect& square = value.outcome.squareBox;
    if (!square.empty()) {
      value.squareInPicture = {
          square.width * static_cast<double>(picture.cols) / frameSize.width,
          square.height * static_cast<double>(picture.rows) / frameSize.height};
    }
  } else {
    ClearReadings(value);
  }
  value.covered = covered;
  value.status = StatusOfText(value.outcome.statusText);
}

// A still picture, and with an orientation mark its quarter turns: a portrait photo of the
// landscape sheet shows it standing on its side.
void ReadAnyTurn(const cv::Mat& picture, bool upright, const SheetTemplateView& t, bool confidence,
                 FrameWorkSet& work, QuestionList& questions, SheetValue& value) {
  ReadStillPicture(picture, upright, t, confidence, work, questions, value);
  if (!t.extras.orientationMark || !value.readable || LiesLandscape(value) ||
      value.status == SheetStatus::kCovered) {
    return;
  }
  const bool straightLocated = value.outcome.located;
  SheetValue straight;
  if (!straightLocated) straight = value;
  // The picture a quarter turn clockwise at the camera's size: scaled to the upright format
  // first, so that only the camera's pixels are turned, then turned into stillFrame, which keeps
  // the size and type that the still reading gives it (neither buffer is made anew picture by
  // picture). It is read as it is, and turned by a further 180 degrees when the mark shows at its
  // 180-degree place.
  cv::rotate(ScaledTo(picture, {kFrameHeight, kFrameWidth}, work.stillTurned), work.stillFrame,
             cv::ROTATE_90_CLOCKWISE);
  ReadStillPicture(work.stillFrame, upright, t, confidence, work, questions, value);
  if (LiesLandscape(value)) {
    value.quarterTurn = value.turned ? 270 : 90;
    value.turned = false;
    // From the camera's pixels to those of the picture turned: its width is the picture's height.
    value.squareInPicture.width *= static_cast<double>(picture.rows) / kFrameWidth;
    value.squareInPicture.height *= static_cast<double>(picture.cols) / kFrameHeight;
    return;
  }
  // Neither way round a quarter: the straight reading stands. A located one shares its sheet
  // with the work images that the quarter turn's pass wrote over, so it is read once more.
  if (straightLocated) {
    ReadStillPicture(picture, upright, t, confidence, work, questions, value);
  } else {
    value = std::move(straight);
  }
}

}  // namespace

SheetStatus StatusOfText(const std::string& statusText) {
  for (const StatusName& s : kStatusNames) {
    if (statusText == s.text) return s.status;
  }
  return SheetStatus::kNoDetect;
}

int TurnDegrees(const SheetValue& value) {
  return value.quarterTurn != 0 ? value.quarterTurn : (value.turned ? 180 : 0);
}

SheetReading ReadingOfPass(const FrameOutcome& outcome, const QuestionList& graded,
                           const NumberReading* number, const FormReading* form, bool covered,
                           const ConfidenceBand& band) {
  SheetReading reading = ReadConfidence(graded, outcome, band);
  if (number) {
    reading.number = number->number;
    reading.digitsUncertain = number->digitsUncertain;
  }
  if (form) {
    reading.hasForm = true;
    reading.form = *form;
  }
  reading.covered = covered;
  return reading;
}

void ReadSheet(const cv::Mat& picture, const ReadRequest& request,
               const SheetTemplateView& sheetTemplate, FrameWorkSet& work, QuestionList& questions,
               SheetValue& value) {
  if (request.route == ReadRoute::kCameraPass) {
    ReadCameraFrame(picture, sheetTemplate, request.confidence, work, questions, value);
  } else if (request.quarterTurns) {
    ReadAnyTurn(picture, request.upright, sheetTemplate, request.confidence, work, questions,
                value);
  } else {
    ReadStillPicture(picture, request.upright, sheetTemplate, request.confidence, work, questions,
                     value);
  }
}

SheetReader::SheetReader(SheetTemplate sheetTemplate) {
  SetTemplate(std::move(sheetTemplate));
}

void SheetReader::SetTemplate(SheetTemplate sheetTemplate) {
  template_ = std::move(sheetTemplate);
  questions_ = template_.questions;
}

void SheetReader::Release() {
  work_.Release();
  value_ = SheetValue{};
}

const SheetValue& SheetReader::Read(const cv::Mat& picture, const ReadRequest& request) {
  const SheetTemplateView view{template_.extras, &template_.cover, &template_.formLists};
  ReadSheet(picture, request, view, work_, questions_, value_);
  return value_;
}

}  // namespace quorvel
