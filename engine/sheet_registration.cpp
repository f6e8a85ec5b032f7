#include "engine/sheet_registration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <opencv2/imgproc.hpp>

namespace quorvel {

namespace {

// A block's gray levels must spread this much (print on it), unless its round says less.
constexpr double kMinSpread = 12.0;
// Normalised correlation of an accepted match: low, since a block across a crease holds its two
// halves shifted apart, and its neighbours tell a wrong match anyway.
constexpr float kMinScore = 0.25f;
constexpr double kMinShare = 0.3;  // of the blocks with print on them that must match
// Shifts fade out over this distance from the sides they run across (sheet pixels).
constexpr double kFade = 64.0;
// The score a shift of kPriorShift pixels costs (growing with the square of the shift): nothing
// to speak of within a fine round's reach, a clear margin at the coarse round's.
constexpr double kPrior = 0.1;
constexpr double kPriorShift = 24.0;
constexpr double kSmooth = 1.5;  // sigma of the smoothing before matching (sheet pixels)

// The rounds of matching, each on the sheet straightened through the shifts of those before:
// block side and search reach (sheet pixels).
struct Round {
  int block;
  int stride;  // between block centres
  int reach;
  float offNeighbours;  // a block off its neighbours' median by more: taken as unmatched
  double minSpread = kMinSpread;
};
// The coarse rounds find where each part of the sheet lies; a round of 128 between them and the
// fine ones keeps the two halves of a creased sheet from being averaged into one shift. The fine
// rounds also match blocks of faint print (a column of pale boxes with its numbers), which are
// all a sparse sheet shows between its printed parts.
constexpr Round kRounds[] = {
    {192, 96, 24, 6.0f}, {128, 64, 12, 4.0f}, {96, 48, 8, 2.5f, 6.0}, {64, 32, 4, 2.0f, 6.0}};
constexpr Round kOnce[] = {{96, 96, 12, 2.5f}};

// The picture smoothed for matching into `out`: the printed lines are a pixel or two wide, and a
// block whose content is stretched by a pixel over its width would no longer match them thin.
void PrepareForMatching(const cv::Mat& picture, cv::Mat& out) {
  cv::GaussianBlur(picture, out, cv::Size(0, 0), kSmooth);
}

// The parabola's vertex through three scores around a peak, as an offset in -0.5 .. 0.5.
float Vertex(float left, float mid, float right) {
  const float den = left - 2.0f * mid + right;
  if (std::abs(den) < 1e-6f) return 0.0f;
  return std::clamp(0.5f * (left - right) / den, -0.5f, 0.5f);
}

// One round of block matching: blocks of `block` pixels every `stride` pixels of the smoothed
// reference (those where `print`, the reference as it is, shows enough print), searched within
// `reach` either way in the smoothed sheet. Adds the shifts found, interpolated at the mapping's
// grid nodes, to w.total. False (w.total unchanged) when too few blocks match.
bool MatchRound(const SheetMapping& m, const cv::Mat& sheet, const cv::Mat& print,
                const cv::Mat& reference, const Round& round, RegistrationWork& w) {
  const int block = round.block;
  const int reach = round.reach;
  // Block centres every stride pixels, half a block and a reach clear of the border. Blocks
  // overlap by half: a sheet with few printed parts still has enough blocks on its print.
  const int first = block / 2 + reach;
  const int stride = round.stride;
  const int columns = std::max(0, (m.sheet.width - 2 * first) / stride + 1);
  const int rows = std::max(0, (m.sheet.height - 2 * first) / stride + 1);
  if (columns < 2 || rows < 2) return false;
  const int spanX = (m.sheet.width - 2 * first);
  const int spanY = (m.sheet.height - 2 * first);
  auto centreX = [&](int c) { return first + (columns > 1 ? c * spanX / (columns - 1) : 0); };
  auto centreY = [&](int r) { return first + (rows > 1 ? r * spanY / (rows - 1) : 0); };
  w.shifts.assign(static_cast<size_t>(columns * rows), cv::Point2f());
  w.found.assign(static_cast<size_t>(columns * rows), 0);
  int printed = 0;  // blocks with enough print to match
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const cv::Point centre(centreX(c), centreY(r));
      const cv::Rect patch(centre.x - block / 2, centre.y - block / 2, block, block);
      cv::Scalar mean, spread;
      cv::meanStdDev(print(patch), mean, spread);
      if (spread[0] < round.minSpread) continue;
      ++printed;
      const cv::Rect area(patch.x - reach, patch.y - reach, block + 2 * reach, block + 2 * reach);
      cv::matchTemplate(sheet(area), reference(patch), w.scores, cv::TM_CCOEFF_NORMED);
      // The sides' estimate is right more often than not: a far shift must match clearly better
      // than a near one, or rows of bubbles a row apart would lock onto each other.
      if (w.prior.size() != w.scores.size()) {
        w.prior.create(w.scores.size(), CV_32F);
        for (int y = 0; y < w.prior.rows; ++y) {
          for (int x = 0; x < w.prior.cols; ++x) {
            const double dx = static_cast<double>(x - reach) / kPriorShift;
            const double dy = static_cast<double>(y - reach) / kPriorShift;
            w.prior.at<float>(y, x) = static_cast<float>(kPrior * (dx * dx + dy * dy));
          }
        }
      }
      w.scores -= w.prior;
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
      w.shifts[k] = {static_cast<float>(at.x - reach) + dx, static_cast<float>(at.y - reach) + dy};
      w.found[k] = 1;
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
      if (n == 0) {  // nothing to tell it by
        w.kept[k] = 0;
        continue;
      }
      std::nth_element(xs.begin(), xs.begin() + n / 2, xs.begin() + n);
      std::nth_element(ys.begin(), ys.begin() + n / 2, ys.begin() + n);
      if (std::abs(w.shifts[k].x - xs[n / 2]) > round.offNeighbours ||
          std::abs(w.shifts[k].y - ys[n / 2]) > round.offNeighbours) {
        w.kept[k] = 0;
      }
    }
  }
  w.found.swap(w.kept);
  const int matched = static_cast<int>(std::count(w.found.begin(), w.found.end(), 1));
  if (matched < std::max<double>(2, kMinShare * printed)) return false;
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
  // The shift at each grid node, interpolated between block centres. The traced sides fix the
  // sheet's position across them, not along them: each component fades out towards the two
  // sides it runs across.
  auto fade = [](double edge) { return static_cast<float>(std::clamp(edge / kFade, 0.0, 1.0)); };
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
    const cv::Point2f s = top + ty * (bottom - top);
    return cv::Point2f(s.x * fade(std::min(x, m.sheet.width - 1 - x)),
                       s.y * fade(std::min(y, m.sheet.height - 1 - y)));
  };
  size_t k = 0;
  for (int y : m.gridY) {
    for (int x : m.gridX) w.total[k++] += shiftAt(x, y);
  }
  return true;
}

