// Pictures for the codec tests, drawn in the tests: detailed enough that every decoding step
// (colour conversion, chroma upsampling, DCT scaling) shows in the pixels; EXIF blocks, and PNG
// files in the kinds OpenCV cannot write (interlaced, palette, gray with alpha, a few bits).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "picture_codec/decode_target.h"

namespace quorvel::picture::testing {

// Gradients, shapes in many colours and some noise; 1, 3 or 4 channels, 8 or 16 bits.
cv::Mat Drawn(cv::Size size, int type, int seed);

// The cv::imdecode flag that asks for what DecodePicture is asked for.
int OpenCVFlag(Channels channels, int reduction);

// Whether two pictures have the same size, type and pixels; else what differs.
std::string Difference(const cv::Mat& got, const cv::Mat& expected);

// One entry of an EXIF directory: its value (or where the value lies) as a 32-bit number.
struct ExifEntry {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 2 ASCII, 5 RATIONAL
  uint32_t count;
  uint32_t value;
};

// A TIFF header and one directory of `entries` (SHORT values are put in the field's first two
// bytes), then `tail` bytes of zeros that offsets may point into.
std::vector<unsigned char> Tiff(bool littleEndian, const std::vector<ExifEntry>& entries,
                                size_t tail = 0);
// The same as the APP1 block of a JPEG ("Exif\0\0" in front).
std::vector<unsigned char> ExifBlock(const std::vector<unsigned char>& tiff);
// The JPEG with `blocks` (whole marker segments) inserted right after its start of image.
std::vector<unsigned char> WithBlocksAfterStart(
    std::vector<unsigned char> jpeg, const std::vector<std::vector<unsigned char>>& blocks);

// A PNG written with libpng from samples in file order (gray, gray+alpha, RGB, RGBA or palette
// indices; 16-bit samples as CV_16U; depths below 8 one sample per byte).
struct PngFile {
  cv::Mat samples;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  int depth = 8;
  bool interlaced = false;
  std::vector<unsigned char> palette;       // RGB triples
  std::vector<unsigned char> transparency;  // tRNS: alpha per palette entry
  int transparentGray = -1;                 // tRNS for gray: this value is transparent
  std::vector<unsigned char> exif;          // eXIf chunk (TIFF data)
};
std::vector<unsigned char> WritePng(const PngFile& file);

}  // namespace quorvel::picture::testing
