#include "engine/frame_pipeline.h"

#include <array>
#include <charconv>

#include <opencv2/imgproc.hpp>

#include "engine/bubble_grading.h"
#include "engine/internal/dilate.h"
#include "engine/internal/pixel_helpers.h"
#include "engine/mark_detector.h"
#include "engine/motion_check.h"
#include "engine/sheet_locator.h"

namespace quorvel {

namespace {

constexpr int kPauseLocatedMs = 100;
constexpr int kPauseOtherMs = 200;

bool UsableFrame(const cv::Mat& frame) {
  return !frame.empty() && frame.dims == 2 && frame.depth() == CV_8U &&
         (frame.channels() == 1 || frame.channels() == 3 || frame.channels() == 4);
}

// The camera frame in gray, turned by 180 degrees, into gray (already of the frame's size).
void ConvertTurned(const cv::Mat& frame, cv::Mat& gray) {
  switch (frame.channels()) {
    case 3:
      cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
      break;
    case 4:
      cv::cvtColor(frame, gray, cv::COLOR_BGRA2GRAY);
      break;
    default:
      frame.copyTo(gray);
      break;
  }
  cv::flip(gray, gray, -1);
}

const char* StatusForLocateCode(int code) {
  if (code > 0) return kStatusOk;
  if (code == kLocateNoSquare) return kStatusNoSquare;
  if (code == kLocateTooCloseToBound) return kStatusTooClose;
  return kStatusNoDetect;
}

}  // namespace

void FrameWorkSet::Create(int width, int height) {
  const cv::Size size(std::max(width, 0), std::max(height, 0));
  for (cv::Mat* m :
       {&grayFrame, &previousFrame, &markImage, &rawMarkImage, &sheetMarkImage, &sheetGrayImage}) {
    m->create(size, CV_8UC1);
    m->setTo(0);
  }
  labelMap.Create(size.width, size.height);
}

void FrameWorkSet::Release() {
  for (cv::Mat* m :
       {&grayFrame, &previousFrame, &markImage, &rawMarkImage, &sheetMarkImage, &sheetGrayImage}) {
    m->release();
  }
  labelMap = LabelMap{};
}

bool FrameWorkSet::Matches(const cv::Mat& frame) const {
  return !grayFrame.empty() && frame.cols == grayFrame.cols && frame.rows == grayFrame.rows;
}

std::string FormatScore(float score) {
  // to_chars with a precision formats as printf's "%.1f" does, but never with the locale's
  // decimal separator.
  std::array<char, 64> buf{};
  const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<double>(score),
                                    std::chars_format::fixed, 1);
  return std::string(buf.data(), result.ptr);
}

FrameOutcome ProcessFrame(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions) {
  return ProcessFrame(frame, work, questions, nullptr);
}

FrameOutcome ProcessFrame(const cv::Mat& frame, FrameWorkSet& work, QuestionList& questions,
                          QuestionList* graded) {
  FrameOutcome outcome;
  for (QuestionItem& item : questions) ResetReading(item);
  if (!UsableFrame(frame)) {
    outcome.statusText = kStatusNoDetect;
    return outcome;
  }
  if (!work.Matches(frame)) work.Create(frame.cols, frame.rows);

  internal::Clear(work.markImage);
  internal::Clear(work.sheetGrayImage);
  internal::Clear(work.sheetMarkImage);

  ConvertTurned(frame, work.grayFrame);
  const int moving = DetectMotion(work.previousFrame, work.grayFrame);
  work.grayFrame.copyTo(work.previousFrame);

  if (moving == 1) {
    // A still pass has the labelling overwrite every entry; a moving one leaves the map cleared.
    std::fill(work.labelMap.labels.begin(), work.labelMap.labels.end(), 0);
    outcome.statusText = kStatusMoving;
  } else {
    StretchContrast(work.grayFrame);
    DetectDarkMarks(work.grayFrame, work.markImage);
    work.markImage.copyTo(work.rawMarkImage);
    internal::Dilate3x3(work.rawMarkImage, work.markImage);
    const int count = LabelComponents(work.markImage, work.labelMap);
    outcome.locateCode = LocateSheet(work.labelMap, count, work.rawMarkImage, work.sheetMarkImage,
                                     work.grayFrame, work.sheetGrayImage);
    outcome.statusText = StatusForLocateCode(outcome.locateCode);
    if (outcome.locateCode > 0) {
      if (graded) {
        *graded = questions;
        outcome.score = GradeSheetInPlace(work.sheetMarkImage, work.sheetGrayImage, *graded);
      } else {
        outcome.score = GradeSheet(work.sheetMarkImage, work.sheetGrayImage, questions);
      }
      outcome.scoreText = FormatScore(outcome.score);
      outcome.located = true;
      outcome.pauseMs = kPauseLocatedMs;
    }
  }
  if (!outcome.located) outcome.pauseMs = kPauseOtherMs;
  cv::putText(work.grayFrame, outcome.statusText, cv::Point(50, 50), cv::FONT_HERSHEY_SIMPLEX, 1.0,
              cv::Scalar(255, 0, 0, 0), 2, cv::LINE_8);
  return outcome;
}

void PrimeStillFrame(const cv::Mat& frame, FrameWorkSet& work) {
  if (!UsableFrame(frame)) return;
  if (!work.Matches(frame)) work.Create(frame.cols, frame.rows);
  ConvertTurned(frame, work.previousFrame);
}

}  // namespace quorvel
