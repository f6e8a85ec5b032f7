// Reading picture files for grading: JPEGs decoded at a reduced size that still covers the
// camera format, their EXIF orientation applied, and sheets photographed standing up refused.
#include "tools/grade/picture_file.h"

#include "template/orientation_mark.h"
#include "tests/grade/grade_fixture.h"

namespace {

using namespace quorvel::grade_testing;
using quorvel::JpegDecode;

// A baseline JPEG of `picture` with an EXIF block (APP1) that holds only the orientation tag,
// right after the start of image, as cameras write it.
std::vector<unsigned char> JpegWithOrientation(const cv::Mat& picture, int orientation) {
  std::vector<unsigned char> jpeg;
  EXPECT_TRUE(cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 92}));
  const std::vector<unsigned char> app1 = {
      0xFF, 0xE1,
      0x00, 34,  // APP1, length 34
      'E',  'x',
      'i',  'f',
      0,    0,  // EXIF header
      'M',  'M',
      0x00, 0x2A,
      0,    0,
      0,    8,     // big-endian TIFF, first IFD at 8
      0x00, 0x01,  // one entry:
      0x01, 0x12,
      0x00, 0x03,
      0,    0,
      0,    1,  // orientation, SHORT, one value
      0x00, static_cast<unsigned char>(orientation),
      0,    0,  //
      0,    0,
      0,    0,  // no next IFD
  };
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
  return jpeg;
}

class PictureFile : public GradeTool {
 protected:
  std::string WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
    return Write(name, std::string(bytes.begin(), bytes.end()));
  }
};

// The decoded size is what grading gets: the largest reduction that still holds 640 x 480 in
// both dimensions (rounded up, as the decoder does), whichever way round the picture lies.
TEST_F(PictureFile, JpegsAreDecodedAtTheLargestReductionThatCoversTheCameraFormat) {
  struct Case {
    cv::Size stored;
    cv::Size decoded;
  };
  const Case cases[] = {
      {{640, 480}, {640, 480}},    {{1278, 958}, {1278, 958}},  {{1279, 959}, {640, 480}},
      {{1280, 720}, {1280, 720}},  {{1920, 1080}, {960, 540}},  {{2592, 1944}, {648, 486}},
      {{4000, 3000}, {1000, 750}}, {{3000, 4000}, {750, 1000}}, {{5120, 3840}, {640, 480}},
      {{6000, 4000}, {750, 500}},
  };
  for (const Case& c : cases) {
    const std::string path = Picture("p.jpg", cv::Mat(c.stored, CV_8UC3, cv::Scalar(90, 120, 200)));
    cv::Mat read;
    std::string error;
    ASSERT_TRUE(quorvel::ReadPicture(path, JpegDecode::kReduced, read, &error)) << error;
    EXPECT_EQ(read.size(), c.decoded) << c.stored;
    ASSERT_TRUE(quorvel::ReadPicture(path, JpegDecode::kFullSize, read, &error)) << error;
    EXPECT_EQ(read.size(), c.stored);
  }
  // Other formats whose header gives the size are reduced alike (a PNG while it is read, the
  // others after OpenCV decoded them), in gray; kFullSize reads every pixel in colour.
  for (const char* name : {"p.png", "p.bmp", "p.tif", "p.ppm"}) {
    cv::Mat read;
    std::string error;
    const std::string path = Picture(name, cv::Mat(3000, 4001, CV_8UC3, cv::Scalar(90, 120, 200)));
    ASSERT_TRUE(quorvel::ReadPicture(path, JpegDecode::kReduced, read, &error)) << name << error;
    EXPECT_EQ(read.size(), cv::Size(1001, 750)) << name;
    EXPECT_EQ(read.type(), CV_8UC1) << name;
    ASSERT_TRUE(quorvel::ReadPicture(path, JpegDecode::kFullSize, read, &error)) << name << error;
    EXPECT_EQ(read.size(), cv::Size(4001, 3000)) << name;
    EXPECT_EQ(read.type(), CV_8UC3) << name;
  }
}

