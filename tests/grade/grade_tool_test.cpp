// Runs quorvel-grade as a teacher would, on a template, a key and pictures written by the test.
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
  EXPECT_NE(header.find(",q12,q12_points"), std::string::npos);
  EXPECT_EQ(row1, scan +
                      ",>ok,10.5,A,2.0,C,0.0,A,1.0,AB,2.0,-,0.0,BCD,0.0,D,2.0,A,0.0,ABC,1.0,B,2.0,"
                      "AB,0.0,D,0.5");
  EXPECT_EQ(row3, "\"" + blank + "\",>no detect," + std::string(24, ','));
  // Both located pictures are called scan.png: the second annotation gets a number.
  const cv::Mat marked = cv::imread(Path("marked/scan.png"), cv::IMREAD_GRAYSCALE);
  ASSERT_EQ(marked.size(), cv::Size(640, 480));
  EXPECT_TRUE(fs::exists(dir_ / "marked" / "scan-2.png"));
  EXPECT_FALSE(fs::exists(dir_ / "marked" / "blank, empty.png"));
  // The key stroke through question 1's bubble A is drawn on the straightened sheet.
  const quorvel::QuestionItem& q = questions_[0];
  EXPECT_EQ(marked.at<uchar>(q.bubbles[0].y + q.boxHeight / 2, q.bubbles[0].x + 1), 255);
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
