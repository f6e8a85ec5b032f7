#include "picture_codec/picture_decode.h"

#include <cstring>
#include <mutex>

#include <opencv2/imgproc.hpp>

#include "picture_codec/exif_orientation.h"
#include "picture_codec/header_size.h"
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

namespace {

// Pictures of more pixels than this, and those whose size their header does not tell, are
// decoded by OpenCV one at a time in the whole program: with -j N, N threads would otherwise hold
// N such pictures at once (a TIFF of 2^28 pixels is 800 MB in colour).
constexpr uint64_t kLargePixels = uint64_t{1} << 24;

std::mutex& LargeDecodes() {
  static std::mutex mutex;
  return mutex;
}

// Formats other than JPEG and PNG, through OpenCV (which turns the picture as its EXIF
// orientation says): refused above the size limit from the header, before OpenCV takes memory
// for the pixels; large and unknown ones one at a time; reduced after decoding.
bool DecodeOther(std::span<const unsigned char> bytes, Channels channels, int reduction,
                 DecodeBuffers& buffers, cv::Mat& picture, std::string& error) {
  HeaderSize size;
  const bool known = ReadHeaderSize(bytes, size);
  if (known && !SizeIsReadable(size.width, size.height)) {
    error = std::string("the picture is too large (") + size.format +
            " header: " + TooLargeMessage(size.width, size.height) + ")";
    return false;
  }
  std::unique_lock<std::mutex> one(LargeDecodes(), std::defer_lock);
  if (!known || size.width * size.height > kLargePixels) one.lock();
  if (reduction <= 1) return DecodeWithOpenCV(bytes, channels, picture, error);
  cv::Mat whole;
  if (!DecodeWithOpenCV(bytes, channels, whole, error)) return false;
  const cv::Size reduced((whole.cols + reduction - 1) / reduction,
                         (whole.rows + reduction - 1) / reduction);
  cv::resize(whole, buffers.decoded, reduced, 0, 0, cv::INTER_AREA);
  picture = buffers.decoded;
  return true;
}

}  // namespace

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
      if (!DecodePng(bytes, channels, reduction, buffers.decoded, orientation, error)) {
        return false;
      }
      break;
    case Format::kOther:
      return DecodeOther(bytes, channels, reduction, buffers, picture, error);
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
