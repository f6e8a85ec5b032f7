// Other picture formats (BMP, TIFF, WebP...) through the OpenCV module, opened on first use from
// the program's own folder or the library folder it was installed with, never from a path that
// input or the environment gives.
#pragma once

#include <span>
#include <string>

#include <opencv2/core.hpp>

#include "picture_codec/decode_target.h"

namespace quorvel::picture {

// cv::imdecode of the bytes (IMREAD_COLOR or IMREAD_GRAYSCALE) through the module. False with the
// reason in `error`: the module is missing, or OpenCV cannot read the bytes (then `error` is empty
// unless OpenCV said why).
bool DecodeWithOpenCV(std::span<const unsigned char> bytes, Channels channels, cv::Mat& picture,
                      std::string& error);

}  // namespace quorvel::picture
