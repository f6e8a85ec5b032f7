// The replay camera: pictures of a folder in name order or the frames of a video, at the frame
// size, looping; and the inputs it must turn down without crashing.
#include "camera/replay_backend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "camera/camera_ds.h"
#include "camera/frame_fit.h"
#include "tests/camera/temp_folder.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class ReplayBackendTest : public ::testing::Test {
 protected:
  void TearDown() override { CCameraDS::SetBackend(nullptr); }

  fs::path Folder(const std::string& name) {
    const fs::path folder = dir_ / name;
    fs::create_directories(folder);
    return folder;
  }
  static void WritePicture(const fs::path& path, cv::Size size, const cv::Scalar& color) {
    ASSERT_TRUE(cv::imwrite(path.string(), cv::Mat(size, CV_8UC3, color))) << path;
  }
  static void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Uses the replay of `path` for every CCameraDS; false when it is turned down.
  static bool UseReplay(const fs::path& path, std::string* error = nullptr) {
    std::shared_ptr<CameraBackend> backend = MakeReplayBackend(path.string(), error);
    if (!backend) return false;
    CCameraDS::SetBackend(backend);
    return true;
  }

  test::TempFolder temp_{"quorvel-replay"};
  const fs::path& dir_ = temp_.Path();
};

// The colour at the middle of a frame, for telling pictures apart.
cv::Vec3b Middle(const cv::Mat* frame) {
  return frame == nullptr ? cv::Vec3b() : frame->at<cv::Vec3b>(frame->rows / 2, frame->cols / 2);
}

const cv::Scalar kBlue(255, 0, 0), kGreen(0, 255, 0), kRed(0, 0, 255);

// The folder taken away while it plays: grabs give nothing, and nothing is written on the
// terminal, grab after grab.
TEST_F(ReplayBackendTest, FolderTakenAwayGivesNoFramesQuietly) {
  const fs::path folder = Folder("gone");
  WritePicture(folder / "a.png", kGrabbedFrameSize, kGreen);
  WritePicture(folder / "b.png", kGrabbedFrameSize, kRed);
  ASSERT_TRUE(UseReplay(folder));
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  ASSERT_NE(camera.GrabFrame(), nullptr);
  fs::remove_all(folder);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const cv::Mat* first = camera.GrabFrame();
  const cv::Mat* second = camera.GrabFrame();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out, "");
  camera.Close();
}

TEST_F(ReplayBackendTest, FolderPlaysItsPicturesInNameOrderAtVgaSizeAndLoops) {
  const fs::path folder = Folder("demo");
  WritePicture(folder / "b.png", kGrabbedFrameSize, kGreen);
  WritePicture(folder / "a.bmp", {1280, 960}, kBlue);
  WritePicture(folder / "c.PNG", {320, 240}, kRed);
  WriteText(folder / "notes.txt", "not a picture");
  fs::create_directory(folder / "d.png");  // a folder, whatever its name says
  ASSERT_TRUE(UseReplay(folder));

  EXPECT_EQ(CCameraDS::DeviceCount(), 1);
  char name[32] = {};
  ASSERT_EQ(CCameraDS::DeviceName(0, name), 1);
  EXPECT_STREQ(name, "Replay: demo");
  EXPECT_EQ(CCameraDS::IsDeviceBusy(name), 0);

  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  EXPECT_EQ(camera.FrameWidth(), kFrameWidth);
  EXPECT_EQ(camera.FrameHeight(), kFrameHeight);
  const cv::Mat* first = nullptr;
  for (const cv::Scalar& expected : {kBlue, kGreen, kRed, kBlue, kGreen}) {
    const cv::Mat* frame = camera.GrabFrame();
    ASSERT_NE(frame, nullptr);
    if (first == nullptr) first = frame;
    EXPECT_EQ(frame, first);
    EXPECT_EQ(frame->size(), kGrabbedFrameSize);
    EXPECT_EQ(frame->type(), CV_8UC3);
    EXPECT_EQ(Middle(frame), cv::Vec3b(expected[0], expected[1], expected[2]));
  }
}

TEST_F(ReplayBackendTest, CameraIsNamedAfterWhatItPlays) {
  const fs::path folder = Folder("sheets");
  WritePicture(folder / "1.png", kGrabbedFrameSize, kGreen);
  for (const std::string& path : {folder.string(), folder.string() + "/", folder.string() + "/."}) {
    ASSERT_TRUE(UseReplay(path)) << path;
    char name[32] = {};
    CCameraDS::DeviceName(0, name);
    EXPECT_STREQ(name, "Replay: sheets") << path;
  }
  ASSERT_TRUE(UseReplay(folder / "1.png"));
  char name[32] = {};
  CCameraDS::DeviceName(0, name);
  EXPECT_STREQ(name, "Replay: 1.png");
}

