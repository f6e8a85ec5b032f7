#include "engine/sheet_registration.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace quorvel {

namespace {

constexpr int kBlock = 96;           // side of a template block (sheet pixels)
constexpr int kReach = 12;           // shifts searched either way (sheet pixels)
constexpr double kMinSpread = 12.0;  // a block's gray levels must spread this much (print on it)
constexpr float kMinScore = 0.4f;    // normalised correlation of an accepted match
constexpr double kMinShare = 0.3;    // of the blocks that must match
constexpr double kFade = 64.0;
constexpr float kOffNeighbours = 2.5f;  // a block off its neighbours' median by more: unmatched //
                                        // shifts fade out over this distance from the border

// The parabola's vertex through three scores around a peak, as an offset in -0.5 .. 0.5.
float Vertex(float left, float mid, float right) {
  const float den = left - 2.0f * mid + right;
  if (std::abs(den) < 1e-6f) return 0.0f;
  return std::clamp(0.5f * (left - right) / den, -0.5f, 0.5f);
}

}  // namespace

bool AlignWithReference(SheetMapping& m, const cv::Mat& sheetGray, const cv::Mat& reference,
                        RegistrationWork& w) {
  if (reference.type() != CV_8UC1 || reference.size() != m.sheet || sheetGray.size() != m.sheet ||
      sheetGray.type() != CV_8UC1) {
    return false;
  }
  // Block centres every kBlock pixels, a block and a reach clear of the border.
  const int first = kBlock / 2 + kReach;
  const int columns = std::max(0, (m.sheet.width - 2 * first) / kBlock + 1);
  const int rows = std::max(0, (m.sheet.height - 2 * first) / kBlock + 1);
  if (columns < 2 || rows < 2) return false;
  const int spanX = (m.sheet.width - 2 * first);
  const int spanY = (m.sheet.height - 2 * first);
  auto centreX = [&](int c) { return first + (columns > 1 ? c * spanX / (columns - 1) : 0); };
  auto centreY = [&](int r) { return first + (rows > 1 ? r * spanY / (rows - 1) : 0); };
  w.shifts.assign(static_cast<size_t>(columns * rows), cv::Point2f());
  w.found.assign(static_cast<size_t>(columns * rows), 0);
  int matched = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const cv::Point centre(centreX(c), centreY(r));
      const cv::Rect patch(centre.x - kBlock / 2, centre.y - kBlock / 2, kBlock, kBlock);
      cv::Scalar mean, spread;
      cv::meanStdDev(reference(patch), mean, spread);
      if (spread[0] < kMinSpread) continue;
      const cv::Rect area(patch.x - kReach, patch.y - kReach, kBlock + 2 * kReach,
                          kBlock + 2 * kReach);
      cv::matchTemplate(sheetGray(area), reference(patch), w.scores, cv::TM_CCOEFF_NORMED);
      double best = 0.0;
      cv::Point at;
      cv::minMaxLoc(w.scores, nullptr, &best, nullptr, &at);
      if (best < kMinScore || at.x == 0 || at.y == 0 || at.x == w.scores.cols - 1 ||
          at.y == w.scores.rows - 1) {
        continue;
      }
      const float* row = w.scores.ptr<float>(at.y);
      const float dx = Vertex(row[at.x - 1], row[at.x], row[at.x + 1]);
      const float dy =
          Vertex(w.scores.at<float>(at.y - 1, at.x), row[at.x], w.scores.at<float>(at.y + 1, at.x));
      const size_t k = static_cast<size_t>(r * columns + c);
      w.shifts[k] = {static_cast<float>(at.x - kReach) + dx,
                     static_cast<float>(at.y - kReach) + dy};
      w.found[k] = 1;
      ++matched;
    }
  }
  // A block that matched the next row of bubbles instead of its own stands out from its
  // neighbours: it is taken as unmatched.
  w.kept = w.found;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const size_t k = static_cast<size_t>(r * columns + c);
      if (!w.found[k]) continue;
      std::array<float, 9> xs{}, ys{};
      int n = 0;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if ((dr == 0 && dc == 0) || rr < 0 || cc < 0 || rr >= rows || cc >= columns) continue;
          const size_t j = static_cast<size_t>(rr * columns + cc);
          if (!w.found[j]) continue;
          xs[n] = w.shifts[j].x;
          ys[n++] = w.shifts[j].y;
        }
      }
      if (n < 2) {
        w.kept[k] = 0;
        continue;
      }
      std::nth_element(xs.begin(), xs.begin() + n / 2, xs.begin() + n);
      std::nth_element(ys.begin(), ys.begin() + n / 2, ys.begin() + n);
      if (std::abs(w.shifts[k].x - xs[n / 2]) > kOffNeighbours ||
          std::abs(w.shifts[k].y - ys[n / 2]) > kOffNeighbours) {
        w.kept[k] = 0;
      }
    }
  }
  w.found.swap(w.kept);
  matched = static_cast<int>(std::count(w.found.begin(), w.found.end(), 1));
  if (matched < kMinShare * columns * rows) return false;
  // Blocks without a match take the mean of the matched ones around them (or of all).
  cv::Point2f all(0.0f, 0.0f);
  for (size_t k = 0; k < w.shifts.size(); ++k) all += w.found[k] ? w.shifts[k] : cv::Point2f();
  all /= static_cast<float>(matched);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const size_t k = static_cast<size_t>(r * columns + c);
      if (w.found[k]) continue;
      cv::Point2f sum(0.0f, 0.0f);
      int n = 0;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          const int rr = r + dr, cc = c + dc;
          if (rr < 0 || cc < 0 || rr >= rows || cc >= columns) continue;
          const size_t j = static_cast<size_t>(rr * columns + cc);
          if (w.found[j] == 1) {
            sum += w.shifts[j];
            ++n;
          }
        }
      }
      w.shifts[k] = n > 0 ? sum / static_cast<float>(n) : all;
    }
  }
  // Each grid node moves to where the mapping shows its shifted sheet point; the shift is
  // interpolated between block centres and fades out towards the border.
  auto shiftAt = [&](double x, double y) {
    const double fc = std::clamp((x - first) * (columns - 1) / static_cast<double>(spanX), 0.0,
                                 static_cast<double>(columns - 1));
    const double fr = std::clamp((y - first) * (rows - 1) / static_cast<double>(spanY), 0.0,
                                 static_cast<double>(rows - 1));
    const int c0 = std::min(static_cast<int>(fc), columns - 2);
    const int r0 = std::min(static_cast<int>(fr), rows - 2);
    const float tx = static_cast<float>(fc - c0), ty = static_cast<float>(fr - r0);
    const cv::Point2f a = w.shifts[r0 * columns + c0], b = w.shifts[r0 * columns + c0 + 1];
    const cv::Point2f c = w.shifts[(r0 + 1) * columns + c0];
    const cv::Point2f d = w.shifts[(r0 + 1) * columns + c0 + 1];
    const cv::Point2f top = a + tx * (b - a), bottom = c + tx * (d - c);
    const double edge =
        std::min(std::min(x, m.sheet.width - 1 - x), std::min(y, m.sheet.height - 1 - y));
    return (top + ty * (bottom - top)) * static_cast<float>(std::clamp(edge / kFade, 0.0, 1.0));
  };
  w.grid.resize(m.grid.size());
  size_t k = 0;
  for (int y : m.gridY) {
    for (int x : m.gridX) {
      const cv::Point2f s = shiftAt(x, y);
      w.grid[k++] = cv::Point2f(MapSheetPoint(m, cv::Point2d(x + s.x, y + s.y)));
    }
  }
  std::swap(m.grid, w.grid);
  return true;
}

}  // namespace quorvel
