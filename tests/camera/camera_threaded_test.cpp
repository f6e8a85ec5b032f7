// The camera layers used as the program uses them: a reading thread opens, grabs and closes
// while the window's thread lists cameras and the test thread scripts the camera.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "camera/camera_ds.h"
#include "camera/frame_fit.h"
#include "camera/replay_backend.h"
#include "camera/scripted_backend.h"
#include "camera/v4l2_backend.h"
#include "tests/camera/fake_v4l2_system.h"

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Why a reading run ended.
enum class RunEnd { kNotEnded, kRefused, kNoFrame, kCameraCountChanged, kStopped };

// The reading loop's use of the camera, without the image work: open, a first grab, then grab
// and compare the camera count until something ends the run; the camera is closed at the end.
RunEnd ReadingRun(std::atomic<bool>& running, int* grabs) {
  CCameraDS camera;
  char name[32] = {};
  CCameraDS::DeviceName(0, name);
  if (CCameraDS::IsDeviceBusy(name) != 0 || !camera.Open(0)) return RunEnd::kRefused;
  camera.GrabFrame();
  const int known = CCameraDS::DeviceCount();
  RunEnd end = RunEnd::kStopped;
  while (running) {
    const cv::Mat* frame = camera.GrabFrame();
    if (frame == nullptr) {
      end = RunEnd::kNoFrame;
      break;
    }
    ++*grabs;
    if (CCameraDS::DeviceCount() != known) {
      end = RunEnd::kCameraCountChanged;
      break;
    }
  }
  camera.Close();
  return end;
}

// A reading run on its own thread, as the start button makes one.
class Reader {
 public:
  Reader() : thread_([this] { end_ = ReadingRun(running_, &grabs_); }) {}
  ~Reader() { Stop(); }

  // Asks the run to stop after its current grab and waits for its end.
  RunEnd Stop() {
    running_ = false;
    return Join();
  }
  RunEnd Join() {
    if (thread_.joinable()) thread_.join();
    return end_;
  }
  int Grabs() const { return grabs_; }  // frames the loop took, once joined

 private:
  std::atomic<bool> running_{true};
  int grabs_ = 0;
  RunEnd end_ = RunEnd::kNotEnded;
  std::thread thread_;  // last: starts once the members it uses exist
};

class CameraThreadTest : public ::testing::Test {
 protected:
  void TearDown() override { CCameraDS::SetBackend(nullptr); }
};

TEST_F(CameraThreadTest, RunEndsWhenTheCameraCountChangesWhileTheWindowLists) {
  auto backend = std::make_shared<ScriptedBackend>();
  backend->SetCameraCountAfterGrab(200, 2);
  CCameraDS::SetBackend(backend);

  Reader reader;
  // Meanwhile the window lists the cameras and the test changes the frames.
  while (backend->GrabCount() < 200) {
    char name[32] = {};
    CCameraDS::DeviceName(CCameraDS::DeviceCount() - 1, name);
    backend->SetFrames(
        {cv::Mat(kGrabbedFrameSize, CV_8UC3, cv::Scalar::all(backend->GrabCount() % 256))});
  }
  EXPECT_EQ(reader.Join(), RunEnd::kCameraCountChanged);
  EXPECT_EQ(reader.Grabs(), 199);  // grab 1 only sized the run
  EXPECT_FALSE(backend->IsOpen());
  EXPECT_EQ(backend->OpenCount(), 1);
  EXPECT_EQ(backend->CloseCount(), 1);
}

TEST_F(CameraThreadTest, StopFlagEndsTheRunWithTheCameraClosed) {
  auto backend = std::make_shared<ScriptedBackend>();
  CCameraDS::SetBackend(backend);
  Reader reader;
  ASSERT_TRUE(backend->WaitForGrabCount(20, 10s));
  EXPECT_EQ(reader.Stop(), RunEnd::kStopped);
  EXPECT_FALSE(backend->IsOpen());
  EXPECT_EQ(backend->CloseCount(), 1);
}

