#include "engine/testing/synthetic_sheet.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "template/template_file.h"

namespace quorvel::synthetic {

namespace {

constexpr int kFrameThickness = 4;
constexpr int kWindow = 8;      // bubble window side
constexpr int kDot = 10;        // filled dot side
constexpr int kRingRadius = 7;  // printed bubble outline
constexpr uchar kRingGray = 215;

cv::Point Centre(const QuestionItem& q, const BubbleSpot& b) {
  return {b.x + q.boxWidth / 2, b.y + q.boxHeight / 2};
}

}  // namespace

QuestionList MakeQuestions(int questionCount, int optionCount, int columns, cv::Size sheet) {
  QuestionList list;
  const int rows = (questionCount + columns - 1) / columns;
  const int left = 40;
  const int top = 40;
  const int columnWidth = (sheet.width - 2 * left) / columns;
  const int rowHeight = std::max((sheet.height - 2 * top) / std::max(rows, 1), 16);
  const int bubbleStep = std::min(24, (columnWidth - 20) / std::max(optionCount, 1));
  for (int i = 0; i < questionCount; ++i) {
    QuestionItem q;
    q.name = kQuestionKeyword;
    q.optionCount = optionCount;
    q.boxHeight = kWindow;
    q.boxWidth = kWindow;
    const int cx = left + (i / rows) * columnWidth + 20;
    const int cy = top + (i % rows) * rowHeight + rowHeight / 2;
    for (int k = 0; k < optionCount; ++k) {
      q.bubbles.push_back({cx + k * bubbleStep - kWindow / 2, cy - kWindow / 2, 0});
    }
    list.push_back(q);
  }
  return list;
}

cv::Mat DrawSheet(const QuestionList& questions, const std::vector<uint32_t>& filled,
                  cv::Size sheet) {
  cv::Mat img(sheet, CV_8UC1, cv::Scalar(255));
  cv::rectangle(img, cv::Rect(0, 0, sheet.width, sheet.height), cv::Scalar(0), 2 * kFrameThickness);
  for (size_t i = 0; i < questions.size(); ++i) {
    const QuestionItem& q = questions[i];
    const uint32_t mask = i < filled.size() ? filled[i] : 0;
    for (size_t k = 0; k < q.bubbles.size(); ++k) {
      const cv::Point c = Centre(q, q.bubbles[k]);
      cv::circle(img, c, kRingRadius, cv::Scalar(kRingGray), 1, cv::LINE_AA);
      if (k < 32 && (mask >> k) & 1u) {
        cv::rectangle(img, cv::Rect(c.x - kDot / 2, c.y - kDot / 2, kDot, kDot), cv::Scalar(0),
                      cv::FILLED);
      }
    }
  }
  return img;
}

OrientationMark MakeOrientationMark() {
  return {kOrientationKeyword, 604, 16, kWindow, kWindow};
}

void DrawOrientationMark(cv::Mat& sheet, const OrientationMark& mark) {
  const cv::Point c(mark.x + mark.boxWidth / 2, mark.y + mark.boxHeight / 2);
  cv::rectangle(sheet, cv::Rect(c.x - kDot / 2, c.y - kDot / 2, kDot, kDot), cv::Scalar(0),
                cv::FILLED);
}

std::array<cv::Point2f, 4> DefaultQuad() {
  return {cv::Point2f(70, 52), cv::Point2f(582, 66), cv::Point2f(598, 436), cv::Point2f(52, 424)};
}

cv::Mat ViewSheet(const cv::Mat& sheet, const std::array<cv::Point2f, 4>& quad, uchar background,
                  cv::Size frame) {
  const float w = static_cast<float>(sheet.cols);
  const float h = static_cast<float>(sheet.rows);
  const std::array<cv::Point2f, 4> corners = {cv::Point2f(0, 0), cv::Point2f(w, 0),
                                              cv::Point2f(w, h), cv::Point2f(0, h)};
  const cv::Mat m = cv::getPerspectiveTransform(corners.data(), quad.data());
  cv::Mat view;
  cv::warpPerspective(sheet, view, m, frame, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                      cv::Scalar(background));
  return view;
}

cv::Mat ViewCurvedSheet(const cv::Mat& sheet,
                        const std::function<cv::Point2d(cv::Point2d)>& sheetAt, uchar background,
                        cv::Size frame) {
  constexpr int kSub = 3;
  cv::Mat map(frame * kSub, CV_32FC2);
  for (int y = 0; y < map.rows; ++y) {
    for (int x = 0; x < map.cols; ++x) {
      const cv::Point2d s = sheetAt({(x - 1.0) / kSub, (y - 1.0) / kSub});
      map.at<cv::Vec2f>(y, x) = {static_cast<float>(s.x), static_cast<float>(s.y)};
    }
  }
  cv::Mat fine, view;
  cv::remap(sheet, fine, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, background);
  cv::resize(fine, view, frame, 0, 0, cv::INTER_AREA);
  cv::GaussianBlur(view, view, cv::Size(0, 0), 0.6);
  return view;
}

cv::Mat AsCameraFrame(const cv::Mat& view) {
  cv::Mat turned;
  cv::flip(view, turned, -1);
  cv::Mat frame;
  cv::cvtColor(turned, frame, cv::COLOR_GRAY2BGR);
  return frame;
}

bool ShowsStatus(const cv::Mat& preview, const std::string& status) {
  if (preview.empty() || preview.type() != CV_8UC1) return false;
  cv::Mat text(preview.size(), CV_8UC1, cv::Scalar(0));
  cv::putText(text, status, cv::Point(50, 50), cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(255), 2,
              cv::LINE_8);
  return cv::countNonZero(text) > 0 && cv::countNonZero(text & (preview != 255)) == 0;
}

}  // namespace quorvel::synthetic
