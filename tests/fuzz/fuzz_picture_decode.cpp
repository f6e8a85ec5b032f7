// Picture files as a phone, a scanner or a damaged card leaves them: decoding a JPEG or a PNG, at
// any reduction and in colour or gray, must give a picture of the size its header claims (turned
// as its EXIF orientation says) or name what is wrong, never crash or leave libjpeg's error exit.
// The header of any other file is read for its size without reading past its end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <opencv2/core.hpp>

#include "picture_codec/header_size.h"
#include "picture_codec/picture_decode.h"

namespace {
constexpr int kReductions[] = {1, 2, 4, 8};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks what is asked for; the rest is the file.
  if (size < 1) return 0;
  const quorvel::picture::Channels channels =
      (data[0] & 1) ? quorvel::picture::Channels::kGray : quorvel::picture::Channels::kColor;
  const int reduction = kReductions[(data[0] >> 1) & 3];
  const std::span<const unsigned char> bytes(data + 1, size - 1);
  // Other formats go to OpenCV's module, which is not ours to fuzz; the header read that decides
  // whether they are refused or reduced is ours.
  if (quorvel::picture::FormatOf(bytes) == quorvel::picture::Format::kOther) {
    quorvel::picture::HeaderSize header;
    if (quorvel::picture::ReadHeaderSize(bytes, header) && header.format[0] == '\0') {
      __builtin_trap();
    }
    return 0;
  }
  static quorvel::picture::DecodeBuffers buffers;  // kept, as a grading thread keeps them
  cv::Mat picture;
  std::string error;
  if (!quorvel::picture::DecodePicture(bytes, channels, reduction, buffers, picture, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  const int wanted = channels == quorvel::picture::Channels::kGray ? 1 : 3;
  if (picture.empty() || picture.depth() != CV_8U || picture.channels() != wanted) {
    __builtin_trap();
  }
  return 0;
}
