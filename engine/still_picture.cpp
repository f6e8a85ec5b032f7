#include "engine/still_picture.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "engine/internal/component_summary.h"
#include "template/frame_size.h"

namespace quorvel {

namespace {

FrameOrientation OrientationOf(bool upright) {
  return upright ? FrameOrientation::kUpright : FrameOrientation::kAsCameraSees;
}

// A located sheet whose square lies landscape in the picture, as the sheet is printed.
bool LiesLandscape(const StillResult& result) {
  return result.outcome.located && result.squareInPicture.height <= result.squareInPicture.width;
}

bool Covered(const StillResult& result) {
  return result.outcome.statusText == kStatusCovered;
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

}  // namespace

StillResult GradeImage(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                       QuestionList& questions, const TemplateExtras& extras,
                       const CoverReference* cover) {
  StillResult result;
  if (picture.empty() || picture.depth() != CV_8U) return result;
  result.readable = true;
  const cv::Size frameSize(kFrameWidth, kFrameHeight);
  const cv::Mat* frame = &ScaledTo(picture, frameSize, work.stillFrame);
  // A still picture: the pass must not compare it with whatever was graded before. With an
  // orientation mark the pass grades only a sheet that shows it in place.
  const OrientationMark* mark = extras.orientationMark ? &*extras.orientationMark : nullptr;
  cv::Point windowShift;
  // A sheet straightened along bent sides is aligned with the blank sheet's picture.
  work.referenceSheet = cover && !cover->sheet.empty() ? &cover->sheet : nullptr;
  result.outcome =
      ProcessStillFrame(*frame, work, questions, &result.graded, OrientationOf(upright), mark);
  if (result.outcome.orientation == OrientationFound::kTurned) {
    // The square looks the same either way round: the sheet is straightened again from the
    // picture turned the other way, and must then show its mark in place.
    // The template's windows are placed for the camera's near edge at the sheet's top; turned,
    // that edge is at its bottom, and the straightened sheet lies the template's shift higher.
    windowShift = TurnedWindowShift(extras.turnedShift);
    result.outcome = ProcessStillFrame(*frame, work, questions, &result.graded,
                                       OrientationOf(!upright), mark, windowShift);
    result.turned = true;
  }
  if (mark && !result.outcome.located &&
      (result.turned || result.outcome.orientation == OrientationFound::kNone)) {
    result.outcome.statusText = kStatusNoOrientationMark;
    result.turned = false;
  }
  work.referenceSheet = nullptr;
  // Grading's boxes on the straightened sheet lie in the windows the check leaves out.
  if (result.outcome.located && cover &&
      SheetCovered(work.sheetGrayImage, *cover, work.coverWork)) {
    result.outcome.statusText = kStatusCovered;
    result.outcome.located = false;
    result.outcome.score = 0.0f;
    result.outcome.scoreText.clear();
    result.graded.clear();
  }
  if (result.outcome.located) {
    if (!extras.numberColumns.empty()) {
      NumberColumns shifted;
      const NumberColumns* columns = &extras.numberColumns;
      if (windowShift != cv::Point()) {
        shifted = extras.numberColumns;
        MoveWindows(shifted, windowShift.x, windowShift.y);
        columns = &shifted;
      }
      ReadStudentNumber(work.sheetMarkImage, *columns, NumberFillThreshold(questions, *columns),
                        kDefaultConfidenceBand, result.number);
      DrawNumberMarks(work.sheetGrayImage, *columns, result.number);
      result.numberColumns = *columns;
    }
    if (extras.formBlock) {
      FormBlock& block = result.formBlock.emplace(*extras.formBlock);
      for (BubbleSpot& b : block.bubbles) {
        b.x += windowShift.x;
        b.y += windowShift.y;
      }
      ReadSheetForm(work.sheetMarkImage, block, FormFillThreshold(questions, block),
                    kDefaultConfidenceBand, result.form);
      DrawFormMarks(work.sheetGrayImage, block, result.form);
    }
    result.sheet = work.sheetGrayImage;
    result.seen = work.sheetSeenImage;
    const cv::Rect& square = result.outcome.squareBox;
    if (!square.empty()) {
      result.squareInPicture = {
          square.width * static_cast<double>(picture.cols) / frameSize.width,
          square.height * static_cast<double>(picture.rows) / frameSize.height};
    }
  }
  return result;
}

int TurnDegrees(const StillResult& result) {
  return result.quarterTurn != 0 ? result.quarterTurn : (result.turned ? 180 : 0);
}

StillResult GradeImageAnyTurn(const cv::Mat& picture, bool upright, FrameWorkSet& work,
                              QuestionList& questions, const TemplateExtras& extras,
                              const CoverReference* cover) {
  StillResult straight = GradeImage(picture, upright, work, questions, extras, cover);
  if (!extras.orientationMark || !straight.readable || LiesLandscape(straight) ||
      Covered(straight)) {
    return straight;
  }
  // The picture a quarter turn clockwise at the camera's size: scaled to the upright format
  // first, so that only the camera's pixels are turned, then turned into stillFrame, which keeps
  // the size and type that GradeImage gives it (neither buffer is made anew picture by picture).
  cv::rotate(ScaledTo(picture, {kFrameHeight, kFrameWidth}, work.stillTurned), work.stillFrame,
             cv::ROTATE_90_CLOCKWISE);
  // GradeImage takes the turned picture as it is, and turns it by a further 180 degrees when
  // the mark shows at its 180-degree place.
  StillResult quarter = GradeImage(work.stillFrame, upright, work, questions, extras, cover);
  if (LiesLandscape(quarter)) {
    quarter.quarterTurn = quarter.turned ? 270 : 90;
    quarter.turned = false;
    // From the camera's pixels to those of the picture turned: its width is the picture's height.
    quarter.squareInPicture.width *= static_cast<double>(picture.rows) / kFrameWidth;
    quarter.squareInPicture.height *= static_cast<double>(picture.cols) / kFrameHeight;
    return quarter;
  }
  // Neither way round a quarter: the straight result stands. A located one shares its sheet with
  // the work images that the quarter turn's pass wrote over, so it is graded once more.
  if (straight.outcome.located) {
    return GradeImage(picture, upright, work, questions, extras, cover);
  }
  return straight;
}

}  // namespace quorvel
