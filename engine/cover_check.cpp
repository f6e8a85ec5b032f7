#include "engine/cover_check.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace quorvel {

namespace {

// The check works on the sheet reduced by this factor each way: a cover is far larger than a
// cell, and the reduction evens out the small shift of a straightened sheet and the camera's blur.
constexpr int kCell = 4;
// Skipped windows grow by this many pixels: grading's boxes are drawn just outside a window, and a
// student's mark runs over its bubble.
constexpr int kMargin = 6;
// Cells along the border that are never compared (see PrepareCoverReference).
constexpr int kBorderCells = 3;
// Side of the local mean, in cells: much larger than a printed line or a pen stroke, far smaller
// than the slope of the lighting over the sheet.
constexpr int kMeanSide = 31;
// A cell is darker than the template's when its value over the local mean lies this much below.
constexpr float kDarker = 0.12f;
// A cell is black against the template's when it lies this much below: a thin stroke in a cell
// never gets that dark once the cell is averaged; a pen lying on the sheet does.
constexpr float kBlack = 0.45f;
// A cell of the template's print (this dark over its local mean) is missing from the sheet when
// the sheet shows blank paper there.
constexpr float kPrinted = 0.8f;
constexpr float kBlank = 0.95f;
// Fainter print counts as missing only when the sheet shows blank paper all round the cell, so that
// print shifted by a cell with the straightened sheet is still there. It takes in the printed
// question numbers beside the bubbles, the only print left to compare among a sheet's columns of
// bubbles, which a hand or a sheet of paper over the bubbles hides.
constexpr float kFaintPrint = 0.9f;
// The cells along the border lie on the square's line, by which the sheet was found: where the
// template shows it this dark and the sheet blank paper, something lies over the line. The cells
// this near a corner are left out, where the line is rounded.
constexpr float kLineInk = 0.5f;
constexpr int kCornerCells = 4;
// A sheet is covered when this many cells differ (each cell is 16 pixels): a pen lying on the
// sheet makes well over a hundred, a hand many more; the camera's noise and the shift of printed
// lines make a few.
constexpr int kCoveredCells = 40;

// The gaps between two questions' rows of bubbles are left out with the windows; a pen lying
// along a column of bubbles hides little else. Between rows, away from the windows by this much
// (a student's mark runs over its bubble, grading draws its boxes there), every blank sheet shows
// paper. A gap is dark when it is this much darker than the lightest gap beside it (the same pair
// of questions: the same light), and a pen darkens one gap of every pair it lies along.
constexpr int kGapMargin = 4;
constexpr double kDarkGap = 0.7;
// Dark gaps that make a sheet covered, each counted as kCoveredCells / kCoveringGaps cells.
constexpr int kCoveringGaps = 3;

void SkipWindow(cv::Mat& mask, int x, int y, int width, int height) {
  const cv::Rect window(x - kMargin, y - kMargin, width + 2 * kMargin, height + 2 * kMargin);
  const cv::Rect inside = window & cv::Rect(0, 0, mask.cols, mask.rows);
  if (!inside.empty()) mask(inside).setTo(0);
}

// The reduced picture (CV_32F) of an 8-bit gray sheet of the full size, slightly smoothed.
void Reduce(const cv::Mat& gray, cv::Mat& reduced8, cv::Mat& out) {
  cv::resize(gray, reduced8, cv::Size(gray.cols / kCell, gray.rows / kCell), 0, 0, cv::INTER_AREA);
  reduced8.convertTo(out, CV_32F);
  cv::GaussianBlur(out, out, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
}

// picture over its mean in a kMeanSide square, counting only the compared cells; 0 where none of
// them lies that near.
void Normalize(const cv::Mat& picture, const CoverReference& reference, cv::Mat& weighted,
               cv::Mat& localMean, cv::Mat& normalized) {
  cv::multiply(picture, reference.weight, weighted);
  cv::boxFilter(weighted, localMean, CV_32F, cv::Size(kMeanSide, kMeanSide), cv::Point(-1, -1),
                true, cv::BORDER_CONSTANT);
  normalized.create(picture.size(), CV_32F);
  for (int y = 0; y < picture.rows; ++y) {
    const float* p = picture.ptr<float>(y);
    const float* m = localMean.ptr<float>(y);
    const float* wm = reference.weightMean.ptr<float>(y);
    float* n = normalized.ptr<float>(y);
    for (int x = 0; x < picture.cols; ++x) {
      // The mean of the compared cells alone: the local mean of the weighted picture over that of
      // the weights. A dark sheet (1 gray level at most) counts as black paper. Cells not compared
      // next to compared ones get their value too (the square's line along the border).
      const float mean = wm[x] > 0.0f ? m[x] / wm[x] : 0.0f;
      n[x] = wm[x] > 0.0f ? p[x] / std::max(mean, 1.0f) : 0.0f;
    }
  }
}

// Whether the sheet shows blank paper in every compared cell next to (x, y).
bool BlankAround(const cv::Mat& normalized, const cv::Mat& weight, int x, int y) {
  for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, normalized.rows - 1); ++ny) {
    const float* s = normalized.ptr<float>(ny);
    const float* w = weight.ptr<float>(ny);
    for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, normalized.cols - 1); ++nx) {
      if (w[nx] > 0.0f && s[nx] <= kBlank) return false;
    }
  }
  return true;
}

