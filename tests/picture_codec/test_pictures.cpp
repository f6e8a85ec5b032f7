#include "tests/picture_codec/test_pictures.h"

#include <png.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace quorvel::picture::testing {

cv::Mat Drawn(cv::Size size, int type, int seed) {
  cv::RNG rng(static_cast<uint64_t>(seed) * 7919 + 1);
  cv::Mat bgr(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / std::max(1, size.width)),
                                          static_cast<uchar>(y * 255 / std::max(1, size.height)),
                                          static_cast<uchar>((x + y) * 3));
    }
  }
  for (int i = 0; i < 12; ++i) {
    const cv::Point at(rng.uniform(0, size.width), rng.uniform(0, size.height));
    const cv::Scalar colour(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256));
    const int radius = rng.uniform(1, std::max(2, size.width / 4));
    if (i % 2) {
      cv::circle(bgr, at, radius, colour, cv::FILLED);
    } else {
      cv::line(bgr, at, at + cv::Point(radius, radius / 2), colour, 1 + i % 3);
    }
  }
  cv::Mat noise(size, CV_8UC3);
  rng.fill(noise, cv::RNG::UNIFORM, 0, 24);
  bgr += noise;
  cv::Mat out;
  switch (CV_MAT_CN(type)) {
    case 1:
      cv::cvtColor(bgr, out, cv::COLOR_BGR2GRAY);
      break;
    case 4: {
      cv::cvtColor(bgr, out, cv::COLOR_BGR2BGRA);
      cv::Mat alpha(size, CV_8UC1);
      rng.fill(alpha, cv::RNG::UNIFORM, 0, 256);
      cv::insertChannel(alpha, out, 3);
      break;
    }
    default:
      out = bgr;
  }
  if (CV_MAT_DEPTH(type) == CV_16U) {
    cv::Mat wide;
    out.convertTo(wide, CV_16U, 257.0);
    cv::Mat low(size, wide.type());
    rng.fill(low, cv::RNG::UNIFORM, 0, 256);  // the low byte differs from the high one
    wide += low;
    return wide;
  }
  return out;
}

int OpenCVFlag(Channels channels, int reduction) {
  const bool gray = channels == Channels::kGray;
  switch (reduction) {
    case 2:
      return gray ? cv::IMREAD_REDUCED_GRAYSCALE_2 : cv::IMREAD_REDUCED_COLOR_2;
    case 4:
      return gray ? cv::IMREAD_REDUCED_GRAYSCALE_4 : cv::IMREAD_REDUCED_COLOR_4;
    case 8:
      return gray ? cv::IMREAD_REDUCED_GRAYSCALE_8 : cv::IMREAD_REDUCED_COLOR_8;
  }
  return gray ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR;
}

std::string Difference(const cv::Mat& got, const cv::Mat& expected) {
  if (got.size() != expected.size() || got.type() != expected.type()) {
    return "got " + std::to_string(got.cols) + " x " + std::to_string(got.rows) + " type " +
           std::to_string(got.type()) + ", expected " + std::to_string(expected.cols) + " x " +
           std::to_string(expected.rows) + " type " + std::to_string(expected.type());
  }
  if (got.empty()) return "";
  cv::Mat difference;
  cv::absdiff(got, expected, difference);
  const int differing = cv::countNonZero(difference.reshape(1));
  return differing == 0 ? "" : std::to_string(differing) + " samples differ";
}

namespace {

void Put16(std::vector<unsigned char>& out, size_t at, uint32_t v, bool little) {
  out[at + (little ? 0 : 1)] = static_cast<unsigned char>(v & 0xFF);
  out[at + (little ? 1 : 0)] = static_cast<unsigned char>(v >> 8);
}

void Put32(std::vector<unsigned char>& out, size_t at, uint32_t v, bool little) {
  for (int i = 0; i < 4; ++i) {
    out[at + (little ? i : 3 - i)] = static_cast<unsigned char>(v >> (8 * i));
  }
}

}  // namespace

std::vector<unsigned char> Tiff(bool littleEndian, const std::vector<ExifEntry>& entries,
                                size_t tail) {
  std::vector<unsigned char> out(8 + 2 + 12 * entries.size() + 4 + tail, 0);
  out[0] = out[1] = littleEndian ? 'I' : 'M';
  Put16(out, 2, 0x2A, littleEndian);
  Put32(out, 4, 8, littleEndian);
  Put16(out, 8, static_cast<uint32_t>(entries.size()), littleEndian);
  size_t at = 10;
  for (const ExifEntry& e : entries) {
    Put16(out, at, e.tag, littleEndian);
    Put16(out, at + 2, e.type, littleEndian);
    Put32(out, at + 4, e.count, littleEndian);
    if (e.type == 3 && e.count == 1) {
      Put16(out, at + 8, e.value, littleEndian);
    } else {
      Put32(out, at + 8, e.value, littleEndian);
    }
    at += 12;
  }
  return out;
}

std::vector<unsigned char> ExifBlock(const std::vector<unsigned char>& tiff) {
  const size_t length = 2 + 6 + tiff.size();
  std::vector<unsigned char> block = {0xFF,
                                      0xE1,
                                      static_cast<unsigned char>(length >> 8),
                                      static_cast<unsigned char>(length & 0xFF),
                                      'E',
                                      'x',
                                      'i',
                                      'f',
                                      0,
                                      0};
  block.insert(block.end(), tiff.begin(), tiff.end());
  return block;
}

std::vector<unsigned char> WithBlocksAfterStart(
    std::vector<unsigned char> jpeg, const std::vector<std::vector<unsigned char>>& blocks) {
  size_t at = 2;
  for (const std::vector<unsigned char>& b : blocks) {
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), b.begin(), b.end());
    at += b.size();
  }
  return jpeg;
}

namespace {

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

}  // namespace

std::vector<unsigned char> WritePng(const PngFile& file) {
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, Append, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(file.samples.cols),
               static_cast<png_uint_32>(file.samples.rows), file.depth, file.colorType,
               file.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!file.palette.empty()) {
    std::vector<png_color> colours;
    for (size_t i = 0; i + 2 < file.palette.size(); i += 3) {
      colours.push_back({file.palette[i], file.palette[i + 1], file.palette[i + 2]});
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  }
  if (!file.transparency.empty()) {
    png_set_tRNS(png, info, file.transparency.data(), static_cast<int>(file.transparency.size()),
                 nullptr);
  }
  if (file.transparentGray >= 0) {
    png_color_16 gray{};
    gray.gray = static_cast<png_uint_16>(file.transparentGray);
    png_set_tRNS(png, info, nullptr, 0, &gray);
  }
  if (!file.exif.empty()) {
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(file.exif.size()),
                   const_cast<png_bytep>(file.exif.data()));
  }
  png_write_info(png, info);
  if (file.depth < 8) png_set_packing(png);
  if (file.depth == 16) png_set_swap(png);
  std::vector<png_bytep> rows(static_cast<size_t>(file.samples.rows));
  for (int y = 0; y < file.samples.rows; ++y) {
    rows[y] = const_cast<png_bytep>(file.samples.ptr(y));
  }
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace quorvel::picture::testing
