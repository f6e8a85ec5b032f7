// PNG pictures decode to exactly the pixels cv::imdecode gives them, whatever their bit depth,
// colour type, transparency or interlacing; PNG files written decode to the picture written.
#include <gtest/gtest.h>

#include <png.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "picture_codec/picture_decode.h"
#include "picture_codec/png_encode.h"
#include "tests/picture_codec/test_pictures.h"

namespace quorvel::picture {
namespace {

using namespace testing;

void ExpectAsOpenCVDecodes(const std::vector<unsigned char>& png, const std::string& label) {
  ASSERT_FALSE(png.empty()) << label;
  for (const Channels channels : {Channels::kColor, Channels::kGray}) {
    const cv::Mat expected = cv::imdecode(png, OpenCVFlag(channels, 1));
    ASSERT_FALSE(expected.empty()) << label;
    cv::Mat got;
    std::string error;
    ASSERT_TRUE(DecodePicture(png, channels, 1, got, error)) << label << ": " << error;
    EXPECT_EQ(Difference(got, expected), "")
        << label << (channels == Channels::kGray ? ", gray" : ", colour");
  }
}

// A PNG file of samples in file order, without palette, transparency or EXIF.
PngFile Kind(const cv::Mat& samples, int colorType, int depth, bool interlaced) {
  PngFile file;
  file.samples = samples;
  file.colorType = colorType;
  file.depth = depth;
  file.interlaced = interlaced;
  return file;
}

TEST(PngDecode, FilesOpenCVWritesGiveOpenCVsPixels) {
  struct Case {
    const char* name;
    cv::Size size;
    int type;
    std::vector<int> params;
  };
  const Case cases[] = {
      {"gray 8-bit", {64, 48}, CV_8UC1, {}},
      {"gray 16-bit", {33, 17}, CV_16UC1, {}},
      {"colour 8-bit", {65, 47}, CV_8UC3, {cv::IMWRITE_PNG_COMPRESSION, 9}},
      {"colour 16-bit", {40, 30}, CV_16UC3, {}},
      {"colour with alpha 8-bit", {31, 29}, CV_8UC4, {}},
      {"colour with alpha 16-bit", {12, 9}, CV_16UC4, {}},
      {"one bit a pixel", {50, 21}, CV_8UC1, {cv::IMWRITE_PNG_BILEVEL, 1}},
  };
  int seed = 100;
  for (const Case& c : cases) {
    std::vector<unsigned char> png;
    ASSERT_TRUE(cv::imencode(".png", Drawn(c.size, c.type, ++seed), png, c.params)) << c.name;
    ExpectAsOpenCVDecodes(png, c.name);
  }
}

// Kinds OpenCV does not write, written with libpng.
TEST(PngDecode, OtherKindsOfFilesGiveOpenCVsPixels) {
  const cv::Mat gray = Drawn({37, 23}, CV_8UC1, 1);
  const cv::Mat gray16 = Drawn({37, 23}, CV_16UC1, 2);
  cv::Mat rgb;
  cv::cvtColor(Drawn({37, 23}, CV_8UC3, 3), rgb, cv::COLOR_BGR2RGB);
  cv::Mat rgba;
  cv::cvtColor(Drawn({37, 23}, CV_8UC4, 4), rgba, cv::COLOR_BGRA2RGBA);
  cv::Mat grayAlpha;
  cv::merge(std::vector<cv::Mat>{gray, Drawn({37, 23}, CV_8UC1, 5)}, grayAlpha);
  cv::Mat grayAlpha16;
  cv::merge(std::vector<cv::Mat>{gray16, Drawn({37, 23}, CV_16UC1, 6)}, grayAlpha16);
  cv::Mat twoBits = gray / 64;
  cv::Mat indices = gray / 16;  // 16 palette entries
  std::vector<unsigned char> palette;
  for (int i = 0; i < 16; ++i) {
    palette.insert(palette.end(),
                   {static_cast<unsigned char>(i * 16), static_cast<unsigned char>(255 - i * 9),
                    static_cast<unsigned char>(i * i)});
  }
  std::vector<unsigned char> alphas(16);
  for (int i = 0; i < 16; ++i) alphas[i] = static_cast<unsigned char>(i * 17);
  PngFile withPalette = Kind(indices, PNG_COLOR_TYPE_PALETTE, 8, false);
  withPalette.palette = palette;
  PngFile transparentPalette = Kind(indices, PNG_COLOR_TYPE_PALETTE, 4, true);
  transparentPalette.palette = palette;
  transparentPalette.transparency = alphas;
  PngFile transparentGray = Kind(gray, PNG_COLOR_TYPE_GRAY, 8, false);
  transparentGray.transparentGray = 128;
  struct Case {
    const char* name;
    PngFile file;
  };
  const Case cases[] = {
      {"gray, interlaced", Kind(gray, PNG_COLOR_TYPE_GRAY, 8, true)},
      {"gray 16-bit, interlaced", Kind(gray16, PNG_COLOR_TYPE_GRAY, 16, true)},
      {"colour, interlaced", Kind(rgb, PNG_COLOR_TYPE_RGB, 8, true)},
      {"colour with alpha, interlaced", Kind(rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, true)},
      {"gray with alpha", Kind(grayAlpha, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false)},
      {"gray with alpha 16-bit", Kind(grayAlpha16, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false)},
      {"gray 2-bit", Kind(twoBits, PNG_COLOR_TYPE_GRAY, 2, false)},
      {"palette", withPalette},
      {"palette 4-bit, transparent, interlaced", transparentPalette},
      {"gray with a transparent value", transparentGray},
  };
  for (const Case& c : cases) ExpectAsOpenCVDecodes(WritePng(c.file), c.name);
}

// The block averages of `whole` (r x r pixels each; partial blocks at the sides averaged over the
// pixels they hold), as the decoder makes them while it reads the rows.
cv::Mat BlockAverages(const cv::Mat& whole, int r) {
  const int channels = whole.channels();
  cv::Mat out((whole.rows + r - 1) / r, (whole.cols + r - 1) / r, whole.type());
  for (int oy = 0; oy < out.rows; ++oy) {
    for (int ox = 0; ox < out.cols; ++ox) {
      const cv::Rect block = cv::Rect(ox * r, oy * r, r, r) & cv::Rect({}, whole.size());
      for (int c = 0; c < channels; ++c) {
        uint32_t sum = 0;
        for (int y = block.y; y < block.br().y; ++y) {
          for (int x = block.x; x < block.br().x; ++x) sum += whole.ptr(y)[x * channels + c];
        }
        const auto n = static_cast<uint32_t>(block.area());
        out.ptr(oy)[ox * channels + c] = static_cast<unsigned char>((sum + n / 2) / n);
      }
    }
  }
  return out;
}

// Reduced, a PNG is averaged block by block while its rows are read (an interlaced one after it
// was decoded whole): the pixels of the whole decode, reduced.
TEST(PngDecode, ReducedDecodesAverageTheWholePicturesBlocks) {
  cv::Mat rgb;
  cv::cvtColor(Drawn({203, 117}, CV_8UC3, 11), rgb, cv::COLOR_BGR2RGB);
  const cv::Mat gray16 = Drawn({96, 64}, CV_16UC1, 12);
  struct Case {
    const char* name;
    PngFile file;
  };
  const Case cases[] = {
      {"colour", Kind(rgb, PNG_COLOR_TYPE_RGB, 8, false)},
      {"gray 16-bit", Kind(gray16, PNG_COLOR_TYPE_GRAY, 16, false)},
      {"colour, interlaced", Kind(rgb, PNG_COLOR_TYPE_RGB, 8, true)},
  };
  for (const Case& c : cases) {
    const std::vector<unsigned char> png = WritePng(c.file);
    for (const Channels channels : {Channels::kColor, Channels::kGray}) {
      cv::Mat whole;
      std::string error;
      ASSERT_TRUE(DecodePicture(png, channels, 1, whole, error)) << c.name << error;
      for (const int r : {2, 4, 8}) {
        SCOPED_TRACE(std::string(c.name) + ", 1/" + std::to_string(r) +
                     (channels == Channels::kGray ? ", gray" : ", colour"));
        cv::Mat reduced;
        ASSERT_TRUE(DecodePicture(png, channels, r, reduced, error)) << error;
        cv::Mat expected;
        if (c.file.interlaced) {
          cv::resize(whole, expected, reduced.size(), 0, 0, cv::INTER_AREA);
        } else {
          expected = BlockAverages(whole, r);
        }
        EXPECT_EQ(Difference(reduced, expected), "");
      }
    }
  }
}

// An eXIf chunk turns the picture as OpenCV turns it.
TEST(PngDecode, ExifChunksTurnThePictureAsOpenCVTurnsIt) {
  cv::Mat rgb;
  cv::cvtColor(Drawn({29, 13}, CV_8UC3, 7), rgb, cv::COLOR_BGR2RGB);
  for (const bool little : {false, true}) {
    for (uint32_t orientation = 1; orientation <= 8; ++orientation) {
      PngFile file;
      file.samples = rgb;
      file.colorType = PNG_COLOR_TYPE_RGB;
      file.exif = Tiff(little, {{0x0112, 3, 1, orientation}});
      ExpectAsOpenCVDecodes(WritePng(file), "orientation " + std::to_string(orientation));
    }
  }
}

// Written files decode to the picture written, with every setting the programs use.
TEST(PngEncode, FilesDecodeToThePictureWritten) {
  PngOptions small;  // the results book's sheet pictures
  small.level = 9;
  small.runLengths = true;
  PngOptions general;
  general.level = 6;
  general.runLengths = false;
  const int types[] = {CV_8UC1, CV_8UC3, CV_8UC4, CV_16UC1, CV_16UC3, CV_16UC4};
  int seed = 300;
  for (const int type : types) {
    for (const PngOptions& options : {PngOptions{}, small, general}) {
      const cv::Mat picture = Drawn({53, 31}, type, ++seed);
      std::vector<unsigned char> png;
      std::string error;
      ASSERT_TRUE(EncodePng(picture, options, png, error)) << error;
      EXPECT_EQ(Difference(cv::imdecode(png, cv::IMREAD_UNCHANGED), picture), "")
          << "type " << type << ", level " << options.level;
    }
  }
}

TEST(PngEncode, PicturesPngCannotHoldAreRefused) {
  std::vector<unsigned char> png;
  std::string error;
  EXPECT_FALSE(EncodePng(cv::Mat(), {}, png, error));
  EXPECT_FALSE(EncodePng(cv::Mat(4, 4, CV_32FC1), {}, png, error));
  EXPECT_FALSE(EncodePng(cv::Mat(4, 4, CV_8UC2), {}, png, error));
  EXPECT_NE(error.find("gray, BGR or BGRA"), std::string::npos) << error;
  PngOptions tooMuch;
  tooMuch.level = 10;
  EXPECT_FALSE(EncodePng(cv::Mat(4, 4, CV_8UC1), tooMuch, png, error));
}

}  // namespace
}  // namespace quorvel::picture