TEST_F(ReplayBackendTest, SinglePictureRepeats) {
  WritePicture(dir_ / "sheet.jpg", {800, 600}, cv::Scalar(40, 80, 160));
  ASSERT_TRUE(UseReplay(dir_ / "sheet.jpg"));
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  for (int i = 0; i < 3; ++i) {
    const cv::Mat* frame = camera.GrabFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), kGrabbedFrameSize);
    const cv::Vec3b middle = Middle(frame);
    EXPECT_NEAR(middle[0], 40, 4);
    EXPECT_NEAR(middle[2], 160, 4);
  }
}

TEST_F(ReplayBackendTest, VideoPlaysItsFramesAndLoops) {
  const fs::path video = dir_ / "clip.avi";
  {
    cv::VideoWriter writer(video.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                           cv::Size(320, 240));
    ASSERT_TRUE(writer.isOpened());
    for (const cv::Scalar& color : {kBlue, kGreen, kRed}) {
      writer.write(cv::Mat(240, 320, CV_8UC3, color));
    }
  }
  ASSERT_TRUE(UseReplay(video));
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  // JPEG moves colours a little: compare the strongest channel.
  for (int expected : {0, 1, 2, 0, 1, 2, 0}) {
    const cv::Mat* frame = camera.GrabFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), kGrabbedFrameSize);
    const cv::Vec3b middle = Middle(frame);
    const int strongest =
        static_cast<int>(std::max_element(middle.val, middle.val + 3) - middle.val);
    EXPECT_EQ(strongest, expected);
  }
}

TEST_F(ReplayBackendTest, UnusableInputsAreTurnedDownWithAReason) {
  struct Case {
    const char* what;
    std::function<fs::path()> make;
  };
  const Case cases[] = {
      {"no such path", [&] { return dir_ / "missing"; }},
      {"empty path", [] { return fs::path(); }},
      {"empty folder", [&] { return Folder("empty"); }},
      {"folder without pictures",
       [&] {
         const fs::path folder = Folder("texts");
         WriteText(folder / "readme.txt", "hello");
         fs::create_directory(folder / "inner");
         WritePicture(folder / "inner" / "deep.png", kGrabbedFrameSize, kRed);
         return folder;
       }},
      {"video that cannot be decoded",
       [&] {
         WriteText(dir_ / "broken.avi", std::string(4096, 'x'));
         return dir_ / "broken.avi";
       }},
      {"picture that cannot be decoded",
       [&] {
         WriteText(dir_ / "broken.png", "\x89PNG but not really");
         return dir_ / "broken.png";
       }},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(MakeReplayBackend(c.make().string(), &error), nullptr) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(MakeReplayBackend(c.make().string(), nullptr), nullptr) << c.what;
  }
}

TEST_F(ReplayBackendTest, UndecodablePicturesAreSkippedAndAllBadMeansNoFrame) {
  const fs::path folder = Folder("mixed");
  WriteText(folder / "a.png", "garbage");
  WritePicture(folder / "b.png", kGrabbedFrameSize, kGreen);
  WriteText(folder / "c.jpg", "");
  ASSERT_TRUE(UseReplay(folder));
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Middle(camera.GrabFrame()), cv::Vec3b(0, 255, 0));

  fs::remove(folder / "b.png");  // nothing decodable is left
  EXPECT_EQ(camera.GrabFrame(), nullptr);
  EXPECT_EQ(camera.GrabFrame(), nullptr);
  camera.Close();
}

TEST_F(ReplayBackendTest, VideoGoneBeforeOpenFailsTheOpen) {
  const fs::path video = dir_ / "clip.avi";
  {
    cv::VideoWriter writer(video.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                           kGrabbedFrameSize);
    ASSERT_TRUE(writer.isOpened());
    writer.write(cv::Mat(kGrabbedFrameSize, CV_8UC3, kGreen));
  }
  ASSERT_TRUE(UseReplay(video));
  fs::remove(video);
  CCameraDS camera;
  EXPECT_FALSE(camera.Open(0));
  EXPECT_FALSE(camera.IsOpen());
}

TEST_F(ReplayBackendTest, OnlyPositionZeroExists) {
  WritePicture(dir_ / "one.png", kGrabbedFrameSize, kGreen);
  ASSERT_TRUE(UseReplay(dir_ / "one.png"));
  CCameraDS camera;
  EXPECT_FALSE(camera.Open(1));
  EXPECT_FALSE(camera.Open(-1));
  EXPECT_TRUE(camera.Open(0));
}

}  // namespace
}  // namespace quorvel