// The mapping's grid moved by the shifts gathered so far, and the content by `offset` more.
void MoveGrid(SheetMapping& m, RegistrationWork& w, cv::Point2f offset) {
  size_t k = 0;
  for (int y : m.gridY) {
    for (int x : m.gridX) {
      const cv::Point2f s = w.total[k] - offset;
      m.grid[k++] = cv::Point2f(MapSheetPoint(m, cv::Point2d(x + s.x, y + s.y)));
    }
  }
}

}  // namespace

bool AlignWithReference(SheetMapping& m, const cv::Mat& sheetGray, const cv::Mat& reference,
                        RegistrationWork& w, const cv::Mat* picture, cv::Point2f offset) {
  if (reference.type() != CV_8UC1 || reference.size() != m.sheet || sheetGray.size() != m.sheet ||
      sheetGray.type() != CV_8UC1 || m.grid.size() != m.gridX.size() * m.gridY.size()) {
    return false;
  }
  // Both pictures smoothed: the printed lines are a pixel or two wide, and a block whose content
  // is stretched by a pixel over its width would no longer match them thin.
  PrepareForMatching(reference, w.referenceSmooth);
  PrepareForMatching(sheetGray, w.sheetSmooth);
  w.total.assign(m.grid.size(), cv::Point2f());
  // With the picture, coarse to fine: large blocks searched far find where the sheet lies,
  // smaller ones on the sheet straightened through their shifts follow a crease's or a curl's
  // bend. Without it, one round on the sheet as given.
  const bool again = picture && picture->type() == CV_8UC1;
  bool moved = false;
  for (const Round& round :
       again ? std::span<const Round>(kRounds) : std::span<const Round>(kOnce)) {
    if (moved) {
      MoveGrid(m, w, {});
      w.warped.create(m.sheet, CV_8UC1);
      w.warpedMarks.create(m.sheet, CV_8UC1);
      WarpAlongSides(m, *picture, w.warpedMarks, *picture, w.warped);
      PrepareForMatching(w.warped, w.sheetSmooth);
    }
    moved = MatchRound(m, w.sheetSmooth, reference, w.referenceSmooth, round, w) || moved;
  }
  if (moved) MoveGrid(m, w, offset);
  return moved;
}

}  // namespace quorvel
