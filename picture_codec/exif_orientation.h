// The orientation a camera records in a picture's EXIF block, read as OpenCV's image codecs read
// it, and the turn or flip that shows the picture the way it was taken.
#pragma once

#include <span>

#include <opencv2/core.hpp>

namespace quorvel::picture {

// The orientation tag (1 to 8; other values turn nothing) of the EXIF data that starts with the
// TIFF header ("II" or "MM"); 0 when there is none. A damaged directory is read up to the first
// entry that points outside the data, as OpenCV does, so both agree on every file.
int ExifOrientation(std::span<const unsigned char> tiff);

// `picture` shown as orientation says (1 or unknown: as it is). The result is `picture` itself or
// `turned`, which is reused from call to call; `picture` may be overwritten.
const cv::Mat& ApplyOrientation(int orientation, cv::Mat& picture, cv::Mat& turned);

}  // namespace quorvel::picture
