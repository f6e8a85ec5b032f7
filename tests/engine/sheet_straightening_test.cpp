// The square's sides traced as curves and the sheet straightened along them, on drawn sheets seen
// through a known perspective and bent in known ways: through a barrel or pincushion lens,
// creased, curled. Every picture is rendered from its exact picture-to-sheet mapping, so where a
// window truly lies is known to a fraction of a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/bubble_grading.h"
#include "engine/frame_pipeline.h"
#include "engine/label_components.h"
#include "engine/lens_estimate.h"
#include "engine/lens_model.h"
#include "engine/mark_detector.h"
#include "engine/sheet_locator.h"
#include "engine/sheet_mapping.h"
#include "engine/sheet_registration.h"
#include "engine/side_lens_fit.h"
#include "engine/square_sides.h"
#include "engine/testing/synthetic_sheet.h"
#include "template/frame_size.h"

namespace quorvel {
namespace {

constexpr double kPi = 3.14159265358979323846;
const cv::Size kSheet(kFrameWidth, kFrameHeight);

// How a picture shows the drawn sheet.
struct Condition {
  std::string name;
  double lambda = 0.0;  // the lens, in the division model (0: ideal)
  double crease = 0.0;  // slope of the fold: right of it the sheet drops this much per pixel
  double curl = 0.0;    // the sides' sag in the middle, in sheet pixels
  double bulge = 0.0;   // a shift of the sheet's middle that leaves its sides where they are
  // Instead of `lambda`, a lens in OpenCV's model (k1, k2, p1, p2, k3) of this focal length, its
  // principal point this far from the picture's centre: what real webcams' calibrations give,
  // which the division model only comes close to.
  cv::Vec<double, 5> distortion = cv::Vec<double, 5>::all(0.0);
  double focal = 0.0;  // 0: no such lens
  cv::Point2d principalOffset{0.0, 0.0};
  bool openCvLens() const { return focal > 0.0; }
  bool bends() const { return lambda != 0.0 || crease != 0.0 || curl != 0.0 || openCvLens(); }
};

const Condition kConditions[] = {
    {"flat"},
    {"barrel", -0.25},
    {"pincushion", 0.12},
    {"crease", 0.0, 0.06},
    {"curl", 0.0, 0.0, 6.0},
    {"barrel_and_curl", -0.15, 0.0, 4.0},
    // A webcam of 60 degrees across with a strong barrel, its principal point a few pixels off
    // the middle: what one term of the division model leaves pixels off in the sheet's interior.
    {"strong_barrel", 0.0, 0.0, 0.0, 0.0, {-0.30, 0.072, 0.0, 0.0, 0.0}, 554.0, {5.0, -4.0}},
};

class Scene {
 public:
  explicit Scene(const Condition& c) : condition_(c), lens_(IdealLens(kSheet)) {
    lens_.lambda = c.lambda;
    quad_ = synthetic::DefaultQuad();
    const float r = kSheet.width - 0.5f, b = kSheet.height - 0.5f;
    const cv::Point2f from[4] = {{-0.5f, -0.5f}, {r, -0.5f}, {r, b}, {-0.5f, b}};
    toSheet_ = cv::Matx33d(cv::getPerspectiveTransform(quad_.data(), from));
  }

  // The sheet point that picture point p shows.
  cv::Point2d SheetAt(cv::Point2d p) const {
    const std::vector<cv::Point2d> one{p};
    return SheetAtIdeal(condition_.openCvLens() ? OpenCvIdeal(one)[0] : UndistortPoint(lens_, p));
  }

  // The sheet point that an ideal camera shows at `ideal`.
  cv::Point2d SheetAtIdeal(cv::Point2d ideal) const {
    const cv::Vec3d h = toSheet_ * cv::Vec3d(ideal.x, ideal.y, 1.0);
    cv::Point2d q(h[0] / h[2], h[1] / h[2]);
    const double fold = 0.55 * kSheet.width;
    cv::Point2d s = q;
    if (q.x > fold) s.y += condition_.crease * (q.x - fold);
    s.y += condition_.curl * std::sin(kPi * (q.x + 0.5) / kSheet.width);
    s.x += condition_.curl * std::sin(kPi * (q.y + 0.5) / kSheet.height);
    const double inside =
        std::sin(kPi * (q.x + 0.5) / kSheet.width) * std::sin(kPi * (q.y + 0.5) / kSheet.height);
    s += cv::Point2d(1.0, 0.6) * (condition_.bulge * inside * inside);
    return s;
  }

