#include "picture_codec/png_decode.h"

#include <png.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "picture_codec/exif_orientation.h"

namespace quorvel::picture {

namespace {

struct Reading {
  std::span<const unsigned char> bytes;
  size_t at = 0;
  char message[256] = "";
};

void ReadBytes(png_structp png, png_bytep out, png_size_t size) {
  auto* r = static_cast<Reading*>(png_get_io_ptr(png));
  if (size > r->bytes.size() - r->at) png_error(png, "the file is cut short");
  std::memcpy(out, r->bytes.data() + r->at, size);
  r->at += size;
}

// libpng's errors end its work with a jump back to the decoder; its warnings are not printed.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* r = static_cast<Reading*>(png_get_error_ptr(png));
  std::snprintf(r->message, sizeof r->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

enum class Outcome { kDone, kFailed, kTooLarge };

// Whether every chunk up to IEND lies within the file. libpng allocates the length a chunk's
// header claims before it reads the chunk (a damaged 300-byte file with a text chunk claiming
// 1.8 GB had it take that much), and the whole file is at hand here to check first.
bool ChunksFit(std::span<const unsigned char> bytes) {
  constexpr size_t kSignature = 8, kHeader = 8, kChecksum = 4;
  size_t at = kSignature;
  while (at + kHeader <= bytes.size()) {
    const uint32_t length = (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
                            (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    if (length > bytes.size() - at - kHeader) return false;
    if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) return true;
    at += kHeader + length + kChecksum;
  }
  return true;  // cut between chunks: libpng says so
}

// What a decode works in besides the picture; the caller's, since a jump out of libpng would leak
// memory owned inside the decode.
struct Work {
  std::vector<png_bytep> rows;  // row pointers into the picture (whole decode)
  std::vector<png_byte> row;    // one decoded row (reduced decode)
  std::vector<uint32_t> sums;   // the sums of one row of blocks (reduced decode)
  cv::Mat whole;                // an interlaced picture before its reduction
};

// Reads the rows one by one, averaging each block of r x r pixels into one of `picture`.
void ReadReduced(png_structp png, int width, int height, int channels, int r, cv::Mat& picture,
                 Work& w) {
  const int outWidth = (width + r - 1) / r;
  picture.create((height + r - 1) / r, outWidth, channels == 3 ? CV_8UC3 : CV_8UC1);
  w.row.resize(static_cast<size_t>(width) * channels);
  w.sums.assign(static_cast<size_t>(outWidth) * channels, 0);
  for (int y = 0; y < height; ++y) {
    png_read_row(png, w.row.data(), nullptr);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) w.sums[(x / r) * channels + c] += w.row[x * channels + c];
    }
    if ((y + 1) % r != 0 && y + 1 != height) continue;
    const int blockRows = y % r + 1;
    unsigned char* out = picture.ptr(y / r);
    for (int ox = 0; ox < outWidth; ++ox) {
      const uint32_t count = static_cast<uint32_t>(blockRows * std::min(r, width - ox * r));
      for (int c = 0; c < channels; ++c) {
        uint32_t& sum = w.sums[ox * channels + c];
        out[ox * channels + c] = static_cast<unsigned char>((sum + count / 2) / count);
        sum = 0;
      }
    }
  }
}

// The decoding itself, between setjmp and libpng's jumps back: nothing here owns memory that the
// jump would leak (the picture and the work are the caller's).
Outcome Decode(png_structp png, png_infop info, png_infop endInfo, Channels channels, int reduction,
               cv::Mat& picture, Work& work, int& orientation, png_uint_32& width,
               png_uint_32& height) {
  if (setjmp(png_jmpbuf(png))) return Outcome::kFailed;
  png_read_info(png, info);
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  if (!SizeIsReadable(width, height)) return Outcome::kTooLarge;
  const bool color = channels == Channels::kColor;
  if (depth == 16) png_set_strip_16(png);
  png_set_strip_alpha(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if ((colorType & PNG_COLOR_MASK_COLOR) && color) {
    png_set_bgr(png);
  } else if (color) {
    png_set_gray_to_rgb(png);
  } else {
    png_set_rgb_to_gray(png, PNG_ERROR_ACTION_NONE, 0.299, 0.587);
  }
  const bool interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, info);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const int type = color ? CV_8UC3 : CV_8UC1;
  // The rows libpng writes must be the rows given to it.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * (color ? 3 : 1)) {
    png_error(png, "rows of an unexpected length");
  }
  if (reduction > 1 && !interlaced) {
    ReadReduced(png, w, h, color ? 3 : 1, reduction, picture, work);
  } else {
    cv::Mat& whole = reduction > 1 ? work.whole : picture;
    whole.create(h, w, type);
    work.rows.resize(height);
    for (int y = 0; y < whole.rows; ++y) work.rows[y] = whole.ptr(y);
    png_read_image(png, work.rows.data());
    if (reduction > 1) {
      cv::resize(whole, picture,
                 cv::Size((w + reduction - 1) / reduction, (h + reduction - 1) / reduction), 0, 0,
                 cv::INTER_AREA);
    }
  }
  png_read_end(png, endInfo);
  png_uint_32 exifSize = 0;
  png_bytep exif = nullptr;
  // The eXIf chunk may come before or after the pixels.
  if (png_get_valid(png, info, PNG_INFO_eXIf)) {
    png_get_eXIf_1(png, info, &exifSize, &exif);
  } else if (png_get_valid(png, endInfo, PNG_INFO_eXIf)) {
    png_get_eXIf_1(png, endInfo, &exifSize, &exif);
  }
  if (exif && exifSize > 0) orientation = ExifOrientation({exif, exifSize});
  return Outcome::kDone;
}

}  // namespace

bool DecodePng(std::span<const unsigned char> bytes, Channels channels, int reduction,
               cv::Mat& picture, int& orientation, std::string& error) {
  orientation = 0;
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    error = "not a PNG file";
    return false;
  }
  if (!ChunksFit(bytes)) {
    error = "damaged PNG: the file is cut short";
    return false;
  }
  Reading reading{bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_infop endInfo = info ? png_create_info_struct(png) : nullptr;
  if (!endInfo) {
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    error = "out of memory for the PNG decoder";
    return false;
  }
  png_set_read_fn(png, &reading, ReadBytes);
  Work work;
  png_uint_32 width = 0, height = 0;
  const Outcome outcome = Decode(png, info, endInfo, channels, std::clamp(reduction, 1, 8), picture,
                                 work, orientation, width, height);
  if (outcome == Outcome::kTooLarge) {
    error = "damaged PNG: " + TooLargeMessage(width, height);
  } else if (outcome == Outcome::kFailed) {
    error = std::string("damaged PNG: ") + reading.message;
  }
  png_destroy_read_struct(&png, &info, &endInfo);
  return outcome == Outcome::kDone;
}

}  // namespace quorvel::picture
