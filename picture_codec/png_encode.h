// Encoding PNG with libpng as OpenCV's image codecs do (BGR rows, the same zlib settings).
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace quorvel::picture {

struct PngOptions {
  // zlib's compression level, 0 to 9; kFastest: level 1 with only the "sub" row filter, the
  // setting OpenCV uses when it is given none.
  static constexpr int kFastest = -1;
  int level = kFastest;
  // zlib's run-length strategy, which suits pictures of few levels; false: its default strategy.
  bool runLengths = true;
};

// Encodes `picture` (8- or 16-bit gray, BGR or BGRA) as PNG into `png`. False with the reason in
// `error` for another kind of picture.
bool EncodePng(const cv::Mat& picture, const PngOptions& options, std::vector<unsigned char>& png,
               std::string& error);

}  // namespace quorvel::picture
