// Decoding PNG with libpng as OpenCV's image codecs do (the same transformations: 16 bits cut to
// 8, alpha dropped, gray repeated or colour weighted to gray), so that both give the same pixels.
#pragma once

#include <span>
#include <string>

#include <opencv2/core.hpp>

#include "picture_codec/decode_target.h"

namespace quorvel::picture {

// Decodes the PNG (any bit depth, colour type and interlacing) into `picture`, whose pixels are
// reused when its size and type fit. `orientation` receives the orientation of an eXIf chunk (0:
// none), which is not applied here. False with the reason in `error`.
// With a reduction of 2 to 8, a picture that is not interlaced is read row by row and each
// reduction x reduction block averaged into one pixel (as cv::resize's INTER_AREA does; the last
// blocks of a side that does not divide are averaged over the pixels they hold), so that the
// whole picture is never in memory: ceil(width / reduction) x ceil(height / reduction) pixels.
// An interlaced picture is decoded whole and then reduced.
bool DecodePng(std::span<const unsigned char> bytes, Channels channels, int reduction,
               cv::Mat& picture, int& orientation, std::string& error);

}  // namespace quorvel::picture