TEST_F(PictureFile, HeadersWithoutAFrameSizeAreNotTakenForOne) {
  std::vector<unsigned char> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(960, 1280, CV_8UC1, cv::Scalar(3)), jpeg));
  cv::Size size;
  ASSERT_TRUE(quorvel::JpegSize(jpeg, size));
  EXPECT_EQ(size, cv::Size(1280, 960));
  const std::vector<std::vector<unsigned char>> broken = {
      {},
      {0xFF, 0xD8},
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 8},                 // frame header cut short
      {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0, 0, 0, 0, 0},     // impossible length
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 8, 0, 0, 0, 0, 3},  // zero height and width
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
      std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 20),
  };
  for (const std::vector<unsigned char>& bytes : broken) {
    cv::Size none(-1, -1);
    EXPECT_FALSE(quorvel::JpegSize(bytes, none)) << bytes.size();
    EXPECT_EQ(none, cv::Size(-1, -1));
  }
}

// A camera held upright stores the picture sideways and says in EXIF how to turn it; the reduced
// decode turns it as the full one does, and the sheet is graded.
TEST_F(PictureFile, ExifOrientationIsAppliedOnEveryDecode) {
  cv::Mat large;
  cv::resize(view_, large, {4000, 3000}, 0, 0, cv::INTER_LINEAR);
  struct Case {
    int orientation;
    int turn;  // how the stored pixels are turned from the upright view; -1: not at all
  };
  // 6: shown turned clockwise; 8: counter-clockwise; 3: half a turn.
  const Case cases[] = {{6, cv::ROTATE_90_COUNTERCLOCKWISE},
                        {8, cv::ROTATE_90_CLOCKWISE},
                        {3, cv::ROTATE_180},
                        {1, -1}};
  for (const Case& c : cases) {
    cv::Mat stored;
    if (c.turn >= 0) {
      cv::rotate(large, stored, c.turn);
    } else {
      stored = large;
    }
    const std::string path = WriteBytes("turned" + std::to_string(c.orientation) + ".jpg",
                                        JpegWithOrientation(stored, c.orientation));
    for (const JpegDecode decode : {JpegDecode::kReduced, JpegDecode::kFullSize}) {
      cv::Mat read;
      std::string error;
      ASSERT_TRUE(quorvel::ReadPicture(path, decode, read, &error)) << error;
      EXPECT_EQ(read.size(),
                decode == JpegDecode::kReduced ? cv::Size(1000, 750) : cv::Size(4000, 3000))
          << c.orientation;
    }
  }
  const ToolRun r = Grade(Path("turned6.jpg") + " " + Path("turned8.jpg") + " " +
                          Path("turned3.jpg") + " " + Path("turned1.jpg"));
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string ok = std::string(">ok\t10.5\t") + kLetters;
  EXPECT_EQ(r.out, Line("turned6.jpg", ok) + Line("turned8.jpg", ok) + Line("turned3.jpg", ok) +
                       Line("turned1.jpg", ok));
}

// Without an orientation tag a sideways photo shows the square standing up: it is named, not
// graded on a squeezed picture.
TEST_F(PictureFile, ASheetStandingUpIsNotGraded) {
  cv::Mat sideways;
  cv::rotate(view_, sideways, cv::ROTATE_90_CLOCKWISE);
  cv::Mat large;
  cv::resize(sideways, large, {1920, 2560}, 0, 0, cv::INTER_LINEAR);
  const std::string upright = Picture("scan.png", view_);
  const std::string portrait = Picture("portrait.jpg", large);
  const ToolRun r =
      Grade("--exam Quiz --book " + Path("book.sqlite") + " " + portrait + " " + upright);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, Line("portrait.jpg", "portrait") +
                       Line("scan.png", std::string(">ok\t10.5\t") + kLetters));
  EXPECT_NE(r.err.find(portrait + ": the sheet stands taller than wide"), std::string::npos)
      << r.err;
}

