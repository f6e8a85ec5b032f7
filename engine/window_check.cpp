#include "engine/window_check.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace quorvel {

namespace {

constexpr double kSmooth = 1.5;      // sigma of the smoothing before matching (sheet pixels)
constexpr double kMinSpread = 8.0;   // the reference's gray levels must spread this much
constexpr double kReachShare = 0.6;  // the search reaches this share of the box's extent
constexpr double kOffShare = 0.4;    // boxes further off than this share: beside the windows
// A best match below this is no match: the print around the windows is not the reference's
// (another sheet's drawing, a mark over every box), and says nothing of where the boxes lie.
constexpr double kMinMatch = 0.3;

}  // namespace

bool CheckWindowPlaces(const cv::Mat& sheetGray, const cv::Mat& reference,
                       const QuestionList& questions, cv::Point windowShift, WindowCheckWork& w,
                       std::vector<WindowPlace>& places) {
  places.clear();
  if (sheetGray.type() != CV_8UC1 || reference.type() != CV_8UC1 ||
      sheetGray.size() != reference.size()) {
    return false;
  }
  cv::GaussianBlur(reference, w.referenceSmooth, cv::Size(0, 0), kSmooth);
  cv::GaussianBlur(sheetGray, w.sheetSmooth, cv::Size(0, 0), kSmooth);
  const cv::Rect picture(cv::Point(), sheetGray.size());
  places.resize(questions.size());
  for (size_t i = 0; i < questions.size(); ++i) {
    const QuestionItem& q = questions[i];
    if (q.bubbles.empty() || q.boxWidth <= 0 || q.boxHeight <= 0) continue;
    // The windows' box, as the reference has it, with a margin of half a box around it (the
    // question's number stands beside its first box).
    cv::Rect boxes(q.bubbles[0].x, q.bubbles[0].y, q.boxWidth, q.boxHeight);
    for (const BubbleSpot& b : q.bubbles) boxes |= cv::Rect(b.x, b.y, q.boxWidth, q.boxHeight);
    const int margin = std::max(2, q.boxHeight / 2);
    const cv::Rect patch(boxes.x - windowShift.x - margin, boxes.y - windowShift.y - margin,
                         boxes.width + 2 * margin, boxes.height + 2 * margin);
    const int reachX = std::max(2, static_cast<int>(std::lround(kReachShare * q.boxWidth)));
    const int reachY = std::max(2, static_cast<int>(std::lround(kReachShare * q.boxHeight)));
    const cv::Rect area(patch.x + windowShift.x - reachX, patch.y + windowShift.y - reachY,
                        patch.width + 2 * reachX, patch.height + 2 * reachY);
    if ((patch & picture) != patch || (area & picture) != area) continue;
    cv::Scalar mean, spread;
    cv::meanStdDev(reference(patch), mean, spread);
    if (spread[0] < kMinSpread) continue;
    cv::matchTemplate(w.sheetSmooth(area), w.referenceSmooth(patch), w.scores,
                      cv::TM_CCOEFF_NORMED);
    double best = 0.0;
    cv::Point at;
    cv::minMaxLoc(w.scores, nullptr, &best, nullptr, &at);
    WindowPlace& place = places[i];
    if (best < kMinMatch) continue;
    place.checked = true;
    place.score = static_cast<float>(best);
    place.offset =
        cv::Point2f(static_cast<float>(at.x - reachX), static_cast<float>(at.y - reachY));
    place.besideBoxes = std::abs(place.offset.x) > kOffShare * q.boxWidth ||
                        std::abs(place.offset.y) > kOffShare * q.boxHeight;
  }
  // A fold the alignment missed moves a stretch of questions off their boxes; a question alone
  // beside its boxes among neighbours on theirs is a filled mark matched to the next box.
  for (size_t i = 0; i < places.size(); ++i) {
    WindowPlace& p = places[i];
    if (!p.checked || p.besideBoxes == 0) continue;
    const bool before = i > 0 && places[i - 1].besideBoxes != 0;
    const bool after = i + 1 < places.size() && places[i + 1].besideBoxes != 0;
    p.onBoxes = !(before || after);
  }
  return true;
}

}  // namespace quorvel