// The gaps between each question's bubbles and those of the question right below it.
void FindGaps(const QuestionList& questions, cv::Size sheetSize, CoverReference& reference) {
  const cv::Rect sheet(0, 0, sheetSize.width, sheetSize.height);
  for (const QuestionItem& upper : questions) {
    if (upper.bubbles.empty()) continue;
    const BubbleSpot& first = upper.bubbles[0];
    const QuestionItem* below = nullptr;
    for (const QuestionItem& q : questions) {
      if (q.bubbles.empty() || q.boxHeight != upper.boxHeight || q.boxWidth != upper.boxWidth) {
        continue;
      }
      const int dx = q.bubbles[0].x - first.x;
      const int dy = q.bubbles[0].y - first.y;
      if (dx < -1 || dx > 1 || dy <= upper.boxHeight || dy > 4 * upper.boxHeight + 4 * kGapMargin) {
        continue;
      }
      if (!below || dy < below->bubbles[0].y - first.y) below = &q;
    }
    if (!below) continue;
    const size_t start = reference.gaps.size();
    const size_t options = std::min(upper.bubbles.size(), below->bubbles.size());
    for (size_t k = 0; k < options; ++k) {
      const BubbleSpot& a = upper.bubbles[k];
      const BubbleSpot& b = below->bubbles[k];
      const int top = a.y + upper.boxHeight + kGapMargin;
      const cv::Rect gap =
          cv::Rect(a.x + 1, top, upper.boxWidth - 2, b.y - kGapMargin - top) & sheet;
      if (gap.width > 0 && gap.height > 0) reference.gaps.push_back(gap);
    }
    if (reference.gaps.size() - start >= 2) {
      reference.gapRows.push_back(start);
    } else {
      reference.gaps.resize(start);
    }
  }
  if (!reference.gapRows.empty()) reference.gapRows.push_back(reference.gaps.size());
}

// Gaps of the sheet darker than the lightest gap of their pair of questions.
int DarkGaps(const cv::Mat& sheetGray, const CoverReference& reference,
             std::vector<double>& means) {
  means.resize(reference.gaps.size());
  for (size_t g = 0; g < reference.gaps.size(); ++g) {
    means[g] = cv::mean(sheetGray(reference.gaps[g]))[0];
  }
  int dark = 0;
  for (size_t r = 0; r + 1 < reference.gapRows.size(); ++r) {
    const auto first = means.begin() + static_cast<std::ptrdiff_t>(reference.gapRows[r]);
    const auto last = means.begin() + static_cast<std::ptrdiff_t>(reference.gapRows[r + 1]);
    const double lightest = *std::max_element(first, last);
    dark += static_cast<int>(
        std::count_if(first, last, [&](double m) { return m < kDarkGap * lightest; }));
  }
  return dark;
}

}  // namespace

