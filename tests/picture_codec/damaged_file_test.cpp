// Damaged and cut-short files give an error that says so, never a crash or a half-gray picture;
// other formats without the OpenCV module beside the program give an error that names it.
#include <gtest/gtest.h>

#include <zlib.h>

#include <opencv2/imgcodecs.hpp>

#include "picture_codec/picture_decode.h"
#include "tests/picture_codec/test_pictures.h"

namespace quorvel::picture {
namespace {

using namespace testing;

std::vector<unsigned char> Cut(const std::vector<unsigned char>& bytes, size_t keep) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep)};
}

// The PNG with its IHDR chunk's width and height replaced (and its checksum made right again).
std::vector<unsigned char> WithPngSize(std::vector<unsigned char> png, uint32_t width,
                                       uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
  }
  const uLong crc = crc32(0, png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  return png;
}

// Where the JPEG's frame header (its SOF marker) starts.
size_t FrameHeader(const std::vector<unsigned char>& jpeg) {
  size_t at = 2;
  while (at + 9 < jpeg.size() && jpeg[at + 1] != 0xC0 && jpeg[at + 1] != 0xC2) {
    at += 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
  }
  return at;
}

// The JPEG with the frame header's height and width replaced.
std::vector<unsigned char> WithJpegSize(std::vector<unsigned char> jpeg, int width, int height) {
  const size_t at = FrameHeader(jpeg);
  jpeg[at + 5] = static_cast<unsigned char>(height >> 8);
  jpeg[at + 6] = static_cast<unsigned char>(height & 0xFF);
  jpeg[at + 7] = static_cast<unsigned char>(width >> 8);
  jpeg[at + 8] = static_cast<unsigned char>(width & 0xFF);
  return jpeg;
}

// The PNG with a text chunk after its pixels whose header claims `claimed` bytes, of which the
// file holds a few.
std::vector<unsigned char> WithHugeText(const std::vector<unsigned char>& png, uint32_t claimed) {
  std::vector<unsigned char> out(png.begin(), png.end() - 12);  // without IEND
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(claimed >> (24 - 8 * i)));
  for (const char c : std::string("tEXtComment")) out.push_back(static_cast<unsigned char>(c));
  out.push_back(0);
  for (const char c : std::string("a few words")) out.push_back(static_cast<unsigned char>(c));
  return out;
}

TEST(DamagedFile, GivesAnErrorThatSaysWhatIsWrong) {
  std::vector<unsigned char> jpeg, progressive, png;
  const cv::Mat picture = Drawn({300, 200}, CV_8UC3, 40);
  ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg));
  ASSERT_TRUE(cv::imencode(".jpg", picture, progressive, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}));
  ASSERT_TRUE(cv::imencode(".png", picture, png));
  std::vector<unsigned char> badPixels = png;
  badPixels[png.size() / 2] ^= 0x55;  // inside the pixel data: its checksum no longer holds
  std::vector<unsigned char> badHeader = jpeg;
  badHeader[FrameHeader(jpeg) + 4] = 9;  // 9 bits a sample
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* says;
  };
  const Case cases[] = {
      {"JPEG cut in the pixels", Cut(jpeg, jpeg.size() / 2), "damaged JPEG: the file is cut short"},
      {"JPEG cut in the headers", Cut(jpeg, 120), "damaged JPEG: the file is cut short"},
      {"JPEG cut after its start", Cut(jpeg, 3), "damaged JPEG"},
      {"progressive JPEG cut", Cut(progressive, progressive.size() * 2 / 3),
       "damaged JPEG: the file is cut short"},
      {"JPEG with a broken header", badHeader, "damaged JPEG"},
      {"JPEG claiming 60000 x 60000 pixels", WithJpegSize(jpeg, 60000, 60000),
       "more than a picture can have"},
      {"JPEG claiming no width", WithJpegSize(jpeg, 0, 200), "damaged JPEG"},
      // Held whole while its scans come in, it would need 600 MB before its data runs out.
      {"progressive JPEG claiming 14000 x 14000 pixels", WithJpegSize(progressive, 14000, 14000),
       "damaged JPEG: the picture is too large for the decoder's memory"},
      {"PNG cut in the pixels", Cut(png, png.size() / 2), "damaged PNG: the file is cut short"},
      {"PNG cut in the header", Cut(png, 20), "damaged PNG"},
      {"PNG with damaged pixel data", badPixels, "damaged PNG"},
      {"PNG claiming 100000 x 100000 pixels", WithPngSize(png, 100000, 100000),
       "more than a picture can have"},
      {"PNG claiming no width", WithPngSize(png, 0, 200), "damaged PNG"},
      // libpng is not let to allocate what the chunk claims before finding the file cut short.
      {"PNG with a text chunk claiming 1.8 GB", WithHugeText(png, 1849308197u),
       "damaged PNG: the file is cut short"},
  };
  for (const Case& c : cases) {
    for (const Channels channels : {Channels::kColor, Channels::kGray}) {
      cv::Mat got;
      std::string error;
      EXPECT_FALSE(DecodePicture(c.bytes, channels, 1, got, error)) << c.name;
      EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
  }
}

// This test program has no OpenCV module beside it: a BMP cannot be read, and the error says why.
TEST(OtherFormat, WithoutTheModuleGivesAnErrorThatNamesIt) {
  std::vector<unsigned char> bmp;
  ASSERT_TRUE(cv::imencode(".bmp", Drawn({8, 8}, CV_8UC3, 1), bmp));
  EXPECT_EQ(FormatOf(bmp), Format::kOther);
  cv::Mat got;
  std::string error;
  EXPECT_FALSE(DecodePicture(bmp, Channels::kColor, 1, got, error));
  EXPECT_NE(error.find("neither JPEG nor PNG"), std::string::npos) << error;
  EXPECT_NE(error.find("quorvel-opencv-codecs.so"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvel::picture
