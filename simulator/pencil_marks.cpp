#include "simulator/pencil_marks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace quorvel::sim {

namespace {

// Graphite is a dark, slightly cool gray; the pen is blue-black ink.
cv::Vec3f MarkColour(MarkTool tool) {
  return tool == MarkTool::kPen ? cv::Vec3f(110.0f, 35.0f, 25.0f) : cv::Vec3f(45.0f, 42.0f, 40.0f);
}

// Lays colour over the page where alpha (CV_32F, 0..1, the ROI's size) says.
void Composite(cv::Mat& roi, const cv::Mat& alpha, const cv::Vec3f& colour) {
  for (int y = 0; y < roi.rows; ++y) {
    cv::Vec3b* p = roi.ptr<cv::Vec3b>(y);
    const float* a = alpha.ptr<float>(y);
    for (int x = 0; x < roi.cols; ++x) {
      const float t = std::clamp(a[x], 0.0f, 1.0f);
      for (int k = 0; k < 3; ++k) {
        p[x][k] = cv::saturate_cast<uchar>(p[x][k] * (1.0f - t) + colour[k] * t);
      }
    }
  }
}

// Grain of graphite on paper: the stroke's darkness varies from pixel to pixel and along
// streaks.
cv::Mat Grain(cv::Size size, MarkTool tool, cv::RNG& rng) {
  cv::Mat grain(size, CV_32F);
  if (tool == MarkTool::kPen) {
    rng.fill(grain, cv::RNG::UNIFORM, 0.9, 1.0);
    return grain;
  }
  rng.fill(grain, cv::RNG::UNIFORM, 0.0, 1.0);
  cv::GaussianBlur(grain, grain, cv::Size(), 0.8);
  cv::normalize(grain, grain, 0.55, 1.0, cv::NORM_MINMAX);
  return grain;
}

}  // namespace

void FillBox(cv::Mat& page, double ppm, const sheet::RectMm& box, const MarkStyle& style,
             cv::RNG& rng) {
  const double margin = style.overflowMm + style.strokeMm + 1.0;
  const cv::Rect area =
      cv::Rect(cvFloor((box.x - margin) * ppm), cvFloor((box.y - margin) * ppm),
               cvCeil((box.w + 2 * margin) * ppm), cvCeil((box.h + 2 * margin) * ppm)) &
      cv::Rect(0, 0, page.cols, page.rows);
  if (area.empty()) return;
  // Up-and-down strokes moving from left to right, as one fills a wide, low box. Each stroke's
  // end lands somewhere between a little short of the edge and `overflowMm` beyond it.
  const double stroke = style.strokeMm;
  const double step = stroke * rng.uniform(0.45, 0.7);
  const double top = box.y + stroke / 2.0;
  const double bottom = box.y + std::max(stroke / 2.0, box.h * style.coverage - stroke / 2.0);
  auto endOffset = [&]() {
    return rng.uniform(-0.12, 0.05) + rng.uniform(0.0, 1.0) * style.overflowMm;
  };
  std::vector<cv::Point> pts;
  constexpr int kShift = 4;  // sub-pixel bits for the polyline
  // OpenCV puts pixel centres at whole numbers; page pixel i spans i to i + 1 in page units.
  auto add = [&](double xMm, double yMm) {
    pts.emplace_back(cvRound((xMm * ppm - 0.5 - area.x) * (1 << kShift)),
                     cvRound((yMm * ppm - 0.5 - area.y) * (1 << kShift)));
  };
  double x = box.x + stroke / 2.0 - rng.uniform(0.0, 1.0) * style.overflowMm * 0.5;
  const double right = box.Right() - stroke / 2.0 + rng.uniform(0.0, 1.0) * style.overflowMm * 0.5;
  bool down = rng.uniform(0, 2) == 0;
  while (x <= right + step * 0.5) {
    const double jitter = rng.uniform(-0.08, 0.08);
    add(x + jitter, down ? bottom + endOffset() : top - endOffset());
    down = !down;
    x += step;
  }
  cv::Mat alpha = cv::Mat::zeros(area.size(), CV_32F);
  const int thickness = std::max(1, cvRound(stroke * ppm));
  cv::polylines(alpha, pts, false, cv::Scalar(1.0), thickness, cv::LINE_AA, kShift);
  alpha = alpha.mul(Grain(area.size(), style.tool, rng)) * style.darkness;
  cv::Mat roi = page(area);
  Composite(roi, alpha, MarkColour(style.tool));
}

void DrawAnswers(cv::Mat& page, double ppm, const PrintedBoxes& boxes,
                 const sheet::SheetLayout& layout, const SheetAnswers& answers,
                 const MarkStyle& style, cv::RNG& rng) {
  for (size_t i = 0; i < boxes.size() && i < answers.marks.size(); ++i) {
    for (size_t k = 0; k < boxes[i].size(); ++k) {
      if ((answers.marks[i] & (1 << k)) && boxes[i][k])
        FillBox(page, ppm, *boxes[i][k], style, rng);
    }
  }
  if (answers.nameWritten && !layout.lines.empty()) {
    // Handwriting on the first underline: a wandering line of loops, in pen.
    const sheet::LineItem& line = layout.lines.front();
    const double length = std::min(45.0, line.to.x - line.from.x - 4.0);
    std::vector<cv::Point> pts;
    for (double t = 0.0; t <= length; t += 0.35) {
      const double y = line.from.y - 1.8 + 1.3 * std::sin(t * 2.3 + rng.uniform(-0.4, 0.4));
      pts.emplace_back(cvRound((line.from.x + 2.0 + t) * ppm), cvRound(y * ppm));
    }
    cv::polylines(page, pts, false, cv::Scalar(120, 40, 30), std::max(1, cvRound(0.35 * ppm)),
                  cv::LINE_AA);
  }
  // The number: each digit written by hand into its column's box, in pen, and its bubble filled
  // as the answers are.
  const size_t digits = std::min(answers.number.size(), layout.digitColumns.size());
  for (size_t c = 0; c < digits; ++c) {
    const int digit = answers.number[c] - '0';
    const sheet::DigitColumnBoxes& column = layout.digitColumns[c];
    if (digit < 0 || digit >= static_cast<int>(column.boxes.size())) continue;
    const sheet::RectMm& write = column.writeBox;
    const double height = write.h * 0.7;
    const double scale = cv::getFontScaleFromHeight(cv::FONT_HERSHEY_SCRIPT_SIMPLEX,
                                                    std::max(1, cvRound(height * ppm)));
    const cv::Point at(cvRound((write.x + write.w * 0.25 + rng.uniform(-0.3, 0.3)) * ppm),
                       cvRound((write.y + write.h * 0.85 + rng.uniform(-0.3, 0.3)) * ppm));
    cv::putText(page, std::string(1, answers.number[c]), at, cv::FONT_HERSHEY_SCRIPT_SIMPLEX, scale,
                cv::Scalar(120, 40, 30), std::max(1, cvRound(0.35 * ppm)), cv::LINE_AA);
    FillBox(page, ppm, column.boxes[static_cast<size_t>(digit)], style, rng);
  }
  // The form, filled as the answers are.
  for (size_t f = 0; f < layout.formBoxes.size(); ++f) {
    if (answers.formMarks & (1 << f)) FillBox(page, ppm, layout.formBoxes[f], style, rng);
  }
}

}  // namespace quorvel::sim
