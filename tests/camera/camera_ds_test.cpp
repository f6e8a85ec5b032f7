// CCameraDS over the scripted camera layer: what the main window and the reading loop rely on.
#include "camera/camera_ds.h"
#include "camera/frame_fit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "camera/list_cameras.h"
#include "camera/scripted_backend.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

using Camera = ScriptedBackend::Camera;

class CameraDsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_ = std::make_shared<ScriptedBackend>();
    CCameraDS::SetBackend(backend_);
  }
  void TearDown() override { CCameraDS::SetBackend(nullptr); }

  std::shared_ptr<ScriptedBackend> backend_;
};

TEST_F(CameraDsTest, NamesFollowTheListAndPastTheEndLeaveTheBufferAlone) {
  backend_->SetCameras({{"Front"}, {"Back"}});
  EXPECT_EQ(CCameraDS::DeviceCount(), 2);

  char buffer[32];
  std::memset(buffer, 'Z', sizeof buffer);
  EXPECT_EQ(CCameraDS::DeviceName(1, buffer), 1);
  EXPECT_STREQ(buffer, "Back");

  for (int index : {2, 5, -1}) {
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(CCameraDS::DeviceName(index, buffer), 1) << index;
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(32, 'Z')) << index;
  }
}

TEST_F(CameraDsTest, ListThatCannotBeMadeCountsNoCameraAndWritesNothing) {
  backend_->SetListFails(true);
  EXPECT_EQ(CCameraDS::DeviceCount(), 0);
  char buffer[32];
  std::memset(buffer, 'Z', sizeof buffer);
  EXPECT_EQ(CCameraDS::DeviceName(0, buffer), 0);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(32, 'Z'));
  EXPECT_EQ(CCameraDS::IsDeviceBusy("Scripted camera 0"), 0);
  CCameraDS camera;
  EXPECT_FALSE(camera.Open(0));
}

TEST_F(CameraDsTest, LongNameIsCutTo31BytesAndStillFindsItsCamera) {
  // 12 three-byte characters: 36 bytes, of which 10 whole characters fit.
  std::string name;
  for (int i = 0; i < 12; ++i) name += "\xE6\x91\x84";
  backend_->SetCameras({{name, 1}});
  char buffer[32];
  ASSERT_EQ(CCameraDS::DeviceName(0, buffer), 1);
  EXPECT_EQ(std::string(buffer), name.substr(0, 30));
  EXPECT_EQ(CCameraDS::IsDeviceBusy(buffer), 1);
}

TEST_F(CameraDsTest, BusyTestByName) {
  struct Case {
    const char* what;
    std::vector<Camera> cameras;
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {"free camera", {{"Cam"}}, "Cam", 0},
      {"held camera", {{"Cam", 1}}, "Cam", 1},
      {"test that failed", {{"Cam", -5}}, "Cam", -5},
      {"no camera of that name", {{"Cam", 1}}, "Other", 0},
      {"names compare exactly", {{"Cam", 1}}, "cam", 0},
      {"one of two namesakes held", {{"Cam"}, {"Cam", 1}}, "Cam", 1},
      {"null name", {{"Cam", 1}}, nullptr, 0},
  };
  for (const Case& c : cases) {
    backend_->SetCameras(c.cameras);
    EXPECT_EQ(CCameraDS::IsDeviceBusy(c.name), c.expected) << c.what;
  }
  EXPECT_EQ(backend_->OpenCount(), 0);
}

TEST_F(CameraDsTest, FailedOpenLeavesTheSourceClosed) {
  backend_->SetCameras({{"A"}, {"B", 0, true}});
  CCameraDS camera;
  for (int index : {5, -1, 1}) {
    EXPECT_FALSE(camera.Open(index)) << index;
    EXPECT_FALSE(camera.IsOpen());
    EXPECT_EQ(camera.FrameWidth(), 0);
    EXPECT_EQ(camera.DeviceWidth(), 0);
    EXPECT_EQ(camera.GrabFrame(), nullptr);
  }
  EXPECT_EQ(backend_->OpenCount(), 0);
}

TEST_F(CameraDsTest, FailedOpenKeepsTheLayersReasonUntilAnOpenSucceeds) {
  backend_->SetCameras({{"A"}, {"B", 0, true}});
  CCameraDS camera;
  EXPECT_FALSE(camera.Open(1));
  EXPECT_EQ(camera.OpenError(), "");  // the layer gave none
  backend_->SetOpenFailure("cannot open /dev/video1: Permission denied");
  EXPECT_FALSE(camera.Open(1));
  EXPECT_EQ(camera.OpenError(), "cannot open /dev/video1: Permission denied");
  camera.Close();  // a close does not forget why the open failed
  EXPECT_EQ(camera.OpenError(), "cannot open /dev/video1: Permission denied");
  EXPECT_FALSE(camera.Open(7));
  EXPECT_EQ(camera.OpenError(), "no camera at position 7");
  ASSERT_TRUE(camera.Open(0));
  EXPECT_EQ(camera.OpenError(), "");
}

