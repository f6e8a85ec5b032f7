// The V4L2 camera layer against a fake device layer: which nodes are cameras, names, the busy
// test, format negotiation, the newest-frame grab with its bounded wait, and that every path,
// failed or not, gives back what it took from the device.
#include "camera/v4l2_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "camera/camera_ds.h"
#include "camera/list_cameras.h"
#include "template/frame_size.h"
#include "tests/camera/fake_v4l2_system.h"

namespace quorvel {
namespace {

using test::FakeV4l2System;
using Node = FakeV4l2System::Node;

Node Camera(const std::string& entry, const std::string& card = "Fake camera") {
  Node node;
  node.entry = entry;
  node.card = card;
  return node;
}

// True when `frame` holds frame number `sequence` of the fake, every row where it belongs.
::testing::AssertionResult IsFakeFrame(const cv::Mat* frame, uint32_t sequence) {
  if (frame == nullptr) return ::testing::AssertionFailure() << "no frame";
  for (int y = 0; y < frame->rows; ++y) {
    const uchar* row = frame->ptr(y);
    for (int i = 0; i < frame->cols * 3; ++i) {
      if (row[i] != FakeV4l2System::PixelValue(sequence, y)) {
        return ::testing::AssertionFailure()
               << "row " << y << " byte " << i << " is " << int(row[i]) << ", frame " << sequence
               << " has " << int(FakeV4l2System::PixelValue(sequence, y));
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class V4l2BackendTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_ = std::make_shared<FakeV4l2System>(); }
  void TearDown() override { CCameraDS::SetBackend(nullptr); }

  void UseBackend(V4l2Options options = {}) {
    CCameraDS::SetBackend(MakeV4l2Backend(fake_, options));
  }

  // Nothing the backend took from the device is still held.
  void ExpectAllReleased(const std::string& entry = "video0") {
    EXPECT_EQ(fake_->OpenFds(), 0);
    EXPECT_EQ(fake_->Mappings(), 0);
    EXPECT_EQ(fake_->BadCloses(), 0);
    EXPECT_FALSE(fake_->HasBuffers(entry));
    EXPECT_FALSE(fake_->Streaming(entry));
  }

  std::shared_ptr<FakeV4l2System> fake_;
};

TEST_F(V4l2BackendTest, CamerasAreCaptureNodesInNumericOrder) {
  fake_->AddNode(Camera("video10", "Ten"));
  fake_->AddNode(Camera("video2", "Two"));
  Node metadata = Camera("video3", "Two");
  metadata.caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  fake_->AddNode(metadata);
  Node output = Camera("video1", "Output");
  output.caps = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
  fake_->AddNode(output);
  Node locked = Camera("video0", "Locked");
  locked.openError = EACCES;
  fake_->AddNode(locked);
  Node mute = Camera("video4", "Mute");
  mute.queryCapError = ENOTTY;
  fake_->AddNode(mute);
  UseBackend();

  EXPECT_EQ(CCameraDS::DeviceCount(), 2);
  char name[32] = {};
  ASSERT_EQ(CCameraDS::DeviceName(0, name), 1);
  EXPECT_STREQ(name, "Two");
  ASSERT_EQ(CCameraDS::DeviceName(1, name), 1);
  EXPECT_STREQ(name, "Ten");
  EXPECT_EQ(fake_->OpenFds(), 0);
  EXPECT_EQ(fake_->BadCloses(), 0);
}

// A user without the right to open the nodes (not in the group "video") finds no camera: the
// listing says which nodes it could not use, and why, so that the user is told.
TEST_F(V4l2BackendTest, NodesThatCannotBeUsedAreNamedWithTheSystemsReason) {
  struct Case {
    const char* what;
    std::function<void(FakeV4l2System&)> script;
    int cameras;
    std::string problem;
  };
  const Case cases[] = {
      {"every node usable", [](FakeV4l2System& f) { f.AddNode(Camera("video0")); }, 1, ""},
      {"the camera's node may not be opened",
       [](FakeV4l2System& f) {
         Node locked = Camera("video0");
         locked.openError = EACCES;
         f.AddNode(locked);
       },
       0, "cannot open /dev/video0: Permission denied"},
      {"one of two locked, one that does not answer",
       [](FakeV4l2System& f) {
         Node locked = Camera("video1");
         locked.openError = EACCES;
         f.AddNode(locked);
         f.AddNode(Camera("video0"));
         Node mute = Camera("video2");
         mute.queryCapError = ENOTTY;
         f.AddNode(mute);
       },
       1,
       "cannot open /dev/video1: Permission denied\n"
       "cannot ask /dev/video2 what it is: Inappropriate ioctl for device"},
      {"/dev cannot be read",
       [](FakeV4l2System& f) {
         f.AddNode(Camera("video0"));
         f.SetListError(EACCES);
       },
       0, "cannot read /dev: Permission denied"},
  };
  for (const Case& c : cases) {
    fake_ = std::make_shared<FakeV4l2System>();
    c.script(*fake_);
    UseBackend();
    EXPECT_EQ(CCameraDS::DeviceCount(), c.cameras) << c.what;
    EXPECT_EQ(CCameraDS::DeviceListProblem(), c.problem) << c.what;
    EXPECT_EQ(fake_->OpenFds(), 0) << c.what;
  }
}

TEST_F(V4l2BackendTest, NodeThatLaterOpensIsListedAndNoLongerNamed) {
  Node node = Camera("video0", "Cam");
  node.openError = EACCES;
  fake_->AddNode(node);
  UseBackend();
  std::ostringstream before;
  ListCameras(before);
  EXPECT_EQ(before.str(), "no camera found\ncannot open /dev/video0: Permission denied\n");
  fake_->Settings("video0").openError = 0;  // the user was given the right to use it
  std::ostringstream after;
  ListCameras(after);
  EXPECT_EQ(after.str(), "0: Cam\n");
}

TEST_F(V4l2BackendTest, OpenOfANodeNoLongerAllowedSaysSo) {
  Node node = Camera("video0");
  node.openError = EACCES;
  node.opensBeforeError = 1;  // listed, then its permissions were taken away
  fake_->AddNode(node);
  UseBackend();
  ASSERT_EQ(CCameraDS::DeviceCount(), 1);
  CCameraDS camera;
  EXPECT_FALSE(camera.Open(0));
  EXPECT_EQ(camera.OpenError(), "cannot open /dev/video0: Permission denied");
  ExpectAllReleased();
}

TEST_F(V4l2BackendTest, UnreadableDevFolderMeansNoList) {
  fake_->AddNode(Camera("video0"));
  fake_->SetListError(EACCES);
  UseBackend();
  EXPECT_EQ(CCameraDS::DeviceCount(), 0);
  char name[32];
  std::memset(name, 'Z', sizeof name);
  EXPECT_EQ(CCameraDS::DeviceName(0, name), 0);
  EXPECT_EQ(name[0], 'Z');
  CCameraDS camera;
  EXPECT_FALSE(camera.Open(0));
}

TEST_F(V4l2BackendTest, CardNamesOfAllLengthsBecomeNames) {
  const std::string full32 = std::string(30, 'c') + "\xC3\xA9";  // no terminator in the card
  fake_->AddNode(Camera("video0", full32));
  fake_->AddNode(Camera("video1", ""));
  UseBackend();
  char name[32] = {};
  ASSERT_EQ(CCameraDS::DeviceName(0, name), 1);
  EXPECT_EQ(std::string(name), std::string(30, 'c'));
  ASSERT_EQ(CCameraDS::DeviceName(1, name), 1);
  EXPECT_STREQ(name, "/dev/video1");
}

// Two cameras of one model tell apart by the port they are plugged into; a bus path of the
// field's full 32 bytes has no terminator.
TEST_F(V4l2BackendTest, BusPathsTellCamerasOfOneNameApart) {
  Node left = Camera("video0", "HD Webcam"), right = Camera("video2", "HD Webcam");
  left.bus = "usb-0000:00:14.0-1";
  right.bus = "usb-0000:00:14.0-2.4.1.3.2.1.1.1";  // 32 bytes
  ASSERT_EQ(right.bus.size(), 32u);
  fake_->AddNode(left);
  fake_->AddNode(right);
  fake_->AddNode(Camera("video4", "No bus"));
  UseBackend();
  EXPECT_EQ(CCameraDS::DeviceBusPath(0), "usb-0000:00:14.0-1");
  EXPECT_EQ(CCameraDS::DeviceBusPath(1), right.bus);
  EXPECT_EQ(CCameraDS::DeviceBusPath(2), "");
  EXPECT_EQ(CCameraDS::DeviceBusPath(3), "");
  EXPECT_EQ(CCameraDS::DeviceBusPath(-1), "");
  EXPECT_EQ(fake_->OpenFds(), 0);
}

TEST_F(V4l2BackendTest, BusyTestStartsTheCameraAndGivesItBack) {
  struct Case {
    const char* what;
    std::function<void(Node&)> setUp;
    int expected;
  };
  const Case cases[] = {
      {"free", [](Node&) {}, 0},
      {"streamed by another program", [](Node& n) { n.heldElsewhere = true; }, 1},
      {"driver with exclusive open",
       [](Node& n) {
         n.openError = EBUSY;
         n.opensBeforeError = 1;  // the listing still opens it, once
       },
       1},
      {"cannot be opened for the test",
       [](Node& n) {
         n.openError = EACCES;
         n.opensBeforeError = 1;
       },
       -EACCES},
      {"refuses its own format", [](Node& n) { n.setFormatError = EINVAL; }, 1},
      {"has no streaming buffers", [](Node& n) { n.reqbufsError = EINVAL; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_ = std::make_shared<FakeV4l2System>();
    Node node = Camera("video0", "Cam");
    c.setUp(node);
    fake_->AddNode(node);
    UseBackend();
    EXPECT_EQ(CCameraDS::IsDeviceBusy("Cam"), c.expected);
    EXPECT_EQ(CCameraDS::IsDeviceBusy("Other"), 0);
    ExpectAllReleased();
  }
}

TEST_F(V4l2BackendTest, BusyTestCoversNamesakesAndOurOwnStream) {
  fake_->AddNode(Camera("video0", "Cam"));
  Node held = Camera("video2", "Cam");
  held.heldElsewhere = true;
  fake_->AddNode(held);
  fake_->AddNode(Camera("video4", "Solo"));
  UseBackend();
  EXPECT_EQ(CCameraDS::IsDeviceBusy("Cam"), 1);
  EXPECT_EQ(CCameraDS::IsDeviceBusy("Solo"), 0);

  CCameraDS camera;
  ASSERT_TRUE(camera.Open(2));
  EXPECT_EQ(CCameraDS::IsDeviceBusy("Solo"), 1);
  EXPECT_EQ(CCameraDS::DeviceCount(), 3);  // listing still works while streaming
  camera.Close();
  EXPECT_EQ(CCameraDS::IsDeviceBusy("Solo"), 0);
  EXPECT_EQ(fake_->OpenFds(), 0);
}

TEST_F(V4l2BackendTest, OpenAsksLibv4l2ForTheFrameSizeInBgr) {
  fake_->AddNode(Camera("video0"));
  UseBackend();
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  const v4l2_pix_format request = fake_->LastFormatRequest();
  EXPECT_EQ(request.width, static_cast<uint32_t>(kFrameWidth));
  EXPECT_EQ(request.height, static_cast<uint32_t>(kFrameHeight));
  EXPECT_EQ(request.pixelformat, static_cast<uint32_t>(V4L2_PIX_FMT_BGR24));
  EXPECT_TRUE(fake_->LastRequestHadConversion());
  EXPECT_EQ(camera.DeviceWidth(), kFrameWidth);
  EXPECT_EQ(camera.DeviceHeight(), kFrameHeight);
  EXPECT_TRUE(fake_->Streaming("video0"));
  EXPECT_EQ(fake_->BuffersQueued("video0"), 4);
  camera.Close();
  ExpectAllReleased();
}

TEST_F(V4l2BackendTest, SizeTheDriverSettlesOnIsScaledToTheFrameSize) {
  Node node = Camera("video0");
  node.width = 320;
  node.height = 240;
  node.rowPadding = 16;
  fake_->AddNode(node);
  UseBackend();
  CCameraDS camera;
  ASSERT_TRUE(camera.Open(0));
  EXPECT_EQ(camera.DeviceWidth(), 320);
  EXPECT_EQ(camera.DeviceHeight(), 240);
  EXPECT_EQ(camera.FrameWidth(), kFrameWidth);
  EXPECT_EQ(camera.FrameHeight(), kFrameHeight);
  fake_->DeliverFrames("video0", 1);
  const cv::Mat* frame = camera.GrabFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->size(), cv::Size(kFrameWidth, kFrameHeight));
  // Row y of the device's frame is spread over rows 2y and 2y + 1, each row whole: no padding
  // byte of the device's rows gets into the picture.
  for (int y = 0; y < frame->rows; ++y) {
    const uchar* row = frame->ptr(y);
    const double expected = FakeV4l2System::PixelValue(1, 0) + y / 2.0;
    ASSERT_TRUE(std::all_of(row, row + frame->cols * 3, [&](uchar v) { return v == row[0]; }))
        << "row " << y;
    ASSERT_NEAR(row[0], expected, 1.0) << "row " << y;
  }
}

TEST_F(V4l2BackendTest, FailedOpenGivesBackEverything) {
  struct Case {
    const char* what;
    int index;
    std::function<void(Node&)> setUp;
  };
  const Case cases[] = {
      {"position past the end", 1, [](Node&) {}},
      {"negative position", -1, [](Node&) {}},
      {"node cannot be opened", 0,
       [](Node& n) {
         n.openError = EACCES;
         n.opensBeforeError = 1;
       }},
      {"libv4l2 refuses the fd", 0, [](Node& n) { n.conversionError = EINVAL; }},
      {"no streaming", 0, [](Node& n) { n.caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE; }},
      {"format cannot be read", 0, [](Node& n) { n.getFormatError = EIO; }},
      {"format refused", 0, [](Node& n) { n.setFormatError = EINVAL; }},
      {"no BGR even through libv4l2", 0, [](Node& n) { n.convertedFormat = V4L2_PIX_FMT_YUYV; }},
      {"absurd frame size", 0, [](Node& n) { n.width = 20000; }},
      {"held by another program", 0, [](Node& n) { n.heldElsewhere = true; }},
      {"no buffers", 0, [](Node& n) { n.reqbufsError = ENOMEM; }},
      {"zero buffers", 0, [](Node& n) { n.maxBuffers = 0; }},
      {"buffers shorter than a frame", 0, [](Node& n) { n.bufferShortBy = 100; }},
      {"third buffer cannot be mapped", 0, [](Node& n) { n.mapFailsAt = 2; }},
      {"stream does not start", 0, [](Node& n) { n.streamOnError = EIO; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake_ = std::make_shared<FakeV4l2System>();
    Node node = Camera("video0");
    c.setUp(node);
    fake_->AddNode(node);
    UseBackend();
    CCameraDS camera;
    EXPECT_FALSE(camera.Open(c.index));
    EXPECT_FALSE(camera.IsOpen());
    EXPECT_EQ(camera.FrameWidth(), 0);
    EXPECT_EQ(camera.GrabFrame(), nullptr);
    ExpectAllReleased();
  }
}

TEST_F(V4l2BackendTest, OpenFailureTellsWhy) {
  Node node = Camera("video0");
  node.setFormatError = EINVAL;
  fake_->AddNode(node);
  std::string why;
  EXPECT_EQ(MakeV4l2Backend(fake_)->OpenDevice(0, &why), nullptr);
  EXPECT_NE(why.find("/dev/video0 refuses the format"), std::string::npos) << why;
}

class V4l2GrabTest : public V4l2BackendTest {
 protected:
  void OpenCamera(Node node = Camera("video0"), V4l2Options options = {}) {
    fake_->AddNode(node);
    UseBackend(options);
    ASSERT_TRUE(camera_.Open(0));
  }
  CCameraDS camera_;
};

TEST_F(V4l2GrabTest, GrabTakesTheNewestReadyFrameUprightIntoTheSameImage) {
  Node node = Camera("video0");
  node.rowPadding = 8;
  OpenCamera(node);
  fake_->DeliverFrames("video0", 2);
  cv::Mat* first = camera_.GrabFrame();
  EXPECT_TRUE(IsFakeFrame(first, 2));
  EXPECT_EQ(fake_->BuffersQueued("video0"), 4);  // the older frame went back as well

  fake_->DeliverFrames("video0", 1);
  cv::Mat* second = camera_.GrabFrame();
  EXPECT_EQ(second, first);
  EXPECT_TRUE(IsFakeFrame(second, 3));
}

TEST_F(V4l2GrabTest, FramesFromBeforeADropAreNotHandedOut) {
  OpenCamera();
  // Four buffers filled long ago, the next two frames dropped for want of a buffer: the frames
  // held are stale, so the grab waits for a new one.
  fake_->DeliverFrames("video0", 6);
  fake_->SetFramesPerWait("video0", 1);
  EXPECT_TRUE(IsFakeFrame(camera_.GrabFrame(), 7));
  EXPECT_EQ(fake_->BuffersQueued("video0"), 4);
}

TEST_F(V4l2GrabTest, GrabWaitsAtMostTheLimitForAFrame) {
  V4l2Options options;
  options.grabTimeout = std::chrono::milliseconds(50);
  OpenCamera(Camera("video0"), options);
  fake_->SetFramesPerWait("video0", 1);
  EXPECT_TRUE(IsFakeFrame(camera_.GrabFrame(), 1));
  ASSERT_FALSE(fake_->WaitTimeouts().empty());
  EXPECT_GT(fake_->WaitTimeouts().back(), 0);
  EXPECT_LE(fake_->WaitTimeouts().back(), 50);

  fake_->SetFramesPerWait("video0", 0);  // the camera stops delivering
  EXPECT_EQ(camera_.GrabFrame(), nullptr);
  EXPECT_TRUE(camera_.IsOpen());
  fake_->DeliverFrames("video0", 1);  // and comes back
  EXPECT_TRUE(IsFakeFrame(camera_.GrabFrame(), 2));
}

TEST_F(V4l2GrabTest, DefaultLimitIsTwoSeconds) {
  OpenCamera();
  fake_->SetFramesPerWait("video0", 1);
  ASSERT_NE(camera_.GrabFrame(), nullptr);
  ASSERT_FALSE(fake_->WaitTimeouts().empty());
  EXPECT_GT(fake_->WaitTimeouts().front(), 1900);
  EXPECT_LE(fake_->WaitTimeouts().front(), 2000);
}

TEST_F(V4l2GrabTest, BrokenAndShortFramesAreSkipped) {
  OpenCamera();
  fake_->DeliverFrames("video0", 1, /*error=*/true);
  fake_->SetFramesPerWait("video0", 1);
  EXPECT_TRUE(IsFakeFrame(camera_.GrabFrame(), 2));

  fake_->ShortenNextFrame("video0", 1000);
  fake_->DeliverFrames("video0", 1);
  EXPECT_TRUE(IsFakeFrame(camera_.GrabFrame(), 4));
  EXPECT_EQ(fake_->BuffersQueued("video0"), 4);
}

TEST_F(V4l2GrabTest, InterruptedWaitIsResumed) {
  OpenCamera();
  fake_->InterruptWaits("video0", 2);
  fake_->SetFramesPerWait("video0", 1);
  EXPECT_TRUE(IsFakeFrame(camera_.GrabFrame(), 1));
}

TEST_F(V4l2GrabTest, UnpluggedCameraEndsTheRunAndClosesCleanly) {
  OpenCamera();
  fake_->DeliverFrames("video0", 1);
  ASSERT_NE(camera_.GrabFrame(), nullptr);
  fake_->Unplug("video0");
  fake_->DeliverFrames("video0", 1);
  EXPECT_EQ(camera_.GrabFrame(), nullptr);
  EXPECT_EQ(CCameraDS::DeviceCount(), 0);
  camera_.Close();
  EXPECT_EQ(fake_->OpenFds(), 0);
  EXPECT_EQ(fake_->Mappings(), 0);
  EXPECT_EQ(fake_->BadCloses(), 0);
}

TEST_F(V4l2GrabTest, ReopeningAfterCloseFindsTheCameraFree) {
  OpenCamera();
  camera_.Close();
  camera_.Close();
  ExpectAllReleased();
  ASSERT_TRUE(camera_.Open(0));
  ASSERT_TRUE(camera_.Open(0));  // an open source is closed before it opens again
  EXPECT_EQ(fake_->OpenFds(), 1);
  fake_->DeliverFrames("video0", 1);
  EXPECT_NE(camera_.GrabFrame(), nullptr);
}

// The real system calls, on what every Linux machine has.
TEST(RealV4l2System, ReportsErrorsAsNegativeErrno) {
  const std::shared_ptr<V4l2System> system = RealV4l2System();
  EXPECT_EQ(system->Open("/nonexistent/video0"), -ENOENT);
  const int fd = system->Open("/dev/null");
  ASSERT_GE(fd, 0);
  v4l2_capability cap{};
  EXPECT_EQ(system->Ioctl(fd, VIDIOC_QUERYCAP, &cap), -ENOTTY);
  EXPECT_EQ(system->Close(fd), 0);
  std::vector<std::string> names;
  EXPECT_EQ(system->ListDevNames(names), 0);
  EXPECT_NE(std::find(names.begin(), names.end(), "null"), names.end());
}

TEST(RealV4l2System, MachineWithoutVideoNodesHasNoCamera) {
  for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
    if (entry.path().filename().string().rfind("video", 0) == 0) {
      GTEST_SKIP() << "this machine has video nodes; try --list-cameras by hand";
    }
  }
  CCameraDS::SetBackend(nullptr);
  EXPECT_EQ(CCameraDS::DeviceCount(), 0);
  std::ostringstream out;
  ListCameras(out);
  EXPECT_EQ(out.str(), "no camera found\n");
}

}  // namespace
}  // namespace quorvel
