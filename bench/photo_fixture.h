// What the photo benchmarks share: the folder of pictures they make for their scripts (template,
// answer key, phone photos made from simulated frames) and their main, which either makes that
// folder or runs the benchmarks.
#pragma once

#include <filesystem>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"

namespace quorvel::bench {

// Writes the layout's template (DIR/sheet.jpg.dat) and a key with answer A, B, C, ... in turn,
// one point a question (DIR/key.txt). false when the template cannot be written.
bool WriteTemplateAndKey(const std::filesystem::path& dir, const sheet::SheetLayout& layout,
                         int questions, int options);

// The frame as a phone photo of `size`: scaled up, with `grainSigma` gray levels of sensor noise
// drawn from rng (so a photo depends on the stream rng has reached).
cv::Mat AsPhoto(const cv::Mat& frame, cv::Size size, double grainSigma, cv::RNG& rng);

// `PROGRAM --make DIR N` calls make(DIR, N) under a Qt application (the sheet renderer needs it
// for its fonts); any other command line runs the benchmarks on one OpenCV thread.
int MakeOrBenchmark(int argc, char** argv, int (*make)(const std::filesystem::path&, int));

}  // namespace quorvel::bench