TEST_F(CameraDsTest, EveryGrabFillsTheSameImageWithTheNextFrame) {
  const cv::Mat blue(240, 320, CV_8UC3, cv::Scalar(255, 0, 0));
  const cv::Mat gray(240, 320, CV_8UC1, cv::Scalar(77));
  backend_->SetFrames({blue, gray});
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  EXPECT_EQ(camera.DeviceWidth(), 320);
  EXPECT_EQ(camera.DeviceHeight(), 240);
  EXPECT_EQ(camera.FrameWidth(), kFrameWidth);  // frames are scaled to the frame size
  EXPECT_EQ(camera.FrameHeight(), kFrameHeight);

  cv::Mat* first = camera.GrabFrame();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->type(), CV_8UC3);
  EXPECT_EQ(first->size(), cv::Size(kFrameWidth, kFrameHeight));
  EXPECT_EQ(first->at<cv::Vec3b>(10, 10), cv::Vec3b(255, 0, 0));
  const uchar* pixels = first->data;

  cv::Mat* second = camera.GrabFrame();
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->data, pixels);  // the buffer is reused
  EXPECT_EQ(second->at<cv::Vec3b>(10, 10), cv::Vec3b(77, 77, 77));
}

// Whatever size the layer's pictures have, also one that differs from the size the camera
// reported, the frame handed out has the frame size and shows the whole picture.
TEST_F(CameraDsTest, PicturesOfEverySizeAreHandedOutAtTheFrameSize) {
  const struct {
    cv::Size size;
    cv::Scalar color;
  } pictures[] = {{kGrabbedFrameSize, {255, 0, 0}},
                  {{320, 240}, {0, 255, 0}},
                  {{1280, 720}, {0, 0, 255}},
                  {kGrabbedFrameSize, {9, 99, 199}}};
  std::vector<cv::Mat> frames;
  for (const auto& p : pictures) {
    cv::Mat picture(p.size, CV_8UC3, p.color);
    picture(cv::Rect(0, 0, p.size.width / 4, p.size.height / 4)).setTo(cv::Scalar::all(0));
    frames.push_back(picture);
  }
  backend_->SetFrames(frames);
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.size);
    const cv::Mat* frame = camera.GrabFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->size(), kGrabbedFrameSize);
    const cv::Vec3b color(static_cast<uchar>(p.color[0]), static_cast<uchar>(p.color[1]),
                          static_cast<uchar>(p.color[2]));
    // The black quarter in the top-left corner stays a quarter: the whole picture is stretched.
    EXPECT_EQ(frame->at<cv::Vec3b>(kFrameHeight / 8, kFrameWidth / 8), cv::Vec3b(0, 0, 0));
    EXPECT_EQ(frame->at<cv::Vec3b>(kFrameHeight / 8, kFrameWidth * 3 / 8), color);
    EXPECT_EQ(frame->at<cv::Vec3b>(kFrameHeight * 3 / 8, kFrameWidth / 8), color);
    EXPECT_EQ(frame->at<cv::Vec3b>(kFrameHeight - 1, kFrameWidth - 1), color);
  }
}

TEST_F(CameraDsTest, GrabWithoutFrameReturnsNoneAndTheNextGrabWorks) {
  backend_->FailGrab(2);
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  EXPECT_NE(camera.GrabFrame(), nullptr);
  EXPECT_EQ(camera.GrabFrame(), nullptr);
  EXPECT_NE(camera.GrabFrame(), nullptr);
  EXPECT_TRUE(camera.IsOpen());
}

TEST_F(CameraDsTest, CameraCountChangesAfterTheScriptedGrab) {
  backend_->SetCameraCountAfterGrab(2, 3);
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  camera.GrabFrame();
  EXPECT_EQ(CCameraDS::DeviceCount(), 1);
  camera.GrabFrame();
  EXPECT_EQ(CCameraDS::DeviceCount(), 3);
  char buffer[32] = {};
  CCameraDS::DeviceName(2, buffer);
  EXPECT_STREQ(buffer, "Scripted camera 2");
}

