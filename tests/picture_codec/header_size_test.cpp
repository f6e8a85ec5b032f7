// The picture size read from the headers of the formats OpenCV decodes for us, as the files that
// OpenCV writes give it, and nothing from headers that are cut short or of other formats.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "picture_codec/header_size.h"
#include "tests/picture_codec/test_pictures.h"

namespace quorvel::picture {
namespace {

using namespace testing;

TEST(HeaderSize, FilesOpenCVWritesGiveTheirSize) {
  struct Case {
    const char* extension;
    int type;
    std::vector<int> params;
    const char* format;
  };
  const Case cases[] = {
      {".png", CV_8UC3, {}, "PNG"},
      {".bmp", CV_8UC3, {}, "BMP"},
      {".bmp", CV_8UC1, {}, "BMP"},
      {".tif", CV_8UC3, {}, "TIFF"},
      {".tif", CV_16UC1, {}, "TIFF"},
      {".webp", CV_8UC3, {cv::IMWRITE_WEBP_QUALITY, 80}, "WebP"},
      {".webp", CV_8UC3, {cv::IMWRITE_WEBP_QUALITY, 101}, "WebP"},  // lossless
      {".ppm", CV_8UC3, {}, "PNM"},
      {".pgm", CV_8UC1, {}, "PNM"},
      {".pbm", CV_8UC1, {}, "PNM"},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(cv::imencode(c.extension, Drawn({1237, 523}, c.type, 9), bytes, c.params))
        << c.extension;
    HeaderSize size;
    ASSERT_TRUE(ReadHeaderSize(bytes, size)) << c.extension;
    EXPECT_STREQ(size.format, c.format);
    EXPECT_EQ(size.width, 1237u) << c.extension;
    EXPECT_EQ(size.height, 523u) << c.extension;
  }
}

TEST(HeaderSize, TiffEitherWayRoundWithShortOrLongSizes) {
  for (const bool little : {true, false}) {
    const std::vector<unsigned char> tiff =
        Tiff(little, {{254, 4, 1, 0}, {256, 3, 1, 40000}, {257, 4, 1, 3000000}});
    HeaderSize size;
    ASSERT_TRUE(ReadHeaderSize(tiff, size)) << little;
    EXPECT_EQ(size.width, 40000u);
    EXPECT_EQ(size.height, 3000000u);
  }
}

TEST(HeaderSize, NothingFromOtherOrCutHeaders) {
  std::vector<unsigned char> jpeg, png, bmp;
  ASSERT_TRUE(cv::imencode(".jpg", Drawn({64, 48}, CV_8UC3, 1), jpeg));
  ASSERT_TRUE(cv::imencode(".png", Drawn({64, 48}, CV_8UC3, 1), png));
  ASSERT_TRUE(cv::imencode(".bmp", Drawn({64, 48}, CV_8UC3, 1), bmp));
  const auto cut = [](const std::vector<unsigned char>& b, size_t n) {
    return std::vector<unsigned char>(b.begin(), b.begin() + n);
  };
  const std::vector<unsigned char> tiffWithoutHeight = Tiff(true, {{256, 3, 1, 640}});
  const std::vector<unsigned char> tiffCut = cut(Tiff(true, {{256, 3, 1, 6}, {257, 3, 1, 4}}), 20);
  const std::string pnm = "P5\n# a comment\n640";
  const std::vector<std::vector<unsigned char>> cases = {
      {},
      jpeg,
      cut(png, 20),
      cut(bmp, 20),
      tiffWithoutHeight,
      tiffCut,
      {pnm.begin(), pnm.end()},
      {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    HeaderSize size;
    EXPECT_FALSE(ReadHeaderSize(cases[i], size)) << "case " << i;
  }
  // A comment between the numbers of a PNM header is skipped.
  const std::string commented = "P6\n# made by hand\n640 # wide\n480\n255\n";
  HeaderSize size;
  ASSERT_TRUE(ReadHeaderSize(
      {reinterpret_cast<const unsigned char*>(commented.data()), commented.size()}, size));
  EXPECT_EQ(size.width, 640u);
  EXPECT_EQ(size.height, 480u);
}

}  // namespace
}  // namespace quorvel::picture
