#include "simulator/desk_session.h"

#include <algorithm>
#include <cmath>

namespace quorvel::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Smooth start and stop of a movement over u = 0 .. 1.
double Ease(double u) {
  return u * u * (3.0 - 2.0 * u);
}

// Rises from 0 to 1 in the middle of the step and falls back to 0.
double Swell(double u) {
  return std::sin(kPi * u);
}

}  // namespace

double DeskSession::Seconds() const {
  double total = 0.0;
  for (const SessionStep& s : steps) total += s.seconds;
  return total;
}

size_t DeskSession::StepAt(double seconds) const {
  double start = 0.0;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (seconds < start + steps[i].seconds) return i;
    start += steps[i].seconds;
  }
  return steps.size();
}

SessionCamera::SessionCamera(const PagePicture& page, const sheet::SheetLayout& layout,
                             const DeskSession& session)
    : page_(page), layout_(layout), session_(session), marked_(session.sheets.size()) {}

const cv::Mat& SessionCamera::Marked(int sheet) {
  cv::Mat& m = marked_[static_cast<size_t>(sheet)];
  if (m.empty()) {
    const SessionSheet& s = session_.sheets[static_cast<size_t>(sheet)];
    m = MarkPage(page_, layout_, s.answers, s.marks, s.seed);
  }
  return m;
}

cv::Mat SessionCamera::FrameAt(double seconds, uint64_t frameSeed) {
  PhotoConditions c = session_.camera;
  c.noiseSeed = frameSeed;
  std::vector<PlacedSheet> placed;
  if (session_.steps.empty()) return SimulateDesk(page_, layout_, placed, c, frameSeed);

  size_t index = session_.StepAt(seconds);
  double u = 1.0;
  if (index < session_.steps.size()) {
    double start = 0.0;
    for (size_t i = 0; i < index; ++i) start += session_.steps[i].seconds;
    u = std::clamp((seconds - start) / std::max(session_.steps[index].seconds, 1e-9), 0.0, 1.0);
  } else {
    index = session_.steps.size() - 1;
  }
  const SessionStep& step = session_.steps[index];
  const double eased = Ease(u);
  for (const SheetMotion& m : step.sheets) {
    const SessionSheet& s = session_.sheets[static_cast<size_t>(m.sheet)];
    const cv::Point2d shift = m.from.shiftPx + (m.to.shiftPx - m.from.shiftPx) * eased;
    const double turn = m.from.turnDeg + (m.to.turnDeg - m.from.turnDeg) * eased;
    placed.push_back({&Marked(m.sheet), s.rotationDeg + turn, s.offsetPx + shift});
  }
  switch (step.kind) {
    case StepKind::kLayDown:
    case StepKind::kAdjust:
    case StepKind::kTakeAway:
      c.handReach = step.handReach;
      break;
    case StepKind::kHandPasses:
      c.handReach = step.handReach * Swell(u);
      break;
    case StepKind::kShadowPasses:
      c.shadowDepth = step.shadowDepth * Swell(u);
      c.shadowSeed = step.shadowSeed;
      break;
    case StepKind::kEmpty:
    case StepKind::kStill:
      break;
  }
  return SimulateDesk(page_, layout_, placed, c, frameSeed);
}

}  // namespace quorvel::sim
