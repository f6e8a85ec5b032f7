// The one function of the OpenCV module (opencv_module.cpp), which the program opens only for
// pictures in formats other than JPEG and PNG: linking OpenCV's image codecs would load some
// 140 libraries (GDAL, GDCM, OpenEXR and theirs) at every start, for formats seldom met.
#pragma once

#include <cstddef>

#include <opencv2/core.hpp>

// The symbol carries a version: a module of another build with another signature is not found.
#define QUORVEL_OPENCV_DECODE_SYMBOL "quorvel_opencv_decode_v1"

extern "C" {
// cv::imdecode of the bytes into *picture, 8-bit BGR (gray: false) or gray (gray: true), the EXIF
// orientation applied. False when OpenCV cannot read them, with its message in `error` when it
// gave one (an empty string when it only found no picture).
using QuorvelOpenCVDecode = bool (*)(const unsigned char* bytes, size_t size, bool gray,
                                     cv::Mat* picture, char* error, size_t errorSize);
}