TEST_F(CameraThreadTest, BlockedGrabDeliversOnceReleasedAndFailsAtItsLimit) {
  auto backend = std::make_shared<ScriptedBackend>();
  backend->BlockGrab(3, 60s);
  backend->FailGrabsFrom(5);
  CCameraDS::SetBackend(backend);
  {
    Reader reader;
    ASSERT_TRUE(backend->WaitForGrabCount(3, 10s));
    while (!backend->IsGrabBlocked()) std::this_thread::yield();
    EXPECT_TRUE(backend->IsOpen());
    backend->ReleaseBlockedGrab();
    EXPECT_EQ(reader.Join(), RunEnd::kNoFrame);  // grab 5: the camera was "unplugged"
    EXPECT_EQ(reader.Grabs(), 3);                // grabs 2, 3 (released) and 4
    EXPECT_FALSE(backend->IsOpen());
  }

  // A blocked grab that nobody releases gives up at its limit.
  backend = std::make_shared<ScriptedBackend>();
  backend->BlockGrab(1, 30ms);
  CCameraDS::SetBackend(backend);
  Reader reader;
  ASSERT_TRUE(backend->WaitForGrabCount(2, 10s));
  EXPECT_EQ(reader.Stop(), RunEnd::kStopped);
  EXPECT_FALSE(backend->IsOpen());
}

TEST_F(CameraThreadTest, BusyAndFailingCamerasRefuseTheRun) {
  for (const ScriptedBackend::Camera& camera :
       {ScriptedBackend::Camera{"Held", 1}, ScriptedBackend::Camera{"Broken", 0, true}}) {
    auto backend = std::make_shared<ScriptedBackend>();
    backend->SetCameras({camera});
    CCameraDS::SetBackend(backend);
    Reader reader;
    EXPECT_EQ(reader.Join(), RunEnd::kRefused) << camera.name;
    EXPECT_EQ(backend->OpenCount(), 0) << camera.name;
  }
}

TEST_F(CameraThreadTest, ChoosingTheLayerWhileAnotherThreadListsIsSafe) {
  auto first = std::make_shared<ScriptedBackend>();
  auto second = std::make_shared<ScriptedBackend>();
  second->SetCameras({{"A"}, {"B"}});
  std::atomic<bool> done{false};
  std::thread lister([&] {
    while (!done) {
      const int count = CCameraDS::DeviceCount();
      EXPECT_TRUE(count == 1 || count == 2 || count == 0) << count;
    }
  });
  for (int i = 0; i < 500; ++i) CCameraDS::SetBackend(i % 2 ? first : second);
  done = true;
  lister.join();
}

TEST_F(CameraThreadTest, V4l2ListingWhileTheReadingThreadGrabs) {
  auto fake = std::make_shared<test::FakeV4l2System>();
  test::FakeV4l2System::Node node;
  node.entry = "video0";
  fake->AddNode(node);
  fake->SetFramesPerWait("video0", 1);
  CCameraDS::SetBackend(MakeV4l2Backend(fake));
  Reader reader;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!fake->Streaming("video0") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_TRUE(fake->Streaming("video0"));
  for (int i = 0; i < 200; ++i) {
    char name[32] = {};
    EXPECT_EQ(CCameraDS::DeviceName(0, name), 1);
    EXPECT_EQ(CCameraDS::DeviceCount(), 1);
  }
  EXPECT_EQ(reader.Stop(), RunEnd::kStopped);
  EXPECT_EQ(fake->OpenFds(), 0);
  EXPECT_EQ(fake->Mappings(), 0);
}

// The reading thread counts after every grab while the window's thread fills its camera list:
// both ask the V4L2 layer at once, while one camera is pulled out and plugged in again.
TEST_F(CameraThreadTest, V4l2CountFromTwoThreadsWhileACameraComesAndGoes) {
  auto fake = std::make_shared<test::FakeV4l2System>();
  for (const char* entry : {"video0", "video2"}) {
    test::FakeV4l2System::Node node;
    node.entry = entry;
    fake->AddNode(node);
  }
  CCameraDS::SetBackend(MakeV4l2Backend(fake));
  std::atomic<bool> done{false};
  const auto count = [&] {
    while (!done) {
      const int n = CCameraDS::DeviceCount();
      EXPECT_TRUE(n == 1 || n == 2) << n;
    }
  };
  std::thread reading(count);
  std::thread window(count);
  for (int i = 0; i < 300; ++i) {
    fake->Unplug("video2");
    std::this_thread::yield();
    fake->Replug("video2");
    std::this_thread::yield();
  }
  done = true;
  reading.join();
  window.join();
  EXPECT_EQ(CCameraDS::DeviceCount(), 2);
  const int opens = fake->OpenCalls();
  EXPECT_EQ(CCameraDS::DeviceCount(), 2);
  EXPECT_EQ(fake->OpenCalls(), opens);
  EXPECT_EQ(fake->OpenFds(), 0);
}

}  // namespace
}  // namespace quorvel
