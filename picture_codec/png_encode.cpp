#include "picture_codec/png_encode.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>

namespace quorvel::picture {

namespace {

struct Writing {
  std::vector<unsigned char>* out;
  char message[256] = "";
};

void WriteBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* w = static_cast<Writing*>(png_get_io_ptr(png));
  w->out->insert(w->out->end(), data, data + size);
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* w = static_cast<Writing*>(png_get_error_ptr(png));
  std::snprintf(w->message, sizeof w->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The encoding itself, between setjmp and libpng's jumps back (the rows are the caller's).
bool Encode(png_structp png, png_infop info, const cv::Mat& picture, const PngOptions& options,
            std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (options.level == PngOptions::kFastest) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, Z_BEST_SPEED);
  } else {
    png_set_compression_level(png, options.level);
  }
  png_set_compression_strategy(png, options.runLengths ? Z_RLE : Z_DEFAULT_STRATEGY);
  const int channels = picture.channels();
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.cols),
               static_cast<png_uint_32>(picture.rows), picture.depth() == CV_8U ? 8 : 16,
               channels == 1   ? PNG_COLOR_TYPE_GRAY
               : channels == 3 ? PNG_COLOR_TYPE_RGB
                               : PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  png_set_swap(png);  // 16-bit samples are stored big-endian; a no-op on 8 bits
  png_write_image(png, rows.data());
  png_write_end(png, info);
  return true;
}

}  // namespace

bool EncodePng(const cv::Mat& picture, const PngOptions& options, std::vector<unsigned char>& png,
               std::string& error) {
  const int channels = picture.channels();
  if (picture.empty() || (picture.depth() != CV_8U && picture.depth() != CV_16U) ||
      (channels != 1 && channels != 3 && channels != 4)) {
    error = "only 8- or 16-bit gray, BGR or BGRA pictures are written as PNG";
    return false;
  }
  if (options.level != PngOptions::kFastest && (options.level < 0 || options.level > 9)) {
    error = "the PNG compression level is 0 to 9";
    return false;
  }
  png.clear();
  Writing writing{&png};
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, OnError, OnWarning);
  png_infop info = writer ? png_create_info_struct(writer) : nullptr;
  if (!info) {
    png_destroy_write_struct(writer ? &writer : nullptr, nullptr);
    error = "out of memory for the PNG encoder";
    return false;
  }
  png_set_write_fn(writer, &writing, WriteBytes, Flush);
  std::vector<png_bytep> rows(static_cast<size_t>(picture.rows));
  for (int y = 0; y < picture.rows; ++y) rows[y] = const_cast<png_bytep>(picture.ptr(y));
  const bool done = Encode(writer, info, picture, options, rows);
  if (!done) error = std::string("cannot encode the PNG: ") + writing.message;
  png_destroy_write_struct(&writer, &info);
  return done;
}

}  // namespace quorvel::picture