  // The view of `sheet` (gray, background 150), as the pass sees it after its turn.
  cv::Mat Render(const cv::Mat& sheet) const {
    // Each picture pixel averages 3 x 3 points over its area, as a sensor's pixel collects the
    // light falling on it; a picture sampled at the pixels' centres alone would show a slanting
    // edge in steps of the pixel grid.
    constexpr int kSub = 3;
    cv::Mat map(kSheet * kSub, CV_32FC2);
    std::vector<cv::Point2d> points;
    points.reserve(map.total());
    for (int y = 0; y < map.rows; ++y) {
      for (int x = 0; x < map.cols; ++x) points.emplace_back((x - 1.0) / kSub, (y - 1.0) / kSub);
    }
    if (condition_.openCvLens()) {
      points = OpenCvIdeal(points);
    } else {
      for (cv::Point2d& p : points) p = UndistortPoint(lens_, p);
    }
    for (int y = 0; y < map.rows; ++y) {
      for (int x = 0; x < map.cols; ++x) {
        const cv::Point2d s = SheetAtIdeal(points[static_cast<size_t>(y) * map.cols + x]);
        map.at<cv::Vec2f>(y, x) = {static_cast<float>(s.x), static_cast<float>(s.y)};
      }
    }
    cv::Mat fine, view;
    cv::remap(sheet, fine, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, 150);
    cv::resize(fine, view, kSheet, 0, 0, cv::INTER_AREA);
    // And the optics blur every edge a little.
    cv::GaussianBlur(view, view, cv::Size(0, 0), 0.6);
    return view;
  }

  // Rough corners, as the locator's corner searches give them: a pixel or two off.
  SquareCorners RoughCorners() const {
    const std::array<cv::Point2f, 4>& q = quad_;
    SquareCorners c;
    const cv::Point2f jitter[4] = {{1.5f, 1.0f}, {-1.0f, 1.5f}, {-1.5f, -1.0f}, {1.0f, -1.5f}};
    for (int k = 0; k < 4; ++k) {
      // The true corner: where the picture shows the sheet's corner (found by walking to it).
      cv::Point2d p = q[k];
      for (int it = 0; it < 50; ++it) {
        const cv::Point2d target = k == 0   ? cv::Point2d(-0.5, -0.5)
                                   : k == 1 ? cv::Point2d(kSheet.width - 0.5, -0.5)
                                   : k == 2 ? cv::Point2d(kSheet.width - 0.5, kSheet.height - 0.5)
                                            : cv::Point2d(-0.5, kSheet.height - 0.5);
        const cv::Point2d s = SheetAt(p);
        const cv::Point2d sx = SheetAt(p + cv::Point2d(1, 0)) - s;
        const cv::Point2d sy = SheetAt(p + cv::Point2d(0, 1)) - s;
        const cv::Matx22d j(sx.x, sy.x, sx.y, sy.y);
        const cv::Vec2d step = j.inv() * cv::Vec2d(target.x - s.x, target.y - s.y);
        p += cv::Point2d(step[0], step[1]);
      }
      c[k] = cv::Point2f(p) + jitter[k];
    }
    return c;
  }

  // The lens the picture was drawn through when the division model gives it exactly; the ideal
  // one for a lens in OpenCV's model, which a pass then fits for itself.
  const LensModel& lens() const { return lens_; }

 private:
  // Where an ideal camera of the same focal length and principal point shows what the OpenCV
  // lens shows at p (iterated to convergence: a wide lens needs more than the default steps).
  std::vector<cv::Point2d> OpenCvIdeal(const std::vector<cv::Point2d>& in) const {
    const cv::Point2d principal = cv::Point2d((kSheet.width - 1) / 2.0, (kSheet.height - 1) / 2.0) +
                                  condition_.principalOffset;
    const cv::Matx33d camera(condition_.focal, 0, principal.x, 0, condition_.focal, principal.y, 0,
                             0, 1);
    std::vector<cv::Point2d> out;
    cv::undistortPoints(
        in, out, camera, condition_.distortion, cv::noArray(), camera,
        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 50, 1e-9));
    return out;
  }

