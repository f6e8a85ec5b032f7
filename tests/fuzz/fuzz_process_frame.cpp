// A fuzzed frame and a fuzzed question list (window sizes, corners and counts at any value)
// through the whole pipeline, and the fuzzed list through grading on a fuzzed mark image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "template/frame_size.h"

namespace {

// Reads the input front to back; past its end everything reads as 0.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  int32_t Int() {
    // One selector byte picks an extreme or a small value, so both are common.
    switch (Byte() % 8) {
      case 0:
        return INT32_MIN;
      case 1:
        return INT32_MAX;
      case 2:
        return INT32_MAX - Byte();
      case 3:
        return INT32_MIN + Byte();
      case 4:
        return -static_cast<int32_t>(Byte());
      default: {
        uint32_t v = 0;
        for (int i = 0; i < 2; ++i) v = (v << 8) | Byte();
        return static_cast<int32_t>(v % 700);
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  // Mostly small frames, which fuzz fast; now and then one of the camera's full size.
  const bool full = in.Byte() % 16 == 0;
  const int width = full ? quorvel::kFrameWidth : 1 + in.Byte() % 96;
  const int height = full ? quorvel::kFrameHeight : 1 + in.Byte() % 72;
  quorvel::QuestionList questions(in.Byte() % 5);
  for (quorvel::QuestionItem& q : questions) {
    q.optionCount = in.Byte() % 6;
    q.boxHeight = in.Int();
    q.boxWidth = in.Int();
    q.bubbles.resize(static_cast<size_t>(q.optionCount));
    for (quorvel::BubbleSpot& b : q.bubbles) {
      b.x = in.Int();
      b.y = in.Int();
    }
    q.keyMask = in.Byte() % 16;
    q.fullScore = static_cast<float>(in.Byte());
    q.partialScore = static_cast<float>(in.Byte());
  }
  // The rest of the input, repeated, is the picture.
  cv::Mat frame(height, width, CV_8UC3);
  const size_t rest = in.pos < size ? size - in.pos : 0;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = frame.ptr<uint8_t>(y);
    for (int x = 0; x < width * 3; ++x) {
      row[x] = rest ? data[in.pos + (static_cast<size_t>(y) * width * 3 + x) % rest] : 0;
    }
  }

  quorvel::FrameWorkSet work;
  work.Create(width, height);
  for (int pass = 0; pass < 2; ++pass) {
    const quorvel::FrameOutcome out = quorvel::ProcessFrame(frame, work, questions);
    if (out.pauseMs != (out.located ? 100 : 200)) __builtin_trap();
  }
  // Grading with the fuzzed geometry, whether or not a sheet was found.
  cv::Mat marks(height, width, CV_8UC1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      marks.at<uint8_t>(y, x) = frame.at<cv::Vec3b>(y, x)[0] & 0x80 ? 255 : 0;
  }
  cv::Mat gray = marks.clone();
  quorvel::GradeSheet(marks, gray, questions);
  return 0;
}
