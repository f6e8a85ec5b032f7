// Runs quorvel-grade as a teacher would, on a template, a key and pictures written by the test.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/testing/synthetic_sheet.h"
#include "template/template_writer.h"

namespace {

namespace fs = std::filesystem;
using quorvel::QuestionList;

struct ToolRun {
  int code = -1;
  std::string out;  // stdout
  std::string err;  // stderr
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Answers of twelve questions: the key, the bubbles filled on the sheet, and the points; the
// sheet earns 2 + 0 + 1 + 2 + 0 + 0 + 2 + 0 + 1 + 2 + 0 + 0.5 = 10.5.
constexpr const char* kKey =
    "# test key\n"
    "A 2 1 0\nB 2 1 0\nAB 2 1 0\nAB 2 1 0\nC 2 1 0\nCD 2 1 0\n"
    "D 2 1 0\n-\nABCD 2 1 0\nB 2 1 0\nA 2 1 0\nBD 3 0.5 0\n";
const std::vector<uint32_t> kFilled = {1, 4, 1, 3, 0, 14, 8, 1, 7, 2, 3, 8};
constexpr const char* kLetters = "A C A AB - BCD D A ABC B AB D";

class GradeTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quorvel_grade_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    questions_ = quorvel::synthetic::MakeQuestions(12, 4, 2);
    std::string plain = "Test sheet\n";
    for (const quorvel::QuestionItem& q : questions_)
      plain += *quorvel::FormatQuestionLine(q) + "\n";
    const quorvel::ScrambleResult scrambled = quorvel::ScrambleTemplateText(plain);
    ASSERT_TRUE(scrambled.ok);
    Write("sheet.jpg.dat", scrambled.data);
    Write("key.txt", kKey);
    // The sheet as a scan shows it (upright) and as the reading camera sees it (upside down).
    view_ = quorvel::synthetic::ViewSheet(quorvel::synthetic::DrawSheet(questions_, kFilled),
                                          quorvel::synthetic::DefaultQuad());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return Path(name);
  }
  std::string Picture(const std::string& name, const cv::Mat& img) {
    EXPECT_TRUE(cv::imwrite(Path(name), img));
    return Path(name);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  ToolRun Grade(const std::string& args) {
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    const std::string cmd = std::string(QUORVEL_GRADE_TOOL) + " --template " +
                            Path("sheet.jpg.dat") + " --key " + Path("key.txt") + " " + args +
                            " >" + out.string() + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    ToolRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
  }
  std::string Line(const std::string& picture, const std::string& rest) const {
    return Path(picture) + "\t" + rest + "\n";
  }

  fs::path dir_;
  QuestionList questions_;
  cv::Mat view_;
};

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

TEST_F(GradeTool, UnreadablePicturesAreNamedAndGiveExitCodeTwo) {
  const std::string broken = Write("broken.jpg", "this is no picture");
  const std::string scan = Picture("scan.png", view_);
  const ToolRun r = Grade(broken + " " + Path("missing.png") + " " + scan);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find(broken + ": cannot read the picture"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(Path("missing.png") + ": cannot read the picture"), std::string::npos);
  EXPECT_EQ(r.out, Line("broken.jpg", "unreadable") + Line("missing.png", "unreadable") +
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
  for (const std::string args :
       {"", "--jobs 0 x.png", "-j x x.png", "--frobnicate x.png", "--csv", "--upright=1 x.png"}) {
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
