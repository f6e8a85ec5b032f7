#include "engine/paper_light.h"

#include <opencv2/imgproc.hpp>

namespace quorvel {

namespace {

constexpr int kCell = 4;   // pixels a cell is wide and high
constexpr int kReach = 5;  // cells across the neighbourhood whose brightest one is the paper
constexpr int kEdge = 4;   // cells along the sheet's edges left out: the line and beyond

}  // namespace

int DimmestPaper(const cv::Mat& sheetGray, PaperLightWork& work) {
  if (sheetGray.empty() || sheetGray.type() != CV_8UC1) return 255;
  const cv::Size cells(sheetGray.cols / kCell, sheetGray.rows / kCell);
  if (cells.width <= 2 * kEdge || cells.height <= 2 * kEdge) return 255;
  cv::resize(sheetGray(cv::Rect(0, 0, cells.width * kCell, cells.height * kCell)), work.cells,
             cells, 0, 0, cv::INTER_AREA);
  if (work.lit.size() != cells) work.lit.create(cells, CV_8UC1);
  static const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {kReach, kReach});
  cv::dilate(work.cells, work.lit, kernel);
  double least = 255.0;
  cv::minMaxLoc(work.lit(cv::Rect(kEdge, kEdge, cells.width - 2 * kEdge, cells.height - 2 * kEdge)),
                &least);
  return static_cast<int>(least);
}

}  // namespace quorvel
