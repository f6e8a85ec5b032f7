#include "engine/sheet_mapping.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace quorvel {

namespace {

constexpr int kGridStep = 8;  // sheet pixels between the nodes of the coarse grid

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

void WarpAlongSides(SheetMapping& m, const cv::Mat& marks, cv::Mat& sheetMarks, const cv::Mat& gray,
                    cv::Mat& sheetGray) {
  const int cols = static_cast<int>(m.gridX.size());
  const int srcW = gray.cols;
  const int srcH = gray.rows;
  m.row.resize(static_cast<size_t>(cols));
  size_t cell = 0;  // grid row above the sheet row
  for (int y = 0; y < m.sheet.height; ++y) {
    while (cell + 2 < m.gridY.size() && m.gridY[cell + 1] <= y) ++cell;
    const int y0 = m.gridY[cell];
    const int y1 = m.gridY[std::min(cell + 1, m.gridY.size() - 1)];
    const float fy = y1 > y0 ? static_cast<float>(y - y0) / static_cast<float>(y1 - y0) : 0.0f;
    const cv::Point2f* above = &m.grid[cell * cols];
    const cv::Point2f* below = &m.grid[std::min(cell + 1, m.gridY.size() - 1) * cols];
    for (int i = 0; i < cols; ++i) m.row[i] = above[i] + fy * (below[i] - above[i]);
    uchar* outMarks = sheetMarks.ptr<uchar>(y);
    uchar* outGray = sheetGray.ptr<uchar>(y);
    int i = 0;
    for (int x = 0; x < m.sheet.width; ++x) {
      while (i + 2 < cols && m.gridX[i + 1] <= x) ++i;
      const int x0 = m.gridX[i];
      const int x1 = m.gridX[std::min(i + 1, cols - 1)];
      const float fx = x1 > x0 ? static_cast<float>(x - x0) / static_cast<float>(x1 - x0) : 0.0f;
      const cv::Point2f p = m.row[i] + fx * (m.row[std::min(i + 1, cols - 1)] - m.row[i]);
      const int sx = cvRound(p.x);
      const int sy = cvRound(p.y);
      if (sx >= 0 && sy >= 0 && sx < srcW && sy < srcH) {
        outMarks[x] = marks.ptr<uchar>(sy)[sx];
        outGray[x] = gray.ptr<uchar>(sy)[sx];
      } else {
        outMarks[x] = 0;
        outGray[x] = 0;
      }
    }
  }
}

}  // namespace quorvel
