// Counting the V4L2 cameras as the reading loop does after every grab: a node is opened once,
// when it is first seen, so that the count changes when a camera is plugged in or pulled out and
// not when a known node fails to open for a moment.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "camera/camera_ds.h"
#include "camera/v4l2_backend.h"
#include "tests/camera/fake_v4l2_system.h"

namespace quorvel {
namespace {

using test::FakeV4l2System;
using Node = FakeV4l2System::Node;

constexpr int kPasses = 10;  // a second of reading

Node Camera(const std::string& entry, const std::string& card) {
  Node node;
  node.entry = entry;
  node.card = card;
  return node;
}

std::string NameAt(int index) {
  char name[32] = {};
  CCameraDS::DeviceName(index, name);
  return name;
}

class CameraCountTest : public ::testing::Test {
 protected:
  // Two cameras and the metadata node that comes with the first, as a UVC camera has.
  void SetUp() override {
    fake_ = std::make_shared<FakeV4l2System>();
    fake_->AddNode(Camera("video0", "Front"));
    Node metadata = Camera("video1", "Front");
    metadata.caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    fake_->AddNode(metadata);
    fake_->AddNode(Camera("video2", "Back"));
    CCameraDS::SetBackend(MakeV4l2Backend(fake_));
  }
  void TearDown() override { CCameraDS::SetBackend(nullptr); }

  std::shared_ptr<FakeV4l2System> fake_;
};

TEST_F(CameraCountTest, KnownNodesAreNotOpenedAgain) {
  EXPECT_EQ(CCameraDS::DeviceCount(), 2);
  EXPECT_EQ(fake_->OpenCalls(), 3);  // each node once, the metadata node as well
  for (int pass = 0; pass < kPasses; ++pass) {
    EXPECT_EQ(CCameraDS::DeviceCount(), 2);
    EXPECT_EQ(NameAt(1), "Back");
  }
  EXPECT_EQ(fake_->OpenCalls(), 3);
  EXPECT_EQ(fake_->OpenFds(), 0);
}

TEST_F(CameraCountTest, KnownNodeFailingForAMomentKeepsItsCamera) {
  struct Case {
    const char* what;
    std::function<void(Node&)> fail;
  };
  const Case cases[] = {
      {"open fails", [](Node& n) { n.openError = EIO; }},
      {"open finds it busy", [](Node& n) { n.openError = EBUSY; }},
      {"capabilities cannot be read", [](Node& n) { n.queryCapError = EIO; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();  // a fresh device layer for each case
    ASSERT_EQ(CCameraDS::DeviceCount(), 2);
    c.fail(fake_->Settings("video2"));
    for (int pass = 0; pass < kPasses; ++pass) EXPECT_EQ(CCameraDS::DeviceCount(), 2);
    EXPECT_EQ(NameAt(1), "Back");
  }
}

TEST_F(CameraCountTest, PluggingAndUnpluggingChangeTheCount) {
  ASSERT_EQ(CCameraDS::DeviceCount(), 2);
  fake_->Unplug("video2");
  EXPECT_EQ(CCameraDS::DeviceCount(), 1);
  EXPECT_EQ(CCameraDS::DeviceCount(), 1);

  const int opensBefore = fake_->OpenCalls();
  fake_->Replug("video2");
  EXPECT_EQ(CCameraDS::DeviceCount(), 2);
  EXPECT_EQ(fake_->OpenCalls(), opensBefore + 1);  // only the new node was opened
  EXPECT_EQ(NameAt(1), "Back");

  fake_->AddNode(Camera("video5", "Third"));
  EXPECT_EQ(CCameraDS::DeviceCount(), 3);
  EXPECT_EQ(NameAt(2), "Third");
  EXPECT_EQ(fake_->OpenCalls(), opensBefore + 2);
}

// Pulled out and something else plugged in at the same path between two counts: the new node
// has another identity, so it is asked what it is.
TEST_F(CameraCountTest, NodeReplacedBetweenTwoCountsIsAskedAgain) {
  ASSERT_EQ(CCameraDS::DeviceCount(), 2);
  fake_->Unplug("video2");
  fake_->Settings("video2").card = "Other";
  fake_->Replug("video2");
  EXPECT_EQ(CCameraDS::DeviceCount(), 2);
  EXPECT_EQ(NameAt(1), "Other");

  fake_->Unplug("video2");
  fake_->Settings("video2").caps = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
  fake_->Replug("video2");
  EXPECT_EQ(CCameraDS::DeviceCount(), 1);
}

// A node that never answered is no camera yet; it is asked again on every count, so a camera
// whose node was not ready when first seen is counted once it is.
TEST_F(CameraCountTest, NodeThatNeverAnsweredIsAskedAgain) {
  Node late = Camera("video7", "Late");
  late.openError = EACCES;
  fake_->AddNode(late);
  EXPECT_EQ(CCameraDS::DeviceCount(), 2);
  EXPECT_EQ(CCameraDS::DeviceCount(), 2);
  fake_->Settings("video7").openError = 0;
  EXPECT_EQ(CCameraDS::DeviceCount(), 3);
  EXPECT_EQ(NameAt(2), "Late");
}

}  // namespace
}  // namespace quorvel
