#include "tools/accuracy/webcam_lenses.h"

#include <cstdio>

namespace quorvel::accuracy {

const std::vector<PublishedLens>& PublishedLenses() {
  // Coefficients as published (k1, k2, p1, p2, k3), each with the repository, commit and file it
  // comes from. All are 640 x 480 calibrations but the last, whose 4:3 middle is scaled to it:
  // that moves and scales fx, fy, cx, cy and leaves the distortion coefficients as they are (they
  // act on normalised coordinates). A wide ELP stereo module's published lens (k1 -0.585 at
  // fx 357 for 640 x 480) is left out: its model folds over before the frame's corners, so it
  // cannot say where those pixels look.
  static const std::vector<PublishedLens> kLenses = {
      // ROS camera_info of a robot's USB camera: github.com/davi1055/project,
      // c++_project/made4/code/workspace/src/jubot/jubot_driver/config/camera_calib/
      // cam_480p.yaml.b (camera_name camera_link).
      {"USB camera (jubot cam_480p)",
       580.46715,
       576.62721,
       315.27153,
       247.47257,
       {0.134462, -0.311908, 0.002304, 0.003083, 0.0}},
      // Logitech C920: github.com/facebookresearch/ocean@69a1a132,
      // res/ocean/cv/calibration/camera_calibration.json (its 640 x 480 entry).
      {"Logitech C920",
       644.30946632,
       643.94189118,
       311.74409219,
       242.28568241,
       {0.03931290, -0.11721555, -0.00159122, 0.00149326, 0.0}},
      // A laptop's built-in webcam: github.com/PhotonVision/photonvision@55ec8331,
      // test-resources/calibration/laptop.json.
      {"laptop built-in webcam",
       410.4028898545882,
       410.8726634829675,
       350.95291341589126,
       280.32598718320787,
       {-0.021269487457462776, 0.042073800232098744, -0.0010656307739283326, -1.8898612331202133e-4,
        -0.05103793785091001}},
      // HBV OV2710 USB camera module: github.com/regalleuchte/autodarts@80d5c53c,
      // calibration/hbv_ov2710_000/cameraParameters.xml (p1, p2 held at 0 by its calibration).
      {"HBV OV2710 USB module",
       512.8428,
       512.8428,
       306.1410,
       262.8363,
       {-0.05837727, 0.23337182, 0.0, 0.0, -0.29025301}},
      // Sony PlayStation Eye: github.com/catacon/DeepSpaceVision@359b32c1, PS3Eye.h.
      {"PlayStation Eye",
       541.96392293730526,
       541.24252906352831,
       312.47292273005922,
       232.89573811286698,
       {-0.10671238646724683, 0.14710437279644903, 0.0014590162010940562, -0.0016469380429579145,
        0.0}},
      // Rapoo XW170 webcam: github.com/regalleuchte/autodarts@8dfddc06,
      // calibration/rapoo_xw170_000/cameraParameters.xml.
      {"Rapoo XW170",
       691.2141,
       692.4286,
       310.6509,
       256.8484,
       {-0.20474710, 0.20414206, 0.00337633, -0.00187096, -0.42648173}},
      // Wide-angle (160 degrees, a Raspberry Pi camera, not USB; the widest 640 x 480 lens found
      // published): a Duckiebot's, github.com/duckietown/duckiefleet@2597a4dc,
      // calibrations/camera_intrinsic/hugo.yaml.
      {"wide-angle camera (Duckiebot hugo)",
       358.2260587872239,
       352.942375999619,
       311.8932355024875,
       251.30440888525118,
       {-0.3127386309268573, 0.08569964958940214, -0.0015306910453122431, 0.0001877640261698789,
        0.0}},
      // Wide-angle "usb_cam", calibrated at 1920 x 1080:
      // github.com/doublechenchen/img_cvt@b7b260d4,
      // camera_info/usb_cam.yaml (fx 1386.91, fy 1392.72, cx 903.68, cy 608.97). Its 640 x 480
      // view is taken as the sensor's 4:3 middle, 1440 x 1080 from column 240, scaled by 4/9.
      {"wide-angle USB camera (usb_cam, 4:3 middle)",
       1386.907625807497 * 4 / 9,
       1392.724094665846 * 4 / 9,
       (903.6839705247655 - 240) * 4 / 9,
       608.9721579321895 * 4 / 9,
       {-0.4574840614753187, 0.1599994787837557, -0.01151063610041942, -0.007993760141732344, 0.0}},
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
