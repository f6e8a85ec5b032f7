#include "tools/accuracy/webcam_lenses.h"

#include <cstdio>

namespace quorvel::accuracy {

const std::vector<PublishedLens>& PublishedLenses() {
  // All five at 640 x 480, coefficients as published (k1, k2, p1, p2, k3).
  static const std::vector<PublishedLens> kLenses = {
      // ROS camera_info of a robot's 640 x 480 USB camera: github.com/davi1055/project,
      // c++_project/made4/code/workspace/src/jubot/jubot_driver/config/camera_calib/
      // cam_480p.yaml.b (camera_name camera_link).
      {"USB camera (jubot cam_480p)",
       580.46715,
       576.62721,
       315.27153,
       247.47257,
       {0.134462, -0.311908, 0.002304, 0.003083, 0.0}},
      // A 640 x 480 "USB Camera" calibration in a public Python calibration script (a hand
      // camera of a two-camera rig), found by public code search; the file names no repository.
      {"USB camera (hand camera script)",
       600.153387,
       598.015225,
       315.459915,
       222.933946,
       {0.147084, -0.257330, 0.003032, -0.006975, 0.0}},
      // An OpenCV YAML camera file "MyWebCam", 640 x 480, plumb_bob model, found by public code
      // search (no repository named).
      {"webcam (MyWebCam yaml)",
       722.937686,
       726.001504,
       306.509634,
       263.802979,
       {0.109696, -0.556727, -0.001913, 0.000226, 0.0}},
      // Wide-angle: a ROS camera_info "narrow_stereo/left", 640 x 480 (fx 369, about 82 degrees
      // across), found by public code search (no repository named).
      {"wide-angle USB camera (narrow_stereo/left)",
       369.40269,
       371.158263,
       310.549287,
       230.099198,
       {-0.331914, 0.068294, -0.00294, 0.004949, 0.0}},
      // Wide-angle: a ROS camera_info "usb_cam", 640 x 480, found by public code search (no
      // repository named).
      {"wide-angle USB camera (usb_cam)",
       568.19319,
       565.76245,
       355.41726,
       166.62636,
       {-0.513007, 0.203746, -0.000107, 0.001255, 0.0}},
  };
  return kLenses;
}

sim::LensCamera CameraOf(const PublishedLens& lens) {
  sim::LensCamera camera;
  camera.on = true;
  camera.focalYPx = lens.fy;
  camera.principalPx = {lens.cx, lens.cy};
  camera.distortion = lens.distortion;
  return camera;
}

double PairedK2(double k1) {
  return k1 < 0.0 ? 0.8 * k1 * k1 : -2.0 * k1;
}

LensRuns::LensRuns(cv::Size frame) : runs_(PublishedLenses().size(), Run(frame)) {}

std::optional<LensModel> LensRuns::Learnt(int index) const {
  const LensLearner& learner = runs_[static_cast<size_t>(index)].learner;
  if (!learner.HasLens()) return std::nullopt;
  return learner.Lens();
}

void LensRuns::Count(int index, const SquareSides& sides, const RouteResult& uncorrected,
                     const std::optional<RouteResult>& learnt) {
  Run& run = runs_[static_cast<size_t>(index)];
  ++run.frames;
  if (learnt) {
    if (run.firstLearnt < 0) run.firstLearnt = run.frames;
    ++run.after;
    run.afterRight += learnt->readRight;
    run.afterRightUncorrected += uncorrected.readRight;
    run.afterWrongCertain += learnt->wrongScore && !learnt->uncertain;
  }
  if (!sides[0].empty()) run.learner.AddPass(sides);
}

void LensRuns::Print(const char* row) const {
  std::printf(
      "\n%s, a reading run per lens learning it from the located passes (LensLearner, default "
      "rules):\n\n| lens | frames | first frame through the learnt lens | lambda, lambda2 "
      "learnt | read right after it, uncorrected | through the learnt lens | wrong score, "
      "certain |\n|---|---|---|---|---|---|---|\n",
      row);
  for (size_t i = 0; i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    if (run.frames == 0) continue;
    const LensModel& lens = run.learner.Lens();
    char first[32] = "never";
    if (run.firstLearnt > 0) std::snprintf(first, sizeof first, "%d", run.firstLearnt);
    std::printf("| %s | %d | %s | %+.3f, %+.3f | %d of %d | %d of %d | %d |\n",
                PublishedLenses()[i].name, run.frames, first, lens.lambda, lens.lambda2,
                run.afterRightUncorrected, run.after, run.afterRight, run.after,
                run.afterWrongCertain);
  }
}

}  // namespace quorvel::accuracy
