// A reading session at the desk for the photo simulator: sheets laid down in front of the camera
// one after another, pushed straight, left lying, passed over by a hand or a shadow, taken away or
// covered by the next sheet. The session is a timeline of steps; the camera frame of any moment
// can be rendered from it, so that a reading loop can be played at its own pace.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "sheet/sheet_layout.h"
#include "simulator/photo_simulator.h"

namespace quorvel::sim {

// One student's sheet of the session and its resting place on the desk.
struct SessionSheet {
  SheetAnswers answers;
  MarkStyle marks;
  uint64_t seed = 1;  // fixes its strokes: the sheet looks the same in every frame
  double rotationDeg = 0.0;
  cv::Point2d offsetPx{0.0, 0.0};
};

// A sheet's place against its resting place.
struct Pose {
  cv::Point2d shiftPx{0.0, 0.0};  // upright view, frame pixels
  double turnDeg = 0.0;
};

// A sheet on the desk during a step: it goes from one pose to the other, eased.
struct SheetMotion {
  int sheet = 0;  // position in DeskSession::sheets
  Pose from;
  Pose to;
};

enum class StepKind {
  kEmpty,         // nothing on the desk
  kLayDown,       // a hand brings the top sheet in
  kAdjust,        // a hand pushes it straight
  kStill,         // nobody touches anything
  kHandPasses,    // a hand reaches over the lying sheets and goes again
  kShadowPasses,  // a shadow deepens over the desk and fades again
  kTakeAway,      // a hand takes the sheets away
};

struct SessionStep {
  StepKind kind = StepKind::kEmpty;
  double seconds = 1.0;
  std::vector<SheetMotion> sheets;  // bottom of the pile first; the last one lies on top
  double handReach = 0.0;           // how far the hand reaches (kHandPasses: at its deepest)
  double shadowDepth = 0.0;         // kShadowPasses: the shadow at its deepest
  uint64_t shadowSeed = 0;          // kShadowPasses: its shape and place

  // The sheet on top during the step, or -1.
  int TopSheet() const { return sheets.empty() ? -1 : sheets.back().sheet; }
};

struct DeskSession {
  // The camera, the light and the desk for the whole session (deskSeed fixed and not 0).
  PhotoConditions camera;
  std::vector<SessionSheet> sheets;
  std::vector<SessionStep> steps;

  double Seconds() const;
  // The step under way at `seconds` from the start; steps.size() once the session is over.
  size_t StepAt(double seconds) const;
};

// Renders the frames of a session; keeps each sheet's marked page once drawn.
class SessionCamera {
 public:
  // page, layout and session must outlive the camera.
  SessionCamera(const PagePicture& page, const sheet::SheetLayout& layout,
                const DeskSession& session);

  // The camera frame at `seconds` from the start (as SimulatePhoto delivers it); the sensor
  // noise and the hand's place come from frameSeed. Past the end: the last step's last moment.
  cv::Mat FrameAt(double seconds, uint64_t frameSeed);

 private:
  const cv::Mat& Marked(int sheet);

  const PagePicture& page_;
  const sheet::SheetLayout& layout_;
  const DeskSession& session_;
  std::vector<cv::Mat> marked_;
};

}  // namespace quorvel::sim
