#include "engine/sheet_mapping.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "engine/internal/gather_bytes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <climits>
#include <cstdint>

namespace quorvel {

namespace {

constexpr int kGridStep = 16;  // sheet pixels between the nodes of the coarse grid

// Which coordinate of a sheet point runs along side s, and where its edge lies across it.
struct SideFrame {
  bool alongX;  // top and bottom run along x
  double edge;  // the edge's coordinate across the side
};

SideFrame FrameOf(int side, cv::Size sheet) {
  switch (side) {
    case 0:
      return {true, -0.5};
    case 1:
      return {false, sheet.width - 0.5};
    case 2:
      return {true, sheet.height - 0.5};
    default:
      return {false, -0.5};
  }
}

cv::Point2d Apply(const cv::Matx33d& m, cv::Point2d p) {
  const double w = m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2);
  return {(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2)) / w,
          (m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2)) / w};
}

// The shift table of one side: the traced points taken into sheet coordinates, their offset
// across the edge interpolated per pixel along it, 0 at both corners.
void FillShift(const EdgeChain& chain, const SideFrame& frame, const cv::Matx33d& toSheet,
               const LensModel& lens, int length, std::vector<float>& table) {
  table.assign(static_cast<size_t>(length), 0.0f);
  double lastAt = -0.5;
  double lastShift = 0.0;
  int next = 0;  // first table entry not yet filled
  auto fillTo = [&](double at, double shift) {
    for (; next < length && next <= at; ++next) {
      const double f = (next - lastAt) / std::max(1e-9, at - lastAt);
      table[next] = static_cast<float>(lastShift + f * (shift - lastShift));
    }
    lastAt = at;
    lastShift = shift;
  };
  for (const cv::Point2f& p : chain) {
    const cv::Point2d ideal = lens.IsIdeal() ? cv::Point2d(p) : UndistortPoint(lens, p);
    const cv::Point2d q = Apply(toSheet, ideal);
    const double at = frame.alongX ? q.x : q.y;
    const double across = (frame.alongX ? q.y : q.x) - frame.edge;
    if (at <= lastAt || at >= length - 0.5) continue;  // out of order along the side: left out
    fillTo(at, across);
  }
  fillTo(length - 0.5, 0.0);
}

double Lookup(const std::vector<float>& table, double at) {
  const double clamped = std::clamp(at, 0.0, static_cast<double>(table.size() - 1));
  const size_t i = std::min(static_cast<size_t>(clamped), table.size() - 1);
  const size_t j = std::min(i + 1, table.size() - 1);
  const double f = clamped - static_cast<double>(i);
  return table[i] + f * (table[j] - table[i]);
}

// Node positions along one axis of the grid: every kGridStep pixels and the last pixel.
void GridAxis(int length, std::vector<int>& nodes) {
  nodes.clear();
  for (int v = 0; v < length - 1; v += kGridStep) nodes.push_back(v);
  nodes.push_back(std::max(0, length - 1));
}

}  // namespace

bool BuildSheetMapping(const SquareCorners& corners, const SquareSides& sides,
                       const LensModel& lens, cv::Size sheet, SheetMapping& mapping) {
  if (sheet.width < 2 || sheet.height < 2) return false;
  mapping.sheet = sheet;
  mapping.lens = lens;
  const float right = static_cast<float>(sheet.width) - 0.5f;
  const float bottom = static_cast<float>(sheet.height) - 0.5f;
  const cv::Point2f to[4] = {{-0.5f, -0.5f}, {right, -0.5f}, {right, bottom}, {-0.5f, bottom}};
  cv::Point2f from[4];
  for (int c = 0; c < 4; ++c) {
    from[c] = lens.IsIdeal() ? corners[c] : cv::Point2f(UndistortPoint(lens, corners[c]));
  }
  const cv::Mat toSheet = cv::getPerspectiveTransform(from, to, cv::DECOMP_LU);
  if (toSheet.empty() || std::abs(cv::determinant(toSheet)) < 1e-12) return false;
  const cv::Matx33d toSheetM(toSheet);
  mapping.toIdeal = toSheetM.inv();
  for (int s = 0; s < 4; ++s) {
    const SideFrame frame = FrameOf(s, sheet);
    FillShift(sides[s], frame, toSheetM, lens, frame.alongX ? sheet.width : sheet.height,
              mapping.shift[s]);
  }

  GridAxis(sheet.width, mapping.gridX);
  GridAxis(sheet.height, mapping.gridY);
  mapping.grid.resize(mapping.gridX.size() * mapping.gridY.size());
  size_t k = 0;
  for (int y : mapping.gridY) {
    for (int x : mapping.gridX)
      mapping.grid[k++] = cv::Point2f(MapSheetPoint(mapping, cv::Point2d(x, y)));
  }
  return true;
}

cv::Point2d MapSheetPoint(const SheetMapping& m, cv::Point2d s) {
  // 0 on the top (left) edge, 1 on the bottom (right) one.
  const double u = (s.x + 0.5) / m.sheet.width;
  const double v = (s.y + 0.5) / m.sheet.height;
  const double dy = (1.0 - v) * Lookup(m.shift[0], s.x) + v * Lookup(m.shift[2], s.x);
  const double dx = (1.0 - u) * Lookup(m.shift[3], s.y) + u * Lookup(m.shift[1], s.y);
  const cv::Point2d ideal = Apply(m.toIdeal, {s.x + dx, s.y + dy});
  return m.lens.IsIdeal() ? ideal : DistortPoint(m.lens, ideal);
}

