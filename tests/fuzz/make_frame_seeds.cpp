// Writes the frame fuzzer's seeds that hold a sheet: small frames, of the sizes the fuzzer makes,
// showing a drawn sheet through a perspective, with the question list that fits it. Random bytes
// practically never form a sheet; from these the fuzzer reaches the located pass and grading.
// Every seed is played as the fuzzer plays it and written only when its sheet is located and
// scored as drawn.
// Usage: make_frame_seeds DIR   (the seeds live in tests/fuzz/corpus/process_frame/)
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/testing/synthetic_sheet.h"
#include "tests/fuzz/frame_input.h"

namespace {

using namespace quorvel;

constexpr int kWindow = 8;  // bubble window side, as on the drawn sheets

// One seed: the frame's size, where the sheet's corners appear, the background's gray level, and
// per question its key and its filled bubbles.
struct Seed {
  const char* name;
  cv::Size frame;
  std::array<cv::Point2f, 4> quad;
  uchar background;
  int options;
  std::vector<uint32_t> keys;
  std::vector<uint32_t> filled;
};

// Questions in rows of `options` bubbles, `pitch` pixels apart both ways, from `pitch` inside
// the straightened sheet's corner; 2 points for a full and 1 for a partial answer.
QuestionList Questions(const Seed& s, int pitch) {
  QuestionList list;
  for (size_t i = 0; i < s.keys.size(); ++i) {
    QuestionItem q;
    q.optionCount = s.options;
    q.boxWidth = kWindow;
    q.boxHeight = kWindow;
    for (int k = 0; k < s.options; ++k) {
      q.bubbles.push_back(
          {pitch * (k + 1) - kWindow / 2, pitch * (static_cast<int>(i) + 1) - kWindow / 2, 0});
    }
    q.keyMask = static_cast<int>(s.keys[i]);
    q.fullScore = 2.0f;
    q.partialScore = 1.0f;
    list.push_back(q);
  }
  return list;
}

// The seed's bytes, when its sheet is located and scored as drawn on the fuzzer's second pass.
std::optional<std::vector<uint8_t>> MakeSeed(const Seed& s) {
  const int pitch = std::min(s.frame.width / (s.options + 1),
                             s.frame.height / (static_cast<int>(s.keys.size()) + 1));
  QuestionList questions = Questions(s, pitch);
  const cv::Mat sheet = synthetic::DrawSheet(questions, s.filled, s.frame);
  const cv::Mat frame =
      synthetic::AsCameraFrame(synthetic::ViewSheet(sheet, s.quad, s.background, s.frame));
  std::optional<std::vector<uint8_t>> bytes = fuzz::EncodeFrameInput(frame, questions);
  if (!bytes) return std::nullopt;

  float expected = 0.0f;
  for (size_t i = 0; i < questions.size(); ++i) {
    QuestionItem q = questions[i];
    q.markedMask = static_cast<int>(s.filled[i]);
    expected += ScoreQuestion(q);
  }
  fuzz::FrameInput input = fuzz::DecodeFrameInput(bytes->data(), bytes->size());
  FrameWorkSet work;
  work.Create(input.frame.cols, input.frame.rows);
  FrameOutcome out;
  for (int pass = 0; pass < 2; ++pass) out = ProcessFrame(input.frame, work, input.questions);
  std::printf("%s: %d x %d, %zu bytes: %s %s (drawn %s)\n", s.name, s.frame.width, s.frame.height,
              bytes->size(), out.statusText.c_str(), out.scoreText.c_str(),
              FormatScore(expected).c_str());
  if (!out.located || out.score != expected) return std::nullopt;
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_frame_seeds DIR\n");
    return 2;
  }
  constexpr uint32_t A = 1, B = 2, C = 4, D = 8, E = 16;
  const Seed seeds[] = {
      {"sheet_64x48",
       {64, 48},
       {{{13, 12}, {51, 13}, {52, 36}, {12, 35}}},
       150,
       3,
       {A, B | C},
       {A, B}},
      {"sheet_80x60",
       {80, 60},
       {{{14, 13}, {64, 11}, {66, 47}, {12, 46}}},
       110,
       4,
       {A, D, B | C},
       {A, C, B | C}},
      {"sheet_96x72",
       {96, 72},
       {{{12, 14}, {83, 12}, {82, 58}, {14, 60}}},
       190,
       5,
       {A | B, D, C, D},
       {A | B, E, A | C, 0}},
  };
  int failed = 0;
  for (const Seed& s : seeds) {
    const std::optional<std::vector<uint8_t>> bytes = MakeSeed(s);
    if (!bytes) {
      std::fprintf(stderr, "%s: the sheet is not located and scored as drawn, not written\n",
                   s.name);
      ++failed;
      continue;
    }
    std::ofstream out(std::string(argv[1]) + "/" + s.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
    if (!out) {
      std::fprintf(stderr, "%s: cannot write into %s\n", s.name, argv[1]);
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
