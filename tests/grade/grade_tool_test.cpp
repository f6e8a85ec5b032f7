// Runs quorvel-grade as a teacher would, on a template, a key and pictures written by the test.
#include "engine/review_picture.h"
#include "tests/grade/grade_fixture.h"

namespace {

using namespace quorvel::grade_testing;

TEST_F(GradeTool, GradesAnUprightScan) {
  const std::string scan = Picture("scan.png", view_);
  const ToolRun r = Grade(scan);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, Line("scan.png", std::string(">ok\t10.5\t") + kLetters));
}

// A photo of another size is scaled to the camera format first; a JPEG reads the same.
TEST_F(GradeTool, ScalesLargerAndSmallerPictures) {
  cv::Mat large, small;
  cv::resize(view_, large, {1280, 960}, 0, 0, cv::INTER_NEAREST);
  cv::resize(view_, small, {480, 360}, 0, 0, cv::INTER_AREA);
  const std::string a = Picture("large.png", large);
  const std::string b = Picture("photo.jpg", large);
  const ToolRun r = Grade(a + " " + b);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, Line("large.png", std::string(">ok\t10.5\t") + kLetters) +
                       Line("photo.jpg", std::string(">ok\t10.5\t") + kLetters));
  Picture("small.png", small);
  EXPECT_NE(Grade(Path("small.png")).out.find(">ok"), std::string::npos);
}

// Formats other than JPEG and PNG are read through OpenCV's image codecs, which the program
// opens from its module (beside it in the build tree) only when such a picture comes.
TEST_F(GradeTool, OtherFormatsAreGradedAsPngIs) {
  const std::string bmp = Picture("scan.bmp", view_);
  const std::string tiff = Picture("scan.tif", view_);
  const std::string png = Picture("scan.png", view_);
  const ToolRun r = Grade(bmp + " " + tiff + " " + png);
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string ok = std::string(">ok\t10.5\t") + kLetters;
  EXPECT_EQ(r.out, Line("scan.bmp", ok) + Line("scan.tif", ok) + Line("scan.png", ok));
}

// The shell command that limits the program run after it to `megabytes` of address space. Not
// under AddressSanitizer, whose shadow memory alone takes terabytes of address space.
std::string AddressSpaceLimit(int megabytes) {
#if defined(__SANITIZE_ADDRESS__)
  (void)megabytes;
  return "";
#else
  return "ulimit -v " + std::to_string(megabytes * 1024) + "; ";
#endif
}