TEST_F(CameraDsTest, CloseIsSafeAnyTimeAndReleasesTheCamera) {
  {
    CCameraDS camera;
    camera.Close();  // never opened
    ASSERT_TRUE(camera.Open(0));
    ASSERT_NE(camera.GrabFrame(), nullptr);
    camera.Close();
    camera.Close();
    EXPECT_FALSE(camera.IsOpen());
    EXPECT_EQ(camera.FrameWidth(), 0);
    EXPECT_EQ(camera.FrameHeight(), 0);
    EXPECT_EQ(camera.DeviceWidth(), 0);
    EXPECT_EQ(camera.DeviceHeight(), 0);
    EXPECT_EQ(camera.GrabFrame(), nullptr);
    EXPECT_EQ(backend_->CloseCount(), 1);

    ASSERT_TRUE(camera.Open(0));  // the destructor closes this one
  }
  EXPECT_FALSE(backend_->IsOpen());
  EXPECT_EQ(backend_->OpenCount(), 2);
  EXPECT_EQ(backend_->CloseCount(), 2);
}

TEST_F(CameraDsTest, OpenOnAnOpenSourceClosesTheFirstCamera) {
  backend_->SetCameras({{"A"}, {"B"}});
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  ASSERT_TRUE(camera.Open(1));
  EXPECT_EQ(backend_->CloseCount(), 1);
  EXPECT_FALSE(camera.Open(7));
  EXPECT_FALSE(backend_->IsOpen());
}

TEST_F(CameraDsTest, OpenSourceKeepsItsLayerWhenAnotherIsChosen) {
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  auto other = std::make_shared<ScriptedBackend>();
  other->SetCameras({});
  CCameraDS::SetBackend(other);
  EXPECT_EQ(CCameraDS::DeviceCount(), 0);
  EXPECT_NE(camera.GrabFrame(), nullptr);
  EXPECT_EQ(backend_->GrabCount(), 1);
  camera.Close();
  EXPECT_FALSE(backend_->IsOpen());
}

TEST_F(CameraDsTest, NullBackendRestoresTheDefault) {
  EXPECT_EQ(CCameraDS::Backend(), backend_);
  CCameraDS::SetBackend(nullptr);
  const std::shared_ptr<CameraBackend> fallback = CCameraDS::Backend();
  ASSERT_NE(fallback, nullptr);
  EXPECT_NE(fallback, backend_);
  EXPECT_EQ(CCameraDS::Backend(), fallback);
}

TEST_F(CameraDsTest, ListCamerasPrintsPositionsAndNames) {
  backend_->SetCameras({{"Front"}, {"\xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4"}});
  std::ostringstream out;
  EXPECT_EQ(ListCameras(out), 0);
  EXPECT_EQ(out.str(), "0: Front\n1: \xE6\x91\x84\xE5\x83\x8F\xE5\xA4\xB4\n");

  for (bool listFails : {false, true}) {
    backend_->SetCameras({});
    backend_->SetListFails(listFails);
    std::ostringstream none;
    EXPECT_EQ(ListCameras(none), 0);
    EXPECT_EQ(none.str(), "no camera found\n");
  }
}

TEST_F(CameraDsTest, ListCamerasSaysWhatKeptDevicesOut) {
  struct Case {
    const char* what;
    std::vector<Camera> cameras;
    bool listFails;
    const char* problem;
    const char* printed;
  };
  const Case cases[] = {
      {"the only camera may not be opened",
       {},
       false,
       "cannot open /dev/video0: Permission denied",
       "no camera found\ncannot open /dev/video0: Permission denied\n"},
      {"one camera usable, another not",
       {{"Front"}},
       false,
       "cannot open /dev/video2: Permission denied",
       "0: Front\ncannot open /dev/video2: Permission denied\n"},
      {"two nodes left out",
       {},
       false,
       "cannot open /dev/video0: Permission denied\ncannot open /dev/video1: Permission denied",
       "no camera found\ncannot open /dev/video0: Permission denied\n"
       "cannot open /dev/video1: Permission denied\n"},
      {"no list at all",
       {},
       true,
       "cannot read /dev: Permission denied",
       "no camera found\ncannot read /dev: Permission denied\n"},
  };
  for (const Case& c : cases) {
    backend_->SetCameras(c.cameras);
    backend_->SetListFails(c.listFails);
    backend_->SetListProblem(c.problem);
    EXPECT_EQ(CCameraDS::DeviceListProblem(), c.problem) << c.what;
    std::ostringstream out;
    EXPECT_EQ(ListCameras(out), 0) << c.what;
    EXPECT_EQ(out.str(), c.printed) << c.what;
  }
}

}  // namespace
}  // namespace quorvel
