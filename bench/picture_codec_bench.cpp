// The picture codec against OpenCV's image codecs on the pictures the grader meets: a webcam
// frame decoded whole in colour, a 12 MP photo decoded at a quarter of its size in gray, and a
// straightened sheet written as PNG the way the results book keeps it. Both give the same pixels
// (tests/picture_codec); the codec's gain is mostly at start-up, where it spares the grader the
// image codecs' 140 libraries, and here in the decode target it keeps from picture to picture.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "picture_codec/picture_decode.h"
#include "picture_codec/png_encode.h"

namespace quorvel::picture {
namespace {

// A picture with the detail and grain of a photo, so that JPEG has something to keep.
cv::Mat Grainy(cv::Size size, int type) {
  cv::Mat picture(size, type);
  cv::RNG rng(7);
  rng.fill(picture, cv::RNG::NORMAL, 128, 40);
  cv::Mat gradient(size, type);
  for (int y = 0; y < size.height; ++y)
    gradient.row(y).setTo(cv::Scalar::all(y * 255.0 / size.height));
  cv::addWeighted(picture, 0.3, gradient, 0.7, 0, picture);
  return picture;
}

std::vector<unsigned char> Jpeg(cv::Size size) {
  std::vector<unsigned char> jpeg;
  cv::imencode(".jpg", Grainy(size, CV_8UC3), jpeg, {cv::IMWRITE_JPEG_QUALITY, 90});
  return jpeg;
}

struct Case {
  cv::Size size;
  Channels channels;
  int reduction;
  int openCVFlag;
};
const Case kCases[] = {
    {{640, 480}, Channels::kColor, 1, cv::IMREAD_COLOR},
    {{4000, 3000}, Channels::kGray, 4, cv::IMREAD_REDUCED_GRAYSCALE_4},
};

void BM_DecodeOpenCV(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const std::vector<unsigned char> jpeg = Jpeg(c.size);
  for (auto _ : state) {
    cv::Mat picture = cv::imdecode(jpeg, c.openCVFlag);
    benchmark::DoNotOptimize(picture.data);
  }
}
BENCHMARK(BM_DecodeOpenCV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeCodec(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const std::vector<unsigned char> jpeg = Jpeg(c.size);
  DecodeBuffers buffers;  // kept from picture to picture, as each grading thread keeps them
  std::string error;
  for (auto _ : state) {
    cv::Mat picture;
    if (!DecodePicture(jpeg, c.channels, c.reduction, buffers, picture, error)) {
      return state.SkipWithError(error.c_str());
    }
    benchmark::DoNotOptimize(picture.data);
  }
}
BENCHMARK(BM_DecodeCodec)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A straightened sheet in 16 gray levels, as the results book keeps it.
cv::Mat SheetInLevels() {
  cv::Mat sheet = Grainy({640, 480}, CV_8UC1);
  sheet.forEach<uchar>([](uchar& v, const int*) { v = static_cast<uchar>(v / 16 * 17); });
  return sheet;
}

void BM_EncodePngOpenCV(benchmark::State& state) {
  const cv::Mat sheet = SheetInLevels();
  std::vector<unsigned char> png;
  for (auto _ : state) {
    cv::imencode(
        ".png", sheet, png,
        {cv::IMWRITE_PNG_COMPRESSION, 9, cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_RLE});
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_EncodePngOpenCV)->Unit(benchmark::kMillisecond);

void BM_EncodePngCodec(benchmark::State& state) {
  const cv::Mat sheet = SheetInLevels();
  std::vector<unsigned char> png;
  std::string error;
  PngOptions options;
  options.level = 9;
  options.runLengths = true;
  for (auto _ : state) {
    if (!EncodePng(sheet, options, png, error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(BM_EncodePngCodec)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel::picture

BENCHMARK_MAIN();