  Condition condition_;
  LensModel lens_;
  std::array<cv::Point2f, 4> quad_;  // where an ideal camera shows the square's outer corners
  cv::Matx33d toSheet_;
};

// Forty questions of four options with one bubble filled in each, drawn.
struct DrawnQuestions {
  DrawnQuestions() {
    questions_ = synthetic::MakeQuestions(40, 4, 4);
    for (size_t i = 0; i < questions_.size(); ++i) {
      filled_.push_back(1u << (i % 4));
      questions_[i].keyMask = static_cast<int>(1u << ((i + i / 3) % 4));
      questions_[i].fullScore = 1.0f;
    }
    sheet_ = synthetic::DrawSheet(questions_, filled_);
  }
  QuestionList questions_;
  std::vector<uint32_t> filled_;
  cv::Mat sheet_;
};

class Straightening : public ::testing::TestWithParam<Condition>, protected DrawnQuestions {
 protected:
  // The condition's view of the sheet, its sides traced from rough corners into sides_.
  void Trace() {
    view_ = scene_.Render(sheet_);
    corners_ = scene_.RoughCorners();
    ASSERT_TRUE(TraceSquareSides(view_, corners_, sides_));
  }
  const Scene scene_{GetParam()};
  cv::Mat view_;
  SquareCorners corners_;
  SquareSides sides_;
};

class ExactSwitch : public ::testing::Test, protected DrawnQuestions {};

// Every traced point lies on the sheet's outer edge (half a pixel outside its border pixels),
// the corners too; the sides bow as much as the condition bends them.
TEST_P(Straightening, TracedSidesLieOnTheOuterEdge) {
  ASSERT_NO_FATAL_FAILURE(Trace());
  const Scene& scene = scene_;
  const SquareCorners& corners = corners_;
  const SquareSides& sides = sides_;
  const double edges[4] = {-0.5, kSheet.width - 0.5, kSheet.height - 0.5, -0.5};
  for (int s = 0; s < 4; ++s) {
    EXPECT_GT(sides[s].size(), 50u) << "side " << s;
    double worst = 0.0;
    for (const cv::Point2f& p : sides[s]) {
      const cv::Point2d at = scene.SheetAt(p);
      worst = std::max(worst, std::abs((s % 2 == 0 ? at.y : at.x) - edges[s]));
    }
    EXPECT_LT(worst, 0.5) << "side " << s;
  }
  const cv::Point2d sheetCorners[4] = {{-0.5, -0.5},
                                       {kSheet.width - 0.5, -0.5},
                                       {kSheet.width - 0.5, kSheet.height - 0.5},
                                       {-0.5, kSheet.height - 0.5}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_LT(cv::norm(scene.SheetAt(corners[c]) - sheetCorners[c]), 1.0) << "corner " << c;
  }
  if (GetParam().bends()) {
    EXPECT_GT(SidesBow(corners, sides), 1.0);
  } else {
    EXPECT_LT(SidesBow(corners, sides), 0.3);
  }
}

// Seen through the lens that bows them, the sides of a flat sheet are straight (the pass then
// leaves it where they put it), those of a creased or curled one are not.
TEST_P(Straightening, SidesThroughTheLensShowWhetherThePaperIsBent) {
  ASSERT_NO_FATAL_FAILURE(Trace());
  const Condition& c = GetParam();
  LensModel lens = scene_.lens();
  // A lens in OpenCV's model has no division model to give: the pass fits one to the sides, and
  // that one comes only close to it, so the sides stay straight through it to within the pixel
  // the pass allows a flat sheet.
  if (c.openCvLens()) FitLensToSides(corners_, sides_, kSheet, lens);
  const double bow = SidesBow(corners_, sides_, &lens);
  if (c.crease != 0.0 || c.curl != 0.0) {
    EXPECT_GT(bow, 1.5);
  } else {
    EXPECT_LT(bow, c.openCvLens() ? 1.0 : 0.5);
  }
}

// Where the mapping's grid (as the warp interpolates it) shows sheet point s.
cv::Point2d GridPoint(const SheetMapping& m, cv::Point2d s) {
  auto cell = [](const std::vector<int>& nodes, double v, size_t& i, double& f) {
    i = 0;
    while (i + 2 < nodes.size() && nodes[i + 1] <= v) ++i;
    f = (v - nodes[i]) / (nodes[i + 1] - nodes[i]);
  };
  size_t i = 0, j = 0;
  double fx = 0.0, fy = 0.0;
  cell(m.gridX, s.x, i, fx);
  cell(m.gridY, s.y, j, fy);
  const size_t cols = m.gridX.size();
  auto at = [&](size_t r, size_t c) { return cv::Point2d(m.grid[r * cols + c]); };
  const cv::Point2d top = at(j, i) + fx * (at(j, i + 1) - at(j, i));
  const cv::Point2d bottom = at(j + 1, i) + fx * (at(j + 1, i + 1) - at(j + 1, i));
  return top + fy * (bottom - top);
}

// The largest distance between a bubble window's centre and the sheet point that the mapping
// shows there.
double WorstWindow(const Scene& scene, const SheetMapping& mapping, const QuestionList& questions) {
  double worst = 0.0;
  for (const QuestionItem& q : questions) {
    for (const BubbleSpot& b : q.bubbles) {
      const cv::Point2d centre(b.x + (q.boxWidth - 1) / 2.0, b.y + (q.boxHeight - 1) / 2.0);
      worst = std::max(worst, cv::norm(scene.SheetAt(MapSheetPoint(mapping, centre)) - centre));
    }
  }
  return worst;
}

// Every bubble window's centre, taken through the mapping into the picture, shows that very
// point of the drawn sheet, to within half a pixel when the lens is known, and within three
// quarters when the lens is the one the sides' bowing tells; the straightened picture shows the
// drawn sheet's dots in their windows.
TEST_P(Straightening, WindowsLandOnTheirBoxes) {
  ASSERT_NO_FATAL_FAILURE(Trace());
  const Scene& scene = scene_;
  const cv::Mat& view = view_;
  SheetMapping mapping;
  LensModel fitted;
  FitLensToSides(corners_, sides_, kSheet, fitted);
  ASSERT_TRUE(BuildSheetMapping(corners_, sides_, fitted, kSheet, mapping));
  EXPECT_LT(WorstWindow(scene, mapping, questions_), 0.75);
  if (!GetParam().openCvLens()) {
    ASSERT_TRUE(BuildSheetMapping(corners_, sides_, scene.lens(), kSheet, mapping));
    EXPECT_LT(WorstWindow(scene, mapping, questions_), 0.5);
  }

  cv::Mat marks = view.clone(), sheetMarks(kSheet, CV_8UC1), sheetGray(kSheet, CV_8UC1);
  WarpAlongSides(mapping, marks, sheetMarks, view, sheetGray);
  // Every vector level gives the same pixels.
  cv::Mat plainMarks(kSheet, CV_8UC1), plainGray(kSheet, CV_8UC1);
  WarpAlongSides(mapping, marks, plainMarks, view, plainGray, quorvel::SimdLevel::kPlain);
  EXPECT_EQ(cv::countNonZero(plainMarks != sheetMarks), 0);
  EXPECT_EQ(cv::countNonZero(plainGray != sheetGray), 0);
  int wrong = 0;
  for (size_t i = 0; i < questions_.size(); ++i) {
    const QuestionItem& q = questions_[i];
    for (size_t k = 0; k < q.bubbles.size(); ++k) {
      const cv::Rect window(q.bubbles[k].x, q.bubbles[k].y, q.boxWidth, q.boxHeight);
      const double mean = cv::mean(sheetGray(window))[0];
      const bool dark = mean < 60.0;
      wrong += dark != ((filled_[i] >> k) & 1u);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The pass reads every bent sheet right, straightening it along its sides; the exact locator
// gives the perspective warp's reading, which the bends spoil.
TEST_P(Straightening, PassReadsTheBentSheet) {
  const Scene scene(GetParam());
  const cv::Mat frame = synthetic::AsCameraFrame(scene.Render(sheet_));
  FrameWorkSet work;
  work.lens = scene.lens();
  QuestionList graded;
  const FrameOutcome outcome =
      ProcessStillFrame(frame, work, questions_, &graded, FrameOrientation::kAsCameraSees);
  ASSERT_TRUE(outcome.located) << outcome.statusText;
  ASSERT_EQ(graded.size(), questions_.size());
  int wrong = 0;
  for (size_t i = 0; i < graded.size(); ++i) wrong += graded[i].markedMask != int(filled_[i]);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(outcome.straightening, GetParam().bends() ? quorvel::Straightening::kAlongSides
                                                      : quorvel::Straightening::kPerspective);
  for (const EdgeChain& chain : work.sides) EXPECT_FALSE(chain.empty());
}

// The lens that the traced sides tell is the one the picture was drawn through (none for a
// sheet only creased or curled, whose sides bow but not as a lens bows them).
TEST_P(Straightening, SidesTellTheLens) {
  ASSERT_NO_FATAL_FAILURE(Trace());
  LensModel fitted;
  FitLensToSides(corners_, sides_, kSheet, fitted);
  if (GetParam().openCvLens()) {
    // No lambda to compare with: the fitted lens must straighten the sides instead.
    EXPECT_GT(LargestBowing(sides_, IdealLens(kSheet)), 5.0);
    EXPECT_LT(LargestBowing(sides_, fitted), 0.3);
  } else {
    EXPECT_NEAR(fitted.lambda, GetParam().lambda, 0.015);
  }
}

INSTANTIATE_TEST_SUITE_P(Conditions, Straightening, ::testing::ValuesIn(kConditions),
                         [](const auto& info) { return info.param.name; });

class OffCentreLens : public ::testing::Test, protected DrawnQuestions {
 protected:
  // The sheet drawn through a lens in OpenCV's model, its sides traced and the lens fitted to
  // them; fails the test when either gives nothing.
  void TraceAndFit(const Condition& c) {
    scene_.emplace(c);
    const cv::Mat view = scene_->Render(sheet_);
    corners_ = scene_->RoughCorners();
    ASSERT_TRUE(TraceSquareSides(view, corners_, sides_));
    ASSERT_TRUE(FitLensToSides(corners_, sides_, kSheet, fitted_));
  }
  double WorstWindowThroughFit() {
    SheetMapping mapping;
    EXPECT_TRUE(BuildSheetMapping(corners_, sides_, fitted_, kSheet, mapping));
    return WorstWindow(*scene_, mapping, questions_);
  }
  std::optional<Scene> scene_;
  SquareCorners corners_{};
  SquareSides sides_;
  LensModel fitted_;
};

// A wide-angle webcam (k1 -0.51) whose principal point lies 80 px off the picture's middle, as
// one published calibration has it: the fit follows the distortion centre, and the windows land
// on their boxes. (Its sides bow too strongly for the tracer's half-pixel guarantee, which the
// conditions above check.)
TEST_F(OffCentreLens, FitFollowsTheDistortionCentre) {
  Condition c{"off_centre_lens"};
  c.distortion = {-0.513, 0.204, 0.0, 0.0, 0.0};
  c.focal = 568.0;
  c.principalOffset = {-36.0, 73.0};
  ASSERT_NO_FATAL_FAILURE(TraceAndFit(c));
  EXPECT_GT(LargestBowing(sides_, IdealLens(kSheet)), 5.0);
  EXPECT_LT(LargestBowing(sides_, fitted_), 0.3);
  // Towards the principal point, which lies left of and below the middle.
  EXPECT_LT(fitted_.centre.x, IdealLens(kSheet).centre.x - 10.0);
  EXPECT_GT(fitted_.centre.y, IdealLens(kSheet).centre.y + 20.0);
  EXPECT_LT(WorstWindowThroughFit(), 0.75);
}

// A 160-degree camera (a published calibration: f 358, k1 -0.313, k2 0.086, the principal point
// 14 px off the middle): two division terms straighten its sides as well, but along a valley of
// lenses that the four sides hardly tell apart, and where they end the interior lies pixels off.
// The fit takes OpenCV's radial form for it and lands on the lens.
TEST_F(OffCentreLens, WideAngleLensFollowedIntoTheSheet) {
  Condition c{"wide_angle"};
  c.distortion = {-0.313, 0.086, 0.0, 0.0, 0.0};
  c.focal = 358.0;
  c.principalOffset = {7.6, -11.8};
  ASSERT_NO_FATAL_FAILURE(TraceAndFit(c));
  EXPECT_EQ(fitted_.form, LensForm::kPolynomial);
  // calib3d's k1 and k2 for a focal length of half the picture's diagonal.
  const double scale = IdealLens(kSheet).norm / c.focal;
  EXPECT_NEAR(fitted_.lambda, c.distortion[0] * scale * scale, 0.03);
  EXPECT_NEAR(fitted_.lambda2, c.distortion[1] * std::pow(scale, 4), 0.04);
  EXPECT_LT(LargestBowing(sides_, fitted_), 0.6);
  EXPECT_LT(WorstWindowThroughFit(), 0.75);
}

// What the square's locator alone gives on a camera frame: the frame in gray turned by 180
// degrees and stretched, its dark marks dilated and labelled, the sheet located and graded.
struct LocatorAlone {
  int code = 0;
  float score = 0.0f;
  cv::Mat sheetMarks;
};

LocatorAlone LocateAlone(const cv::Mat& frame, const QuestionList& questions) {
  cv::Mat gray, turned;
  cv::cvtColor(frame, gray, cv::COLOR_BGR2GRAY);
  cv::rotate(gray, turned, cv::ROTATE_180);
  StretchContrast(turned);
  cv::Mat raw = cv::Mat::zeros(turned.size(), CV_8UC1), dilated;
  DetectDarkMarks(turned, raw);
  cv::dilate(raw, dilated, cv::Mat::ones(3, 3, CV_8UC1));
  LabelMap map;
  map.Create(turned.cols, turned.rows);
  const int count = LabelComponents(dilated, map);
  LocatorAlone alone;
  alone.sheetMarks = cv::Mat::zeros(turned.size(), CV_8UC1);
  cv::Mat sheetGray = cv::Mat::zeros(turned.size(), CV_8UC1);
  alone.code = LocateSheet(map, count, raw, alone.sheetMarks, turned, sheetGray);
  if (alone.code > 0) alone.score = GradeSheet(alone.sheetMarks, sheetGray, questions);
  return alone;
}

// Frames for the switch: the bent views, and views the locator refuses in one way or another.
std::vector<std::pair<std::string, cv::Mat>> SwitchFrames(const cv::Mat& sheet) {
  std::vector<std::pair<std::string, cv::Mat>> frames;
  for (const Condition& c : kConditions) {
    frames.emplace_back(c.name, synthetic::AsCameraFrame(Scene(c).Render(sheet)));
  }
  const cv::Mat plain = synthetic::ViewSheet(sheet, synthetic::DefaultQuad());
  cv::Mat blurred, dim, shadow = plain.clone();
  cv::GaussianBlur(plain, blurred, cv::Size(0, 0), 2.5);
  plain.convertTo(dim, CV_8UC1, 0.25, 20);
  // A shadow across the sheet: a band where everything gets a third of the light.
  shadow(cv::Rect(0, 200, 640, 60)) *= 0.3;
  frames.emplace_back("blurred", synthetic::AsCameraFrame(blurred));
  frames.emplace_back("dim", synthetic::AsCameraFrame(dim));
  frames.emplace_back("shadow", synthetic::AsCameraFrame(shadow));
  const std::array<cv::Point2f, 4> close = {cv::Point2f(4, 30), cv::Point2f(600, 30),
                                            cv::Point2f(600, 450), cv::Point2f(4, 450)};
  frames.emplace_back("too_close", synthetic::AsCameraFrame(synthetic::ViewSheet(sheet, close)));
  frames.emplace_back("blank", synthetic::AsCameraFrame(cv::Mat(kSheet, CV_8UC1, cv::Scalar(200))));
  return frames;
}

// With the exact locator every pass gives what the square's locator alone gives: the same code,
// status, score and straightened marks, frame for frame; without it the bent sheets read right.
TEST_F(ExactSwitch, GivesTheLocatorsReadingFrameForFrame) {
  // The key is what was filled: a sheet read right scores a point per question.
  for (size_t i = 0; i < questions_.size(); ++i)
    questions_[i].keyMask = static_cast<int>(filled_[i]);
  int spoiled = 0;
  for (const auto& [name, frame] : SwitchFrames(sheet_)) {
    SCOPED_TRACE(name);
    const LocatorAlone alone = LocateAlone(frame, questions_);
    FrameWorkSet exact;
    exact.locator.exact = true;
    const FrameOutcome outcome =
        ProcessStillFrame(frame, exact, questions_, nullptr, FrameOrientation::kAsCameraSees);
    EXPECT_EQ(outcome.locateCode, alone.code);
    EXPECT_EQ(outcome.located, alone.code > 0);
    EXPECT_EQ(outcome.straightening, quorvel::Straightening::kPerspective);
    EXPECT_FLOAT_EQ(outcome.score, alone.score);
    if (alone.code > 0 || alone.code == kLocateNoSquare) {
      EXPECT_EQ(cv::countNonZero(exact.sheetMarkImage != alone.sheetMarks), 0);
    }
    for (const EdgeChain& chain : exact.sides) EXPECT_TRUE(chain.empty());

    FrameWorkSet extended;
    const FrameOutcome read =
        ProcessStillFrame(frame, extended, questions_, nullptr, FrameOrientation::kAsCameraSees);
    const bool bent = name != "too_close" && name != "blank";
    if (bent) {
      EXPECT_TRUE(read.located) << read.statusText;
      EXPECT_FLOAT_EQ(read.score, static_cast<float>(questions_.size()));
      spoiled += alone.code <= 0 || alone.score != read.score;
    } else {
      // Nothing found: the locator's own status stays.
      EXPECT_EQ(read.statusText, outcome.statusText);
      EXPECT_FALSE(read.located);
    }
  }
  // The bends and the hard light are what the locator alone cannot read.
  EXPECT_GE(spoiled, 5);
}

// A curled sheet whose middle bulges besides: its sides tell the curl but not the bulge.
class Alignment : public ::testing::Test, protected DrawnQuestions {
 protected:
  // The view of the sheet, its sides traced into corners_ and sides_.
  void Trace() {
    view_ = scene_.Render(sheet_);
    corners_ = scene_.RoughCorners();
    ASSERT_TRUE(TraceSquareSides(view_, corners_, sides_));
  }
  const Scene scene_{Condition{"curl_and_bulge", 0.0, 0.0, 4.0, 6.0}};
  cv::Mat view_;
  SquareCorners corners_;
  SquareSides sides_;
};

// A curled sheet whose middle bulges besides: its sides tell the curl but not the bulge, and the
// windows land up to 7 pixels beside their boxes; aligned block by block with the sheet's own
// picture, they come back most of the way.
TEST_F(Alignment, BringsTheWindowsBackOntoTheirBoxes) {
  ASSERT_NO_FATAL_FAILURE(Trace());
  const Scene& scene = scene_;
  const cv::Mat& view = view_;
  const SquareCorners& corners = corners_;
  const SquareSides& sides = sides_;
  SheetMapping mapping;
  ASSERT_TRUE(BuildSheetMapping(corners, sides, IdealLens(kSheet), kSheet, mapping));
  const double before = WorstWindow(scene, mapping, questions_);
  EXPECT_GT(before, 3.0);
  cv::Mat sheetMarks(kSheet, CV_8UC1), sheetGray(kSheet, CV_8UC1);
  WarpAlongSides(mapping, view, sheetMarks, view, sheetGray);
  RegistrationWork work;
  ASSERT_TRUE(AlignWithReference(mapping, sheetGray, sheet_, work));
  // The grid is what moved: measured through it, as the warp reads it.
  double worst = 0.0;
  for (const QuestionItem& q : questions_) {
    for (const BubbleSpot& b : q.bubbles) {
      const cv::Point2d centre(b.x + (q.boxWidth - 1) / 2.0, b.y + (q.boxHeight - 1) / 2.0);
      worst = std::max(worst, cv::norm(scene.SheetAt(GridPoint(mapping, centre)) - centre));
    }
  }
  // Blocks of 96 pixels follow the bulge to within a few pixels, not exactly: the shifts are
  // interpolated between the blocks' centres and fade out towards the sides.
  EXPECT_LT(worst, 3.0);
  EXPECT_LT(worst, 0.4 * before);

  // A blank reference (nothing printed to match) leaves the mapping alone.
  const std::vector<cv::Point2f> grid = mapping.grid;
  EXPECT_FALSE(
      AlignWithReference(mapping, sheetGray, cv::Mat(kSheet, CV_8UC1, cv::Scalar(255)), work));
  EXPECT_EQ(mapping.grid, grid);
}

// The finer rounds, on the sheet straightened again from the picture, follow the bulge closer
// than one round can; asked to leave the content shifted (as a turned sheet's windows lie off the
// template's), the windows land that far from their boxes and as close.
TEST_F(Alignment, FinerRoundsFollowTheBulgeAndKeepAnAskedOffset) {
  ASSERT_NO_FATAL_FAILURE(Trace());
  struct Case {
    cv::Point2f offset;
    bool picture;
  };
  for (const Case& c : {Case{{0.0f, 0.0f}, false}, Case{{0.0f, 0.0f}, true},
                        Case{{2.0f, -1.0f}, true}, Case{{-1.0f, 2.0f}, true}}) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << " picture " << c.picture);
    SheetMapping mapping;
    ASSERT_TRUE(BuildSheetMapping(corners_, sides_, IdealLens(kSheet), kSheet, mapping));
    cv::Mat sheetMarks(kSheet, CV_8UC1), sheetGray(kSheet, CV_8UC1);
    WarpAlongSides(mapping, view_, sheetMarks, view_, sheetGray);
    RegistrationWork work;
    ASSERT_TRUE(AlignWithReference(mapping, sheetGray, sheet_, work, c.picture ? &view_ : nullptr,
                                   c.offset));
    double worst = 0.0;
    for (const QuestionItem& q : questions_) {
      for (const BubbleSpot& b : q.bubbles) {
        const cv::Point2d centre(b.x + (q.boxWidth - 1) / 2.0, b.y + (q.boxHeight - 1) / 2.0);
        const cv::Point2d shown = scene_.SheetAt(GridPoint(mapping, centre));
        worst = std::max(worst, cv::norm(shown + cv::Point2d(c.offset) - centre));
      }
    }
    EXPECT_LT(worst, c.picture ? 1.0 : 3.0);
  }
}

// A sheet with print on a small part only (a few questions in one corner) still has blocks enough
// on it to align that part.
TEST_F(Alignment, AlignsASheetPrintedOnASmallPart) {
  cv::Mat sparse = sheet_.clone();
  const cv::Rect printed(0, 0, kSheet.width / 3, kSheet.height / 3);
  cv::Mat blank(kSheet, CV_8UC1, cv::Scalar(255));
  sheet_(printed).copyTo(blank(printed));
  // The square's line stays, by which the sides are traced.
  cv::Mat line = sheet_.clone();
  cv::rectangle(line, cv::Rect(6, 6, kSheet.width - 12, kSheet.height - 12), cv::Scalar(255),
                cv::FILLED);
  cv::min(blank, line, sparse);
  const cv::Mat view = scene_.Render(sparse);
  SquareCorners corners = scene_.RoughCorners();
  SquareSides sides;
  ASSERT_TRUE(TraceSquareSides(view, corners, sides));
  SheetMapping mapping;
  ASSERT_TRUE(BuildSheetMapping(corners, sides, IdealLens(kSheet), kSheet, mapping));
  cv::Mat sheetMarks(kSheet, CV_8UC1), sheetGray(kSheet, CV_8UC1);
  WarpAlongSides(mapping, view, sheetMarks, view, sheetGray);
  RegistrationWork work;
  ASSERT_TRUE(AlignWithReference(mapping, sheetGray, sparse, work, &view));
  const cv::Rect inner(printed.x + 24, printed.y + 24, printed.width - 48, printed.height - 48);
  double worst = 0.0;
  int measured = 0;
  for (const QuestionItem& q : questions_) {
    for (const BubbleSpot& b : q.bubbles) {
      const cv::Point2d centre(b.x + (q.boxWidth - 1) / 2.0, b.y + (q.boxHeight - 1) / 2.0);
      // Windows well inside the printed part, which its blocks cover.
      if (!inner.contains(cv::Point(centre))) continue;
      worst = std::max(worst, cv::norm(scene_.SheetAt(GridPoint(mapping, centre)) - centre));
      ++measured;
    }
  }
  ASSERT_GT(measured, 0);
  EXPECT_LT(worst, 1.5);
}

}  // namespace
}  // namespace quorvel
