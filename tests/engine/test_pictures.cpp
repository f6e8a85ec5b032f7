#include "tests/engine/test_pictures.h"

namespace quorvel::test {

cv::Mat Picture(const std::vector<std::string>& rows) {
  const int h = static_cast<int>(rows.size());
  const int w = h > 0 ? static_cast<int>(rows[0].size()) : 0;
  cv::Mat img(h, w, CV_8UC1, cv::Scalar(0));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const char c = rows[y][x];
      img.at<uchar>(y, x) = c == '.' ? 0 : c == '#' ? 255 : static_cast<uchar>(c);
    }
  }
  return img;
}

std::vector<std::string> LabelText(const LabelMap& map) {
  std::vector<std::string> rows(map.height, std::string(map.width, '.'));
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const int v = map.at(x, y);
      if (v > 0) rows[y][x] = v < 10 ? static_cast<char>('0' + v) : static_cast<char>('a' + v - 10);
    }
  }
  return rows;
}

cv::Mat StridedCopy(const cv::Mat& img, uchar frame) {
  cv::Mat big(img.rows + 6, img.cols + 13, CV_8UC1, cv::Scalar(frame));
  cv::Mat view = big(cv::Rect(5, 3, img.cols, img.rows));
  img.copyTo(view);
  return view;
}

}  // namespace quorvel::test