namespace {

// Source offsets (row step `step`) of the pixels base + k * delta, k = first .. n - 1, into
// out[k], rounded to the nearest pixel (half to even, as cvRound); -1 outside a source of w x h.
void CellOffsetsScalar(cv::Point2f base, cv::Point2f delta, int first, int n, int w, int h,
                       int32_t step, int32_t* out) {
  for (int k = first; k < n; ++k) {
    const float f = static_cast<float>(k);
    const int sx = cvRound(base.x + f * delta.x);
    const int sy = cvRound(base.y + f * delta.y);
    const bool inside = static_cast<unsigned>(sx) < static_cast<unsigned>(w) &&
                        static_cast<unsigned>(sy) < static_cast<unsigned>(h);
    out[k] = inside ? sy * step + sx : -1;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels at a time, the same operations in the same order: the same offsets.
__attribute__((target("avx2"))) void CellOffsetsAvx2(cv::Point2f base, cv::Point2f delta, int n,
                                                     int w, int h, int32_t step, int32_t* out) {
  const __m256 bx = _mm256_set1_ps(base.x), by = _mm256_set1_ps(base.y);
  const __m256 dx = _mm256_set1_ps(delta.x), dy = _mm256_set1_ps(delta.y);
  const __m256i sign = _mm256_set1_epi32(INT32_MIN);
  const __m256i width = _mm256_xor_si256(_mm256_set1_epi32(w), sign);
  const __m256i height = _mm256_xor_si256(_mm256_set1_epi32(h), sign);
  const __m256i rowStep = _mm256_set1_epi32(step);
  const __m256i outside = _mm256_set1_epi32(-1);
  __m256 f = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 eight = _mm256_set1_ps(8.0f);
  int k = 0;
  for (; k + 8 <= n; k += 8, f = _mm256_add_ps(f, eight)) {
    const __m256i sx = _mm256_cvtps_epi32(_mm256_add_ps(bx, _mm256_mul_ps(f, dx)));
    const __m256i sy = _mm256_cvtps_epi32(_mm256_add_ps(by, _mm256_mul_ps(f, dy)));
    const __m256i inside = _mm256_and_si256(_mm256_cmpgt_epi32(width, _mm256_xor_si256(sx, sign)),
                                            _mm256_cmpgt_epi32(height, _mm256_xor_si256(sy, sign)));
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(sy, rowStep), sx);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                        _mm256_blendv_epi8(outside, offset, inside));
  }
  // The rest one by one, from the same position formula.
  CellOffsetsScalar(base, delta, k, n, w, h, step, out);
}
#endif

}  // namespace

void WarpAlongSides(SheetMapping& m, const cv::Mat& marks, cv::Mat& sheetMarks, const cv::Mat& gray,
                    cv::Mat& sheetGray, quorvel::SimdLevel limit) {
  const int cols = static_cast<int>(m.gridX.size());
  const int srcW = gray.cols;
  const int srcH = gray.rows;
  m.row.resize(static_cast<size_t>(cols));
  m.offsets.resize(static_cast<size_t>(m.sheet.width));
  // Offsets serve both sources when they share a row step (the work set's pictures do); the
  // marks are read through a copy of the gray frame's step otherwise.
  const cv::Mat* marksSource = &marks;
  if (marks.step[0] != gray.step[0]) {
    m.marksCopy.create(gray.size(), CV_8UC1);
    marks.copyTo(m.marksCopy);
    marksSource = &m.marksCopy;
    if (m.marksCopy.step[0] != gray.step[0]) return;
  }
  const int32_t step = static_cast<int32_t>(gray.step[0]);
#if defined(__x86_64__) || defined(__i386__)
  const bool avx2 = quorvel::UsableSimdLevel(limit) != quorvel::SimdLevel::kPlain;
#else
  const bool avx2 = false;
  (void)limit;
#endif
  size_t cell = 0;  // grid row above the sheet row
  for (int y = 0; y < m.sheet.height; ++y) {
    while (cell + 2 < m.gridY.size() && m.gridY[cell + 1] <= y) ++cell;
    const int y0 = m.gridY[cell];
    const int y1 = m.gridY[std::min(cell + 1, m.gridY.size() - 1)];
    const float fy = y1 > y0 ? static_cast<float>(y - y0) / static_cast<float>(y1 - y0) : 0.0f;
    const cv::Point2f* above = &m.grid[cell * cols];
    const cv::Point2f* below = &m.grid[std::min(cell + 1, m.gridY.size() - 1) * cols];
    for (int i = 0; i < cols; ++i) m.row[i] = above[i] + fy * (below[i] - above[i]);
    // Along each cell of the row the position moves by a fixed step per pixel. (A mapping has
    // two grid columns at least: the first pixel and the last.)
    for (int i = 0; i + 1 < cols; ++i) {
      const int x0 = m.gridX[i];
      const int x1 = m.gridX[i + 1];
      const int end = i + 2 == cols ? m.sheet.width : x1;
      const cv::Point2f delta =
          x1 > x0 ? (m.row[i + 1] - m.row[i]) / static_cast<float>(x1 - x0) : cv::Point2f();
#if defined(__x86_64__) || defined(__i386__)
      if (avx2) {
        CellOffsetsAvx2(m.row[i], delta, end - x0, srcW, srcH, step, &m.offsets[x0]);
        continue;
      }
#endif
      CellOffsetsScalar(m.row[i], delta, 0, end - x0, srcW, srcH, step, &m.offsets[x0]);
    }
    internal::GatherBytes(m.offsets.data(), m.sheet.width, marksSource->data, gray.data,
                          sheetMarks.ptr<uchar>(y), sheetGray.ptr<uchar>(y), true);
  }
}

}  // namespace quorvel