// Little-endian values as picture headers store them.
void PutLittle(std::string& bytes, uint32_t value, int n) {
  for (int i = 0; i < n; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A TIFF header of one 8-bit gray picture whose strip is a few bytes.
std::string TiffHeader(uint32_t width, uint32_t height) {
  std::string b = "II*";
  b += '\0';
  PutLittle(b, 8, 4);  // the first picture's entries
  const uint32_t entries[][3] = {{256, 4, width}, {257, 4, height}, {258, 3, 8},
                                 {259, 3, 1},     {262, 3, 1},      {273, 4, 200},
                                 {277, 3, 1},     {278, 4, height}, {279, 4, 16}};
  PutLittle(b, std::size(entries), 2);
  for (const auto& e : entries) {
    PutLittle(b, e[0], 2);
    PutLittle(b, e[1], 2);
    PutLittle(b, 1, 4);
    PutLittle(b, e[2], 4);
  }
  PutLittle(b, 0, 4);  // no further picture
  b.resize(216, '\x80');
  return b;
}

// A BMP header of a 24-bit picture, followed by a few bytes of pixels.
std::string BmpHeader(int32_t width, int32_t height) {
  std::string b = "BM";
  PutLittle(b, 70, 4);  // file size, as written
  PutLittle(b, 0, 4);
  PutLittle(b, 54, 4);  // pixels
  PutLittle(b, 40, 4);  // info header
  PutLittle(b, static_cast<uint32_t>(width), 4);
  PutLittle(b, static_cast<uint32_t>(height), 4);
  PutLittle(b, 1, 2);
  PutLittle(b, 24, 2);
  PutLittle(b, 0, 4);  // not compressed
  b.resize(70, '\x80');
  return b;
}

// A small file whose header claims a huge picture is refused from the header, before memory is
// taken for its pixels: the program runs within a limit of 1 GB of address space, where the
// decoder would have asked for 1 to 3 GB. The other pictures are still graded.
TEST_F(GradeTool, PicturesTooLargeForTheirHeaderAreRefusedBeforeDecoding) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"huge.tif", TiffHeader(32000, 32000), "TIFF header: 32000 x 32000 pixels"},
      {"wide.tif", TiffHeader(1u << 21, 16), "TIFF header: 2097152 x 16 pixels"},
      {"huge.bmp", BmpHeader(32000, 32000), "BMP header: 32000 x 32000 pixels"},
      {"upside.bmp", BmpHeader(20000, -20000), "BMP header: 20000 x 20000 pixels"},
  };
  const std::string scan = Picture("scan.png", view_);
  env_ = AddressSpaceLimit(1000);
  for (const Case& c : cases) {
    const std::string path = Write(c.name, c.bytes);
    const ToolRun r = Grade(path + " " + scan);
    EXPECT_EQ(r.code, 2) << c.name;
    EXPECT_EQ(r.err, "quorvel-grade: " + path +
                         ": cannot read the picture: the picture is too large (" + c.says +
                         " is more than a picture can have)\n")
        << c.name;
    EXPECT_EQ(r.out,
              Line(c.name, "unreadable") + Line("scan.png", std::string(">ok\t10.5\t") + kLetters))
        << c.name;
  }
}

// A format whose header is not read here (Sun raster) is held to the same limit by OpenCV's own
// check, which the program sets before it loads OpenCV's codecs (OpenCV's default limit lets
// 2^30 pixels through: 1.2 GB in colour for this one).
TEST_F(GradeTool, OtherFormatsAreHeldToTheSameLimitByOpenCV) {
  std::string raster;
  for (const uint32_t v : {0x59A66A95u, 20000u, 20000u, 8u, 0u, 1u, 0u, 0u}) {
    for (int shift = 24; shift >= 0; shift -= 8) raster += static_cast<char>((v >> shift) & 0xFF);
  }
  raster.resize(64, '\x80');
  const std::string path = Write("huge.ras", raster);
  env_ = AddressSpaceLimit(1000);
  const ToolRun r = Grade(path);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "quorvel-grade: " + path +
                       ": cannot read the picture: the picture is too large (more pixels than a "
                       "picture can have)\n");
}

// A large PNG is reduced while it is read: the program never holds its whole picture. Two
// threads grade pictures of 8000 x 6000 pixels (144 MB each in colour, as they were decoded
// before) within 250 MB of address space (the program takes about 150 MB of it for its libraries
// and threads), and read them as the camera-size picture.
TEST_F(GradeTool, LargePngsAreReducedWhileTheyAreRead) {
  cv::Mat large;
  cv::resize(view_, large, {8000, 6000}, 0, 0, cv::INTER_NEAREST);
  const std::string a = Picture("a.png", large);
  const std::string b = Picture("b.png", large);
  large.release();
  env_ = AddressSpaceLimit(250);
  const ToolRun r = Grade("-j 2 " + a + " " + b);
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string ok = std::string(">ok\t10.5\t") + kLetters;
  EXPECT_EQ(r.out, Line("a.png", ok) + Line("b.png", ok));
}

