// How the frame fuzzer turns its input bytes into a camera frame and a question list, and the way
// back for writing seeds that hold a drawn sheet.
//
// Layout: one byte whose value modulo 16 is 0 for a frame of the camera's size; else a byte each
// for width - 1 (modulo 96) and height - 1 (modulo 72); a byte for the number of questions (modulo
// 5); per question a byte for optionCount (modulo 6), boxHeight, boxWidth, x and y of every
// bubble as numbers (below), and bytes for keyMask (modulo 16), fullScore and partialScore. The
// rest of the input, repeated, is the picture: B, G, R of every pixel, row after row.
// A number is a selector byte, modulo 8: 0 INT32_MIN, 1 INT32_MAX, 2 INT32_MAX - byte,
// 3 INT32_MIN + byte, 4 -byte, else two bytes, big-endian, modulo 700.
// Past the input's end every byte reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "template/frame_size.h"
#include "template/question_list.h"

namespace quorvel::fuzz {

// Small frames fuzz fast; a frame of the camera's size comes now and then.
inline constexpr int kSmallFrameWidths = 96;
inline constexpr int kSmallFrameHeights = 72;
inline constexpr int kFullFrameSelector = 16;
inline constexpr int kMaxQuestions = 5;
inline constexpr int kMaxOptions = 6;
inline constexpr int kSmallNumberSelector = 5;
inline constexpr int kSmallNumbers = 700;

struct FrameInput {
  cv::Mat frame;  // BGR CV_8UC3
  QuestionList questions;
};

// Reads the input front to back; past its end everything reads as 0.
struct InputReader {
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
        return static_cast<int32_t>(v % kSmallNumbers);
      }
    }
  }
};

inline FrameInput DecodeFrameInput(const uint8_t* data, size_t size) {
  InputReader in{data, size};
  const bool full = in.Byte() % kFullFrameSelector == 0;
  const int width = full ? kFrameWidth : 1 + in.Byte() % kSmallFrameWidths;
  const int height = full ? kFrameHeight : 1 + in.Byte() % kSmallFrameHeights;
  FrameInput out;
  out.questions.resize(in.Byte() % kMaxQuestions);
  for (QuestionItem& q : out.questions) {
    q.optionCount = in.Byte() % kMaxOptions;
    q.boxHeight = in.Int();
    q.boxWidth = in.Int();
    q.bubbles.resize(static_cast<size_t>(q.optionCount));
    for (BubbleSpot& b : q.bubbles) {
      b.x = in.Int();
      b.y = in.Int();
    }
    q.keyMask = in.Byte() % 16;
    q.fullScore = static_cast<float>(in.Byte());
    q.partialScore = static_cast<float>(in.Byte());
  }
  out.frame.create(height, width, CV_8UC3);
  const size_t rest = in.pos < size ? size - in.pos : 0;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = out.frame.ptr<uint8_t>(y);
    for (int x = 0; x < width * 3; ++x) {
      row[x] = rest ? data[in.pos + (static_cast<size_t>(y) * width * 3 + x) % rest] : 0;
    }
  }
  return out;
}

// The input that decodes to this small frame (BGR CV_8UC3, at most 96 x 72) and these questions
// (at most 4 of at most 5 options; sizes and corners 0 to 699, key below 16, points whole numbers
// 0 to 255); nothing when they cannot be written.
inline std::optional<std::vector<uint8_t>> EncodeFrameInput(const cv::Mat& frame,
                                                            const QuestionList& questions) {
  if (frame.type() != CV_8UC3 || frame.cols < 1 || frame.cols > kSmallFrameWidths ||
      frame.rows < 1 || frame.rows > kSmallFrameHeights ||
      questions.size() >= static_cast<size_t>(kMaxQuestions)) {
    return std::nullopt;
  }
  std::vector<uint8_t> out = {1, static_cast<uint8_t>(frame.cols - 1),
                              static_cast<uint8_t>(frame.rows - 1),
                              static_cast<uint8_t>(questions.size())};
  bool fits = true;
  const auto number = [&](int v) {
    fits &= v >= 0 && v < kSmallNumbers;
    out.insert(out.end(), {static_cast<uint8_t>(kSmallNumberSelector), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v & 0xff)});
  };
  const auto byte = [&](double v, int limit) {
    fits &= v >= 0 && v < limit && v == static_cast<int>(v);
    out.push_back(static_cast<uint8_t>(v));
  };
  for (const QuestionItem& q : questions) {
    fits &= q.bubbles.size() == static_cast<size_t>(q.optionCount);
    byte(q.optionCount, kMaxOptions);
    number(q.boxHeight);
    number(q.boxWidth);
    for (const BubbleSpot& b : q.bubbles) {
      number(b.x);
      number(b.y);
    }
    byte(q.keyMask, 16);
    byte(q.fullScore, 256);
    byte(q.partialScore, 256);
  }
  if (!fits) return std::nullopt;
  for (int y = 0; y < frame.rows; ++y) {
    const uint8_t* row = frame.ptr<uint8_t>(y);
    out.insert(out.end(), row, row + frame.cols * 3);
  }
  return out;
}

}  // namespace quorvel::fuzz
