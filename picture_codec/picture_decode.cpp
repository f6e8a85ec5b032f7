#include "picture_codec/picture_decode.h"

#include <cstring>

#include "picture_codec/exif_orientation.h"
#include "picture_codec/jpeg_decode.h"
#include "picture_codec/opencv_fallback.h"
#include "picture_codec/png_decode.h"

namespace quorvel::picture {

Format FormatOf(std::span<const unsigned char> bytes) {
  static constexpr unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= sizeof kJpeg && std::memcmp(bytes.data(), kJpeg, sizeof kJpeg) == 0) {
    return Format::kJpeg;
  }
  if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0) {
    return Format::kPng;
  }
  return Format::kOther;
}

bool DecodePicture(std::span<const unsigned char> bytes, Channels channels, int reduction,
                   DecodeBuffers& buffers, cv::Mat& picture, std::string& error) {
  if (bytes.empty()) {
    error = "the file is empty";
    return false;
  }
  int orientation = 0;
  switch (FormatOf(bytes)) {
    case Format::kJpeg:
      if (!DecodeJpeg(bytes, channels, reduction, buffers.decoded, orientation, error)) {
        return false;
      }
      break;
    case Format::kPng:
      if (!DecodePng(bytes, channels, buffers.decoded, orientation, error)) return false;
      break;
    case Format::kOther:
      // OpenCV turns the picture itself.
      return DecodeWithOpenCV(bytes, channels, picture, error);
  }
  picture = ApplyOrientation(orientation, buffers.decoded, buffers.turned);
  return true;
}

bool DecodePicture(std::span<const unsigned char> bytes, Channels channels, int reduction,
                   cv::Mat& picture, std::string& error) {
  DecodeBuffers own;
  return DecodePicture(bytes, channels, reduction, own, picture, error);
}

}  // namespace quorvel::picture