TEST_F(GradeTool, CameraFramesNeedTheAsCameraOption) {
  const std::string frame = Picture("frame.png", quorvel::synthetic::AsCameraFrame(view_));
  EXPECT_EQ(Grade("--as-camera " + frame).out,
            Line("frame.png", std::string(">ok\t10.5\t") + kLetters));
  // Read as an upright scan, the same frame shows the sheet upside down: the bubbles are not
  // where the template says.
  const ToolRun upsideDown = Grade(frame);
  EXPECT_EQ(upsideDown.out.find(std::string("10.5\t") + kLetters), std::string::npos)
      << upsideDown.out;
}

// --upright and --as-camera may both stand on the line: the later one holds.
TEST_F(GradeTool, TheLaterOfUprightAndAsCameraHolds) {
  const std::string frame = Picture("frame.png", quorvel::synthetic::AsCameraFrame(view_));
  const std::string readRight = Line("frame.png", std::string(">ok\t10.5\t") + kLetters);
  struct Case {
    std::string args;
    bool asCamera;  // the frame is read as the camera's, so read right
  };
  for (const Case& c : {Case{"--upright --as-camera", true}, Case{"--as-camera --upright", false},
                        Case{"--as-camera --upright --as-camera", true}}) {
    const ToolRun r = Grade(c.args + " " + frame);
    EXPECT_EQ(r.out == readRight, c.asCamera) << c.args << "\n" << r.out << r.err;
  }
}

TEST_F(GradeTool, PicturesWithoutASheetGiveExitCodeOne) {
  const std::string blank = Picture("blank.png", cv::Mat(480, 640, CV_8UC1, cv::Scalar(150)));
  cv::Mat shifted;
  cv::warpAffine(view_, shifted, cv::Mat(cv::Matx23d(1, 0, -46, 0, 1, 0)), view_.size(),
                 cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(150));
  // Upright pictures are turned before grading, so the sheet near the left edge ends up near
  // the right one; either way it is too close.
  const std::string edge = Picture("edge.png", shifted);
  const std::string scan = Picture("scan.png", view_);
  const ToolRun r = Grade(blank + " " + scan + " " + edge);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, Line("blank.png", ">no detect") +
                       Line("scan.png", std::string(">ok\t10.5\t") + kLetters) +
                       Line("edge.png", ">too close to bound"));
}

// With the template picture beside the template file, a sheet that a hand lies over is not
// graded: the bubbles under the hand would read as empty. Without the picture it is graded.
TEST_F(GradeTool, CoveredSheetsAreNotGradedWhenTheTemplatePictureIsThere) {
  cv::Mat hand = view_.clone();
  cv::ellipse(hand, cv::Point(300, 260), cv::Size(110, 70), 30, 0, 360, cv::Scalar(110), cv::FILLED,
              cv::LINE_AA);
  const std::string covered = Picture("hand.png", hand);
  const std::string scan = Picture("scan.png", view_);
  const ToolRun unchecked = Grade(covered + " " + scan);
  EXPECT_EQ(unchecked.code, 0) << unchecked.err;
  EXPECT_EQ(unchecked.out.find("covered"), std::string::npos) << unchecked.out;

  Picture("sheet.jpg", quorvel::synthetic::DrawSheet(questions_, {}));
  const ToolRun r = Grade("--csv " + Path("out.csv") + " " + covered + " " + scan);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out,
            Line("hand.png", "covered") + Line("scan.png", std::string(">ok\t10.5\t") + kLetters));
  EXPECT_NE(r.err.find(covered + ": something lies over the sheet"), std::string::npos) << r.err;
  EXPECT_NE(ReadFile(dir_ / "out.csv").find(covered + ",covered,,"), std::string::npos);
}

