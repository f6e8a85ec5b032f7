// Every camera layer hands out frames of the frame size, whatever size its pictures have, and a
// sheet that a camera of another size sees is graded as the template's bubble positions say.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/camera_ds.h"
#include "camera/frame_fit.h"
#include "camera/replay_backend.h"
#include "camera/scripted_backend.h"
#include "camera/v4l2_backend.h"
#include "engine/frame_pipeline.h"
#include "engine/testing/synthetic_sheet.h"
#include "template/frame_size.h"
#include "tests/camera/fake_v4l2_system.h"
#include "tests/camera/temp_folder.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr int A = 1, B = 2, C = 4, D = 8;

struct Answer {
  int key;
  int filled;
};

// Full marks 2, partly right 1: 2 + 0 + 1 + 2 + 2 + 2 + 0 + 1 = 10.
const Answer kAnswers[] = {{A, A}, {B, C}, {A | B, A},         {A | B, A | B},
                           {D, D}, {B, B}, {C | D, B | C | D}, {A | B | C | D, A | B | C}};
constexpr const char* kExpectedScore = "10.0";

// The sheet and its questions with keys and points, and the camera frame that shows the sheet.
struct SheetScene {
  QuestionList questions;
  cv::Mat frame;  // BGR, at the frame size, as a camera of that size delivers it

  SheetScene() {
    questions = synthetic::MakeQuestions(std::size(kAnswers), 4, 2);
    std::vector<uint32_t> filled;
    for (size_t i = 0; i < questions.size(); ++i) {
      questions[i].keyMask = kAnswers[i].key;
      questions[i].fullScore = 2.0f;
      questions[i].partialScore = 1.0f;
      filled.push_back(static_cast<uint32_t>(kAnswers[i].filled));
    }
    const cv::Mat sheet = synthetic::DrawSheet(questions, filled);
    frame = synthetic::AsCameraFrame(synthetic::ViewSheet(sheet, synthetic::DefaultQuad()));
  }
};

// A camera layer whose only camera shows `picture` at `size` (the whole picture stretched).
using LayerMaker = std::function<std::shared_ptr<CameraBackend>(
    const cv::Mat& picture, cv::Size size, const fs::path& dir)>;

std::shared_ptr<CameraBackend> ScriptedLayer(const cv::Mat& picture, cv::Size size,
                                             const fs::path&) {
  cv::Mat sized;
  cv::resize(picture, sized, size);
  auto backend = std::make_shared<ScriptedBackend>();
  backend->SetFrames({sized});
  return backend;
}

std::shared_ptr<CameraBackend> ReplayLayer(const cv::Mat& picture, cv::Size size,
                                           const fs::path& dir) {
  cv::Mat sized;
  cv::resize(picture, sized, size);
  const fs::path file = dir / "sheet.png";
  if (!cv::imwrite(file.string(), sized)) return nullptr;
  return MakeReplayBackend(file.string(), nullptr);
}

std::shared_ptr<CameraBackend> V4l2Layer(const cv::Mat& picture, cv::Size size, const fs::path&) {
  auto fake = std::make_shared<test::FakeV4l2System>();
  test::FakeV4l2System::Node node;
  node.entry = "video0";
  node.width = static_cast<uint32_t>(size.width);  // the driver settles on this size
  node.height = static_cast<uint32_t>(size.height);
  fake->AddNode(node);
  fake->ShowPicture("video0", picture);
  fake->SetFramesPerWait("video0", 1);
  return MakeV4l2Backend(fake);
}

struct Layer {
  const char* name;
  LayerMaker make;
};

const Layer kLayers[] = {{"scripted", ScriptedLayer}, {"replay", ReplayLayer}, {"V4L2", V4l2Layer}};

const cv::Size kDeviceSizes[] = {{1280, 720}, {320, 240}, {1920, 1080}, kGrabbedFrameSize};

class FrameSizeTest : public ::testing::Test {
 protected:
  void TearDown() override { CCameraDS::SetBackend(nullptr); }

  SheetScene scene_;
  test::TempFolder temp_{"quorvel-frame-size"};
  const fs::path& dir_ = temp_.Path();
};

// The reading loop's use of the camera and the engine: the first grab sizes the work set, every
// later grab is one pass (the first of them against the cleared previous frame, so moving).
TEST_F(FrameSizeTest, EveryLayerDeliversTheFrameSizeAndTheSheetIsGradedRight) {
  for (const Layer& layer : kLayers) {
    for (const cv::Size& size : kDeviceSizes) {
      SCOPED_TRACE(std::string(layer.name) + " camera of " + std::to_string(size.width) + " x " +
                   std::to_string(size.height));
      std::shared_ptr<CameraBackend> backend = layer.make(scene_.frame, size, dir_);
      ASSERT_NE(backend, nullptr);
      CCameraDS::SetBackend(backend);
      CCameraDS camera;
      ASSERT_TRUE(camera.Open(0));
      EXPECT_EQ(camera.FrameWidth(), kFrameWidth);
      EXPECT_EQ(camera.FrameHeight(), kFrameHeight);

      cv::Mat* frame = camera.GrabFrame();
      ASSERT_NE(frame, nullptr);
      ASSERT_EQ(frame->size(), cv::Size(kFrameWidth, kFrameHeight));
      ASSERT_EQ(frame->type(), CV_8UC3);
      const uchar* pixels = frame->data;
      FrameWorkSet work;
      work.Create(frame->cols, frame->rows);
      QuestionList questions = scene_.questions;

      FrameOutcome outcome;
      for (int pass = 0; pass < 2; ++pass) {
        cv::Mat* next = camera.GrabFrame();
        ASSERT_EQ(next, frame);
        EXPECT_EQ(next->data, pixels);  // no new frame image per grab
        outcome = ProcessFrame(*next, work, questions);
      }
      EXPECT_EQ(outcome.statusText, kStatusOk);
      EXPECT_EQ(outcome.scoreText, kExpectedScore);
    }
  }
}

}  // namespace
}  // namespace quorvel