bool PrepareCoverReference(const cv::Mat& templatePicture, const QuestionList& questions,
                           const TemplateExtras& extras, cv::Size sheetSize,
                           CoverReference& reference) {
  reference = {};
  if (templatePicture.empty() || templatePicture.depth() != CV_8U || sheetSize.width < kCell ||
      sheetSize.height < kCell) {
    return false;
  }
  cv::Mat gray;
  if (templatePicture.channels() == 3) {
    cv::cvtColor(templatePicture, gray, cv::COLOR_BGR2GRAY);
  } else if (templatePicture.channels() == 4) {
    cv::cvtColor(templatePicture, gray, cv::COLOR_BGRA2GRAY);
  } else {
    gray = templatePicture;
  }
  if (gray.size() != sheetSize) cv::resize(gray, gray, sheetSize, 0, 0, cv::INTER_AREA);
  reference.sheet = gray.clone();

  cv::Mat mask(sheetSize, CV_8UC1, cv::Scalar(255));
  for (const QuestionItem& item : questions) {
    for (const BubbleSpot& b : item.bubbles)
      SkipWindow(mask, b.x, b.y, item.boxWidth, item.boxHeight);
  }
  for (const NumberColumn& column : extras.numberColumns) {
    for (const BubbleSpot& b : column.bubbles) {
      SkipWindow(mask, b.x, b.y, column.boxWidth, column.boxHeight);
    }
  }
  if (extras.formBlock) {
    for (const BubbleSpot& b : extras.formBlock->bubbles) {
      SkipWindow(mask, b.x, b.y, extras.formBlock->boxWidth, extras.formBlock->boxHeight);
    }
  }
  if (extras.orientationMark) {
    const OrientationMark& m = *extras.orientationMark;
    SkipWindow(mask, m.x, m.y, m.boxWidth, m.boxHeight);
  }
  // A cell is compared only when none of its pixels is skipped.
  cv::Mat reducedMask;
  cv::resize(mask, reducedMask, cv::Size(sheetSize.width / kCell, sheetSize.height / kCell), 0, 0,
             cv::INTER_AREA);
  cv::Mat whole = reducedMask == 255;
  // The square's frame runs along the border of the straightened sheet: its ink shows at the
  // camera's black level, which no normalising by the paper evens out, and it is there whenever
  // the sheet was found at all.
  const cv::Rect inner(kBorderCells, kBorderCells, whole.cols - 2 * kBorderCells,
                       whole.rows - 2 * kBorderCells);
  cv::Mat framed = cv::Mat::zeros(whole.size(), CV_8UC1);
  if (inner.width > 0 && inner.height > 0) whole(inner).copyTo(framed(inner));
  whole = framed;
  whole.convertTo(reference.weight, CV_32F, 1.0 / 255.0);
  cv::boxFilter(reference.weight, reference.weightMean, CV_32F, cv::Size(kMeanSide, kMeanSide),
                cv::Point(-1, -1), true, cv::BORDER_CONSTANT);

  cv::Mat reduced8, reduced, weighted, localMean;
  Reduce(gray, reduced8, reduced);
  Normalize(reduced, reference, weighted, localMean, reference.normalized);
  FindGaps(questions, sheetSize, reference);
  return true;
}

int CoverDifferingCells(const cv::Mat& sheetGray, const CoverReference& reference,
                        CoverWork& work) {
  if (reference.empty() || sheetGray.type() != CV_8UC1 ||
      sheetGray.cols / kCell != reference.normalized.cols ||
      sheetGray.rows / kCell != reference.normalized.rows) {
    return 0;
  }
  Reduce(sheetGray, work.reduced8, work.reduced);
  Normalize(work.reduced, reference, work.weighted, work.localMean, work.normalized);
  work.darker.create(work.normalized.size(), CV_8UC1);
  int missingPrint = 0;
  int black = 0;
  for (int y = 0; y < work.normalized.rows; ++y) {
    const float* s = work.normalized.ptr<float>(y);
    const float* t = reference.normalized.ptr<float>(y);
    const float* w = reference.weight.ptr<float>(y);
    uchar* d = work.darker.ptr<uchar>(y);
    for (int x = 0; x < work.normalized.cols; ++x) {
      const bool compared = w[x] > 0.0f;
      d[x] = compared && s[x] < t[x] - kDarker ? 255 : 0;
      if (compared && s[x] > kBlank &&
          (t[x] < kPrinted ||
           (t[x] < kFaintPrint && BlankAround(work.normalized, reference.weight, x, y)))) {
        ++missingPrint;
      }
      if (compared && s[x] < t[x] - kBlack) ++black;
    }
  }
  const int cols = work.normalized.cols;
  const int rows = work.normalized.rows;
  auto lineGone = [&](int x, int y) {
    return reference.normalized.at<float>(y, x) < kLineInk &&
           work.normalized.at<float>(y, x) > kBlank;
  };
  for (int x = kCornerCells; x < cols - kCornerCells; ++x) {
    missingPrint += lineGone(x, 0) + lineGone(x, rows - 1);
  }
  for (int y = kCornerCells; y < rows - kCornerCells; ++y) {
    missingPrint += lineGone(0, y) + lineGone(cols - 1, y);
  }
  // Of the darker cells only the core of areas at least five cells across counts: handwriting,
  // however dense, is not that dark over that wide an area.
  cv::erode(work.darker, work.darkerCore, cv::Mat(), cv::Point(-1, -1), 2, cv::BORDER_CONSTANT,
            cv::Scalar(0));
  return cv::countNonZero(work.darkerCore) + missingPrint + black +
         DarkGaps(sheetGray, reference, work.gapMeans) * (kCoveredCells / kCoveringGaps + 1);
}

bool SheetCovered(const cv::Mat& sheetGray, const CoverReference& reference, CoverWork& work) {
  return CoverDifferingCells(sheetGray, reference, work) >= kCoveredCells;
}

}  // namespace quorvel