TEST_F(GradeTool, UnreadablePicturesAreNamedAndGiveExitCodeTwo) {
  const std::string broken = Write("broken.jpg", "this is no picture");
  const std::string scan = Picture("scan.png", view_);
  // A folder named like a picture (it had made the program allocate what its size claimed).
  std::filesystem::create_directories(Path("folder.jpg"));
  const ToolRun r =
      Grade(broken + " " + Path("missing.png") + " " + Path("folder.jpg") + " " + scan);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find(broken + ": cannot read the picture"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(Path("missing.png") + ": cannot read the picture"), std::string::npos);
  EXPECT_NE(r.err.find(Path("folder.jpg") + ": cannot read the picture"), std::string::npos);
  EXPECT_EQ(r.out, Line("broken.jpg", "unreadable") + Line("missing.png", "unreadable") +
                       Line("folder.jpg", "unreadable") +
                       Line("scan.png", std::string(">ok\t10.5\t") + kLetters));
}

TEST_F(GradeTool, BadTemplateOrKeyStopsBeforeGrading) {
  const std::string scan = Picture("scan.png", view_);
  struct Case {
    std::string args;
    std::string says;
  };
  Write("short.txt", "A 1 0 0\n");
  Write("bad.txt", "A 1 0 0\nB 1 0 0\nZ 1 0 0\n");
  Write("empty.dat", "");
  const Case cases[] = {
      {"--template " + Path("nowhere.dat") + " " + scan, Path("nowhere.dat") + ": cannot open"},
      {"--template " + Path("empty.dat") + " " + scan, "holds no question line"},
      {"--key " + Path("bad.txt") + " " + scan, Path("bad.txt") + ":3: 'Z' is not an answer"},
      {"--key " + Path("short.txt") + " " + scan, "1 answer line(s) but the template has 12"},
      {"--key " + Path("none.txt") + " " + scan, Path("none.txt") + ": cannot open"},
  };
  for (const Case& c : cases) {
    // Later options override the test's own --template and --key.
    const ToolRun r = Grade(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

TEST_F(GradeTool, TemplatePictureNameFindsItsTemplateFile) {
  const std::string scan = Picture("scan.png", view_);
  const ToolRun r = Grade("--template " + Path("sheet.jpg") + " " + scan);
  EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(GradeTool, UsageErrors) {
  for (const std::string args : {"", "--jobs -1 x.png", "--jobs 257 x.png", "-j x x.png",
                                 "--frobnicate x.png", "--csv", "--upright=1 x.png"}) {
    const ToolRun r = Grade(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.err.find("usage: quorvel-grade"), std::string::npos) << args;
  }
  EXPECT_EQ(Grade("--help").code, 0);
}

TEST_F(GradeTool, WritesCsvAndAnnotatedSheets) {
  const std::string scan = Picture("scan.png", view_);
  fs::create_directories(dir_ / "other");
  const std::string again = (dir_ / "other" / "scan.png").string();
  ASSERT_TRUE(cv::imwrite(again, view_));
  const std::string blank = Picture("blank, empty.png", cv::Mat(480, 640, CV_8UC1, cv::Scalar(9)));
  const ToolRun r = Grade("--csv " + Path("out.csv") + " --annotate " + Path("marked") + " " +
                          scan + " " + again + " \"" + blank + "\"");
  EXPECT_EQ(r.code, 1) << r.err;
  std::istringstream csv(ReadFile(dir_ / "out.csv"));
  std::string header, row1, row2, row3;
  std::getline(csv, header);
  std::getline(csv, row1);
  std::getline(csv, row2);
  std::getline(csv, row3);
  EXPECT_EQ(header.rfind("file,status,score,q1,q1_points,q2,q2_points,", 0), 0u);
  EXPECT_NE(header.find(",q12,q12_points,uncertain"), std::string::npos);
  EXPECT_EQ(row1, scan +
                      ",>ok,10.5,A,2.0,C,0.0,A,1.0,AB,2.0,-,0.0,BCD,0.0,D,2.0,A,0.0,ABC,1.0,B,2.0,"
                      "AB,0.0,D,0.5,");
  EXPECT_EQ(row3, "\"" + blank + "\",>no detect," + std::string(25, ','));
  // Both located pictures are called scan.png: the second annotation gets a number.
  const cv::Mat marked = cv::imread(Path("marked/scan.png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(marked.size(), cv::Size(640, 480));
  ASSERT_EQ(marked.type(), CV_8UC3) << "the annotation is the review picture, in colour";
  EXPECT_TRUE(fs::exists(dir_ / "marked" / "scan-2.png"));
  EXPECT_FALSE(fs::exists(dir_ / "marked" / "blank, empty.png"));
  // Question 1 (A, right) is boxed green, question 2 (C, read wrong) red, and the
  // pencil mark inside question 1's bubble A is left as the camera saw it.
  const auto leftOf = [&](const quorvel::QuestionItem& q, int option) {
    const quorvel::BubbleSpot& b = q.bubbles[option];
    return marked.at<cv::Vec3b>(b.y + q.boxHeight / 2, b.x - 1);
  };
  const auto colour = [](const cv::Scalar& s) {
    return cv::Vec3b(static_cast<uchar>(s[0]), static_cast<uchar>(s[1]), static_cast<uchar>(s[2]));
  };
  EXPECT_EQ(leftOf(questions_[0], 0), colour(quorvel::kReviewRight));
  EXPECT_EQ(leftOf(questions_[1], 2), colour(quorvel::kReviewWrong));
  const quorvel::QuestionItem& q = questions_[0];
  const cv::Rect window(q.bubbles[0].x, q.bubbles[0].y, q.boxWidth, q.boxHeight);
  EXPECT_LT(cv::mean(marked(window))[0], 128.0);
}

// Standard output on a full disk: the lines are lost, which the program says once and tells by
// its exit code, while the CSV file and the grading go on.
TEST_F(GradeTool, StandardOutputOnAFullDiskIsAnError) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string scan = Picture("scan.png", view_);
  const std::string blank = Picture("blank.png", cv::Mat(480, 640, CV_8UC1, cv::Scalar(150)));
  const std::string lost = "quorvel-grade: cannot write standard output: No space left on device\n";
  struct Case {
    std::string args;
    std::string err;  // standard error as the user sees it
  };
  const std::vector<Case> cases = {
      {scan + " " + scan, lost},
      {"-j 2 " + scan + " " + blank + " " + scan, lost},  // exit 2 outranks a missing sheet
      {"--csv " + Path("out.csv") + " " + scan + " " + blank, lost},
      {"--help", lost},
  };
  for (const Case& c : cases) {
    const ToolRun r = GradeInto(c.args, "/dev/full");
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  const std::string csv = ReadFile(dir_ / "out.csv");
  EXPECT_NE(csv.find(scan + ",>ok,10.5,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(blank + ",>no detect,"), std::string::npos) << csv;
}

// A mark near the fill threshold (a stroke over part of a bubble) is read, but not surely: the CSV
// row's last column names the question, standard error says to look at the sheet, and the summary
// counts it. A sure reading leaves the column empty and adds no line.
TEST_F(GradeTool, UncertainReadingsAreNamedInTheCsvAndCounted) {
  cv::Mat half = quorvel::synthetic::DrawSheet(questions_, kFilled);
  // Question 5 (nothing filled, key C): a stroke over 3 of the 8 rows of bubble B's window.
  const quorvel::QuestionItem& q5 = questions_[4];
  const cv::Point c(q5.bubbles[1].x + q5.boxWidth / 2, q5.bubbles[1].y + q5.boxHeight / 2);
  cv::rectangle(half, cv::Rect(c.x - 5, c.y - 1, 10, 3), cv::Scalar(0), cv::FILLED);
  const std::string doubtful = Picture(
      "doubtful.png", quorvel::synthetic::ViewSheet(half, quorvel::synthetic::DefaultQuad()));
  const std::string scan = Picture("scan.png", view_);
  const std::string blank = Picture("blank.png", cv::Mat(480, 640, CV_8UC1, cv::Scalar(150)));
  const std::string pictures = " " + scan + " " + doubtful + " " + blank;

  const ToolRun r = Grade("-j 2 --csv " + Path("out.csv") + pictures);
  EXPECT_EQ(r.code, 1) << r.err;  // the blank picture
  std::istringstream csv(ReadFile(dir_ / "out.csv"));
  std::vector<std::string> rows;
  for (std::string row; std::getline(csv, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(rows[0].rfind(',')), ",uncertain");
  EXPECT_EQ(rows[1].substr(rows[1].rfind(',')), ",");
  EXPECT_EQ(rows[2].substr(rows[2].rfind(',')), ",5") << rows[2];
  EXPECT_EQ(rows[3].substr(rows[3].rfind(',')), ",");
  EXPECT_EQ(r.err, "quorvel-grade: " + doubtful +
                       ": uncertain reading at question 5 (a mark near the fill threshold): check "
                       "the sheet by hand\n"
                       "quorvel-grade: 3 pictures: 2 graded, 1 of them uncertain (check it by "
                       "hand: the CSV file's uncertain column names the questions); 1 without a "
                       "sheet graded\n");
  // Without a CSV file the summary points to the lines; sure sheets alone give no summary.
  const ToolRun plain = Grade(doubtful + " " + doubtful);
  EXPECT_NE(plain.err.find("2 pictures: 2 graded, 2 of them uncertain (check them by hand: the "
                           "lines above name the questions)\n"),
            std::string::npos)
      << plain.err;
  EXPECT_EQ(Grade(scan + " " + blank).err, "");
}

// Several threads give the same lines, in the order of the pictures.
TEST_F(GradeTool, ThreadedGradingKeepsTheOrder) {
  std::string pictures;
  std::string expected;
  const cv::Mat blank(480, 640, CV_8UC1, cv::Scalar(150));
  for (int i = 0; i < 9; ++i) {
    const std::string name = "p" + std::to_string(i) + ".png";
    pictures += " " + Picture(name, i % 3 == 2 ? blank : view_);
    expected += Line(name, i % 3 == 2 ? ">no detect" : std::string(">ok\t10.5\t") + kLetters);
  }
  const ToolRun one = Grade("-j 1" + pictures);
  const ToolRun four = Grade("-j4 --csv " + Path("four.csv") + pictures);
  EXPECT_EQ(one.code, 1);
  EXPECT_EQ(four.code, 1) << four.err;
  EXPECT_EQ(one.out, expected);
  EXPECT_EQ(four.out, expected);
}

}  // namespace

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer builds only: GDAL, which OpenCV's image codecs load, takes two of its own locks
// in both orders while it starts up; that is no fault of the code under test.
extern "C" const char* __tsan_default_suppressions() {
  return "deadlock:libgdal.so\n";
}
#endif

// A creased sheet is straightened along its kinked sides and read right; --exact-locator takes
// only the square's corners, whose one perspective warp leaves the windows beside their boxes.
TEST_F(GradeTool, ExactLocatorReadsACreasedSheetByTheCornersAlone) {
  // Right of the fold the sheet drops by a tenth of a pixel per pixel.
  cv::Mat mapX(view_.size(), CV_32FC1), mapY(view_.size(), CV_32FC1);
  for (int y = 0; y < view_.rows; ++y) {
    for (int x = 0; x < view_.cols; ++x) {
      mapX.at<float>(y, x) = static_cast<float>(x);
      mapY.at<float>(y, x) = static_cast<float>(y - 0.1 * std::max(0, x - 330));
    }
  }
  cv::Mat creased;
  cv::remap(view_, creased, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const std::string picture = Picture("creased.png", creased);
  EXPECT_EQ(Grade(picture).out, Line("creased.png", std::string(">ok\t10.5\t") + kLetters));
  // The warped outline leaves the border where the fold moved it.
  EXPECT_EQ(Grade("--exact-locator " + picture).out, Line("creased.png", ">no square"));
}