// A portrait photo of a sheet that carries the orientation mark, without an orientation tag: the
// sheet stands on its side, and the mark tells which quarter turn shows it as printed. The line
// and the CSV row say the turn; without the mark in the template the photo is named as before.
TEST_F(PictureFile, AMarkedSheetOnItsSideIsGradedInTheTurnItsMarkShows) {
  cv::Mat sheet = quorvel::synthetic::DrawSheet(questions_, kFilled);
  const cv::Mat unmarked = sheet.clone();
  const quorvel::OrientationMark mark = quorvel::synthetic::MakeOrientationMark();
  quorvel::synthetic::DrawOrientationMark(sheet, mark);
  std::string plain = "Test sheet\n";
  for (const quorvel::QuestionItem& q : questions_) plain += *quorvel::FormatQuestionLine(q) + "\n";
  plain += *quorvel::FormatOrientationLine(mark) + "\n";
  const quorvel::ScrambleResult scrambled = quorvel::ScrambleTemplateText(plain);
  ASSERT_TRUE(scrambled.ok);
  const std::string markedTemplate = Write("marked.jpg.dat", scrambled.data);

  const auto photo = [&](const std::string& name, const cv::Mat& flat, int turn) {
    cv::Mat lying;
    cv::rotate(quorvel::synthetic::ViewSheet(flat, quorvel::synthetic::DefaultQuad()), lying, turn);
    cv::Mat large;
    cv::resize(lying, large, {1920, 2560}, 0, 0, cv::INTER_LINEAR);
    return Picture(name, large);
  };
  // Lying a quarter turn counter-clockwise, the picture must be turned clockwise by 90 degrees.
  const std::string left = photo("left.jpg", sheet, cv::ROTATE_90_COUNTERCLOCKWISE);
  const std::string right = photo("right.jpg", sheet, cv::ROTATE_90_CLOCKWISE);
  const std::string bare = photo("bare.jpg", unmarked, cv::ROTATE_90_CLOCKWISE);
  const std::string scan =
      Picture("scan.png", quorvel::synthetic::ViewSheet(sheet, quorvel::synthetic::DefaultQuad()));
  const ToolRun r = Grade("--template " + markedTemplate + " --csv " + Path("out.csv") + " " +
                          left + " " + right + " " + scan + " " + bare);
  EXPECT_EQ(r.code, 1) << r.err;  // the sheet without its mark is not taken
  const std::string ok = std::string(">ok\t10.5\t") + kLetters;
  EXPECT_EQ(r.out, Line("left.jpg", ok + "\tturned 90") + Line("right.jpg", ok + "\tturned 270") +
                       Line("scan.png", ok) + Line("bare.jpg", "no orientation mark"));
  EXPECT_NE(r.err.find(left + ": the sheet lay a quarter turn round (its orientation mark says "
                              "so); graded with the picture turned 90 degrees clockwise"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(right + ": the sheet lay a quarter turn round"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(scan + ": the sheet lay"), std::string::npos) << r.err;

  std::istringstream csv(ReadFile(dir_ / "out.csv"));
  std::vector<std::string> rows;
  for (std::string row; std::getline(csv, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 5u);
  const auto endsIn = [](const std::string& row, const std::string& end) {
    return row.size() >= end.size() && row.compare(row.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_EQ(rows[0].rfind("file,status,score,q1,q1_points,", 0), 0u) << rows[0];
  EXPECT_TRUE(endsIn(rows[0], ",q12,q12_points,turn,uncertain")) << rows[0];
  EXPECT_EQ(rows[1].rfind(left + ",>ok,10.5,A,2.0,", 0), 0u) << rows[1];
  EXPECT_TRUE(endsIn(rows[1], ",90,")) << rows[1];
  EXPECT_TRUE(endsIn(rows[2], ",270,")) << rows[2];
  EXPECT_TRUE(endsIn(rows[3], ",0,")) << rows[3];
  EXPECT_EQ(rows[4], bare + ",no orientation mark," + std::string(24, ',') + ",,");

  // The template without the mark takes the sheet as it lies: standing up, it is not graded.
  const ToolRun plainRun = Grade(left);
  EXPECT_EQ(plainRun.code, 1) << plainRun.err;
  EXPECT_EQ(plainRun.out, Line("left.jpg", "portrait"));
}

// Files are read in one go when their size is known; a pipe (as `<(cat photo.jpg)` hands the
// program) has none and is read to its end all the same.
TEST_F(PictureFile, PicturesFromAPipeAreReadWhole) {
  const cv::Mat picture(480, 640, CV_8UC3, cv::Scalar(40, 80, 120));
  std::vector<unsigned char> png;
  ASSERT_TRUE(cv::imencode(".png", picture, png));
  ASSERT_LT(png.size(), 4096u);  // fits into the pipe before anyone reads
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], png.data(), png.size()), static_cast<ssize_t>(png.size()));
  close(ends[1]);
  cv::Mat read;
  std::string error;
  const bool ok = quorvel::ReadPicture("/dev/fd/" + std::to_string(ends[0]), JpegDecode::kReduced,
                                       read, &error);
  close(ends[0]);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(read.size(), picture.size());
  EXPECT_EQ(cv::norm(read, picture, cv::NORM_INF), 0.0);
}

}  // namespace
