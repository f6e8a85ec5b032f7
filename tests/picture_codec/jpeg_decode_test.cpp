// JPEG pictures decode to exactly the pixels cv::imdecode gives them: colour and gray, odd sizes,
// progressive and restart-marked files, every reduction, every EXIF orientation.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <opencv2/imgcodecs.hpp>

#include "picture_codec/picture_decode.h"
#include "tests/picture_codec/test_pictures.h"

namespace quorvel::picture {
namespace {

using namespace testing;

constexpr Channels kBoth[] = {Channels::kColor, Channels::kGray};
constexpr int kReductions[] = {1, 2, 4, 8};

// Decodes the bytes every way asked for and compares with OpenCV.
void ExpectAsOpenCVDecodes(const std::vector<unsigned char>& bytes, const std::string& label,
                           std::initializer_list<int> reductions = {1, 2, 4, 8}) {
  for (const Channels channels : kBoth) {
    for (const int reduction : reductions) {
      const cv::Mat expected = cv::imdecode(bytes, OpenCVFlag(channels, reduction));
      ASSERT_FALSE(expected.empty()) << label;
      cv::Mat got;
      std::string error;
      ASSERT_TRUE(DecodePicture(bytes, channels, reduction, got, error)) << label << ": " << error;
      EXPECT_EQ(Difference(got, expected), "")
          << label << (channels == Channels::kGray ? ", gray" : ", colour") << ", 1/" << reduction;
    }
  }
}

TEST(JpegDecode, GivesOpenCVsPixelsForEveryKindOfFile) {
  struct Case {
    const char* name;
    cv::Size size;
    int type;
    std::vector<int> params;
  };
  const Case cases[] = {
      {"colour", {640, 480}, CV_8UC3, {cv::IMWRITE_JPEG_QUALITY, 90}},
      {"colour, odd size", {641, 479}, CV_8UC3, {cv::IMWRITE_JPEG_QUALITY, 85}},
      {"colour, tall and narrow", {37, 203}, CV_8UC3, {}},
      {"colour, one pixel", {1, 1}, CV_8UC3, {}},
      {"colour, progressive", {333, 251}, CV_8UC3, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
      {"colour, optimized tables", {200, 150}, CV_8UC3, {cv::IMWRITE_JPEG_OPTIMIZE, 1}},
      {"colour, restart markers", {260, 99}, CV_8UC3, {cv::IMWRITE_JPEG_RST_INTERVAL, 3}},
      {"colour, own luma and chroma quality",
       {160, 120},
       CV_8UC3,
       {cv::IMWRITE_JPEG_LUMA_QUALITY, 60, cv::IMWRITE_JPEG_CHROMA_QUALITY, 30}},
      {"gray", {640, 480}, CV_8UC1, {cv::IMWRITE_JPEG_QUALITY, 92}},
      {"gray, odd size", {97, 63}, CV_8UC1, {}},
      {"gray, progressive", {211, 157}, CV_8UC1, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
  };
  int seed = 0;
  for (const Case& c : cases) {
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", Drawn(c.size, c.type, ++seed), jpeg, c.params)) << c.name;
    ExpectAsOpenCVDecodes(jpeg, c.name);
  }
}

// Frames from a webcam's motion-JPEG stream leave out the Huffman tables: the standard ones hold.
TEST(JpegDecode, FramesWithoutHuffmanTablesUseTheStandardOnes) {
  std::vector<unsigned char> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", Drawn({320, 240}, CV_8UC3, 5), jpeg));
  std::vector<unsigned char> stripped(jpeg.begin(), jpeg.begin() + 2);
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at + 1] != 0xDA) {
    const size_t length = (size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    if (jpeg[at + 1] != 0xC4) {
      stripped.insert(stripped.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                      jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    }
    at += 2 + length;
  }
  ASSERT_LT(stripped.size() + 100, jpeg.size()) << "the tables were taken out";
  stripped.insert(stripped.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  ExpectAsOpenCVDecodes(stripped, "no Huffman tables", {1, 2});
}

// A CMYK JPEG as Adobe's programs write it (inverted ink values), written with libjpeg here since
// OpenCV writes none.
std::vector<unsigned char> CmykJpeg(const cv::Mat& cmyk) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(cmyk.cols);
  info.image_height = static_cast<JDIMENSION>(cmyk.rows);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  info.write_Adobe_marker = TRUE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(cmyk.ptr(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<unsigned char> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

TEST(JpegDecode, CmykFilesAreConvertedAsOpenCVConvertsThem) {
  ExpectAsOpenCVDecodes(CmykJpeg(Drawn({123, 77}, CV_8UC4, 9)), "CMYK");
}

// EXIF orientation: every value, in both byte orders, on full and reduced decodes.
TEST(JpegDecode, ExifOrientationTurnsThePictureAsOpenCVTurnsIt) {
  std::vector<unsigned char> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", Drawn({161, 97}, CV_8UC3, 11), jpeg));
  for (const bool little : {false, true}) {
    for (int orientation = 0; orientation <= 9; ++orientation) {
      const std::vector<unsigned char> turned = WithBlocksAfterStart(
          jpeg, {ExifBlock(Tiff(little, {{0x0112, 3, 1, static_cast<uint32_t>(orientation)}}))});
      ExpectAsOpenCVDecodes(
          turned, "orientation " + std::to_string(orientation) + (little ? " (II)" : " (MM)"));
    }
  }
}

// Damaged EXIF blocks: OpenCV reads the directory up to the first entry whose value lies outside
// the block, takes the first orientation and the first APP1 block only. Whatever it makes of
// them, the decoder makes the same.
TEST(JpegDecode, DamagedExifBlocksAreReadAsOpenCVReadsThem) {
  std::vector<unsigned char> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", Drawn({90, 60}, CV_8UC3, 12), jpeg));
  const ExifEntry turn6{0x0112, 3, 1, 6};
  const ExifEntry turn3{0x0112, 3, 1, 3};
  struct Case {
    const char* name;
    std::vector<std::vector<unsigned char>> blocks;
  };
  const std::vector<unsigned char> xmp = {0xFF, 0xE1, 0, 10, 'h', 't', 't', 'p', ':', '/', '/', 0};
  std::vector<unsigned char> noMark = ExifBlock(Tiff(false, {turn6}));
  noMark[10 + 3] = 0x2B;  // not 42 after the byte order
  std::vector<unsigned char> oddOrder = ExifBlock(Tiff(false, {turn6}));
  oddOrder[10] = 'X';
  oddOrder[11] = 'X';
  std::vector<unsigned char> farDirectory = ExifBlock(Tiff(true, {turn6}));
  farDirectory[10 + 4] = 200;
  std::vector<unsigned char> cutDirectory = ExifBlock(Tiff(false, {turn6}));
  cutDirectory[10 + 9] = 5;  // five entries said, one there
  const Case cases[] = {
      {"make pointing outside, then orientation",
       {ExifBlock(Tiff(false, {{0x010F, 2, 6, 4000}, turn6}))}},
      {"make in bounds, then orientation", {ExifBlock(Tiff(false, {{0x010F, 2, 4, 8}, turn6}, 8))}},
      {"resolution pointing outside, then orientation",
       {ExifBlock(Tiff(true, {{0x011A, 5, 1, 34}, turn6}))}},
      {"white point half outside, then orientation",
       {ExifBlock(Tiff(true, {{0x013E, 5, 2, 40}, turn6}, 10))}},
      {"orientation, then a value outside", {ExifBlock(Tiff(true, {turn6, {0x0131, 2, 9, 999}}))}},
      {"two orientations", {ExifBlock(Tiff(false, {turn6, turn3}))}},
      {"unknown tags around",
       {ExifBlock(Tiff(true, {{0x9000, 7, 4, 1}, turn3, {0xA001, 3, 1, 1}}))}},
      {"no TIFF mark", {noMark}},
      {"neither II nor MM", {oddOrder}},
      {"directory outside", {farDirectory}},
      {"directory cut short", {cutDirectory}},
      {"XMP block first", {xmp, ExifBlock(Tiff(false, {turn6}))}},
      {"EXIF block empty", {{0xFF, 0xE1, 0, 8, 'E', 'x', 'i', 'f', 0, 0}}},
  };
  for (const Case& c : cases) {
    ExpectAsOpenCVDecodes(WithBlocksAfterStart(jpeg, c.blocks), c.name, {1, 2});
  }
}

// One thread's buffers serve pictures of every size and turn in a row; each comes out right.
TEST(JpegDecode, ReusedBuffersGiveEachPictureItsOwnPixels) {
  std::vector<unsigned char> big, small;
  ASSERT_TRUE(cv::imencode(".jpg", Drawn({640, 480}, CV_8UC3, 21), big));
  ASSERT_TRUE(cv::imencode(".jpg", Drawn({100, 80}, CV_8UC3, 22), small));
  const auto turned = [](const std::vector<unsigned char>& jpeg, uint32_t orientation) {
    return WithBlocksAfterStart(jpeg, {ExifBlock(Tiff(true, {{0x0112, 3, 1, orientation}}))});
  };
  struct Step {
    std::vector<unsigned char> bytes;
    Channels channels;
    int reduction;
  };
  const Step steps[] = {
      {big, Channels::kColor, 1},
      {turned(big, 6), Channels::kColor, 1},
      {big, Channels::kColor, 1},
      {turned(small, 7), Channels::kGray, 2},
      {turned(big, 3), Channels::kGray, 4},
      {small, Channels::kColor, 1},
      {turned(big, 8), Channels::kColor, 1},
  };
  DecodeBuffers buffers;
  int i = 0;
  for (const Step& s : steps) {
    cv::Mat got;
    std::string error;
    ASSERT_TRUE(DecodePicture(s.bytes, s.channels, s.reduction, buffers, got, error)) << error;
    EXPECT_EQ(Difference(got, cv::imdecode(s.bytes, OpenCVFlag(s.channels, s.reduction))), "")
        << "step " << i;
    ++i;
  }
}

}  // namespace
}  // namespace quorvel::picture
