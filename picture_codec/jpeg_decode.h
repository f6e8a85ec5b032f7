// Decoding JPEG with libjpeg as OpenCV's image codecs do (the same colour conversion, the same DCT
// scaling for reduced sizes), so that both give the same pixels.
#pragma once

#include <span>
#include <string>

#include <opencv2/core.hpp>

#include "picture_codec/decode_target.h"

namespace quorvel::picture {

// Decodes the JPEG at 1/reduction of its size (1, 2, 4 or 8; the decoder rounds up) into
// `picture`, whose pixels are reused when its size and type fit. `orientation` receives the EXIF
// orientation (0: none), which is not applied here. False with the reason in `error` for a file
// libjpeg cannot decode or one cut short; the warnings libjpeg gives on damaged but decodable data
// are not reported.
bool DecodeJpeg(std::span<const unsigned char> bytes, Channels channels, int reduction,
                cv::Mat& picture, int& orientation, std::string& error);

}  // namespace quorvel::picture
