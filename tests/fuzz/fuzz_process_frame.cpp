// A fuzzed frame and a fuzzed question list (window sizes, corners and counts at any value)
// through the whole pipeline, and the fuzzed list through grading on a fuzzed mark image.
// tests/fuzz/frame_input.h says how the bytes become the frame and the list.
#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "tests/fuzz/frame_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quorvel::fuzz::FrameInput input = quorvel::fuzz::DecodeFrameInput(data, size);
  const cv::Mat& frame = input.frame;
  quorvel::FrameWorkSet work;
  work.Create(frame.cols, frame.rows);
  for (int pass = 0; pass < 2; ++pass) {
    const quorvel::FrameOutcome out = quorvel::ProcessFrame(frame, work, input.questions);
    if (out.pauseMs != (out.located ? 100 : 200)) __builtin_trap();
  }
  // Grading with the fuzzed geometry, whether or not a sheet was found.
  cv::Mat marks(frame.rows, frame.cols, CV_8UC1);
  for (int y = 0; y < frame.rows; ++y) {
    for (int x = 0; x < frame.cols; ++x)
      marks.at<uint8_t>(y, x) = frame.at<cv::Vec3b>(y, x)[0] & 0x80 ? 255 : 0;
  }
  cv::Mat gray = marks.clone();
  quorvel::GradeSheet(marks, gray, input.questions);
  return 0;
}
