// Reading a picture file's bytes into 8-bit BGR or gray pixels, as cv::imdecode does with
// IMREAD_COLOR, IMREAD_GRAYSCALE and IMREAD_REDUCED_GRAYSCALE_2/4/8, the EXIF orientation
// applied. JPEG and PNG are decoded here with libjpeg and libpng; other formats go through the
// OpenCV module (opencv_fallback.h), which is loaded only when such a picture comes.
#pragma once

#include <span>
#include <string>

#include <opencv2/core.hpp>

#include "picture_codec/decode_target.h"

namespace quorvel::picture {

enum class Format { kJpeg, kPng, kOther };

// The format the bytes start like.
Format FormatOf(std::span<const unsigned char> bytes);

// The pixels one thread decodes into, kept from picture to picture: a batch of pictures of one
// size then costs no allocation (and no page faults) after the first.
struct DecodeBuffers {
  cv::Mat decoded;
  cv::Mat turned;  // the decoded picture turned as its EXIF orientation says
};

// Decodes the bytes at 1/reduction of their size (1, 2, 4 or 8; sides rounded up): a JPEG as
// libjpeg scales it, a PNG averaged block by block while it is read (png_decode.h), other formats
// averaged after OpenCV decoded them whole. A picture larger than SizeIsReadable allows is
// refused from its header where the format's header is read (ReadHeaderSize), before any memory
// is taken for its pixels. `picture` shows the pixels in `buffers`: they stay valid until the
// next decode with the same buffers. False with the reason in `error`.
bool DecodePicture(std::span<const unsigned char> bytes, Channels channels, int reduction,
                   DecodeBuffers& buffers, cv::Mat& picture, std::string& error);

// The same into pixels of the picture's own.
bool DecodePicture(std::span<const unsigned char> bytes, Channels channels, int reduction,
                   cv::Mat& picture, std::string& error);

}  // namespace quorvel::picture
