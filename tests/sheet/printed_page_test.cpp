// The template against the printed page: every bubble window is centred on the box that the
// 300 dpi page really shows, on every size and paper, and the template picture lines up with the
// page; measured in the written files by finding the square and the boxes in the pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "sheet/render/sheet_renderer.h"
#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "simulator/pencil_marks.h"
#include "simulator/printed_page.h"
#include "template/template_file.h"
#include "tests/sheet/straightening.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;
using namespace quorvel::sheet;
using quorvel::test_support::Straightening;

constexpr double kPngDpi = 300.0;
constexpr double kPngPixelsPerMm = kPngDpi / 25.4;
// How far a window's centre may lie from its box's centre, in straightened pixels.
constexpr double kCentreTolerance = 0.25;

cv::Mat GrayFloat(const cv::Mat& bgr) {
  cv::Mat gray, f;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  gray.convertTo(f, CV_32F);
  return f;
}

// The page picture resampled into the straightened picture: what the template picture should be.
cv::Mat PageAsStraightened(const cv::Mat& page, double pixelsPerMm, const Straightening& s) {
  // Straightened (u, v) -> page pixel, with pixel centres at whole numbers on both sides.
  const double ax = pixelsPerMm / s.scaleX();
  const double ay = pixelsPerMm / s.scaleY();
  const cv::Matx23d toPage(ax, 0.0, s.left() * pixelsPerMm - 0.5, 0.0, ay,
                           s.top() * pixelsPerMm - 0.5);
  cv::Mat smooth;
  cv::GaussianBlur(GrayFloat(page), smooth, cv::Size(), ax / 2.0, ay / 2.0);
  cv::Mat out;
  cv::warpAffine(smooth, out, toPage, cv::Size(kSheetPictureWidth, kSheetPictureHeight),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  return out;
}

// How far `shown` lies shifted against `expected` (positive: right and down), by least squares
// on the image gradients, repeated on the shifted picture until it settles.
cv::Point2d ShiftBetween(const cv::Mat& expected, const cv::Mat& shown) {
  cv::Mat a, b;
  cv::GaussianBlur(expected, a, cv::Size(), 1.0);
  cv::GaussianBlur(shown, b, cv::Size(), 1.0);
  cv::Point2d shift(0.0, 0.0);
  for (int pass = 0; pass < 5; ++pass) {
    const cv::Matx23d move(1.0, 0.0, shift.x, 0.0, 1.0, shift.y);
    cv::Mat moved, gx, gy;
    cv::warpAffine(a, moved, move, a.size(), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    cv::Sobel(moved, gx, CV_32F, 1, 0, 3, 1.0 / 8.0);
    cv::Sobel(moved, gy, CV_32F, 0, 1, 3, 1.0 / 8.0);
    const cv::Mat diff = b - moved;
    const double xx = gx.dot(gx), xy = gx.dot(gy), yy = gy.dot(gy);
    const double ex = gx.dot(diff), ey = gy.dot(diff);
    const double det = xx * yy - xy * xy;
    // b = moved(x - d) ~ moved - grad . d
    shift -= cv::Point2d((yy * ex - xy * ey) / det, (xx * ey - xy * ex) / det);
  }
  return shift;
}

// Paints the exact share of every pixel that a rectangle of the page covers (pixel i spans i to
// i + 1) into `cover`, adding `sign` times the share.
void PaintRect(cv::Mat& cover, double x0, double y0, double x1, double y1, float sign) {
  auto overlap = [](int i, double a, double b) {
    return std::max(0.0, std::min<double>(i + 1, b) - std::max<double>(i, a));
  };
  for (int y = std::max(0, static_cast<int>(y0)); y < std::min<int>(cover.rows, std::ceil(y1));
       ++y) {
    for (int x = std::max(0, static_cast<int>(x0)); x < std::min<int>(cover.cols, std::ceil(x1));
         ++x) {
      cover.at<float>(y, x) += sign * static_cast<float>(overlap(x, x0, x1) * overlap(y, y0, y1));
    }
  }
}

// A rectangle's outline of width `line` drawn inside the rectangle, in page pixels.
void PaintOutline(cv::Mat& cover, const cv::Rect2d& r, double line) {
  PaintRect(cover, r.x, r.y, r.x + r.width, r.y + r.height, 1.0f);
  PaintRect(cover, r.x + line, r.y + line, r.x + r.width - line, r.y + r.height - line, -1.0f);
}

// White paper with `ink` laid over it where `cover` says.
void Ink(cv::Mat& page, const cv::Mat& cover, const cv::Vec3b& ink) {
  for (int y = 0; y < page.rows; ++y) {
    for (int x = 0; x < page.cols; ++x) {
      const float a = std::clamp(cover.at<float>(y, x), 0.0f, 1.0f);
      cv::Vec3b& p = page.at<cv::Vec3b>(y, x);
      for (int c = 0; c < 3; ++c) p[c] = cv::saturate_cast<uchar>(p[c] * (1.0f - a) + ink[c] * a);
    }
  }
}

TEST(PrintedPageFinder, MeasuresTheSquareAndEveryBoxToAFractionOfAPixel) {
  // A page drawn here with exact pixel coverage: the square and every box of a layout, each box
  // moved by its own fraction of a pixel and with a "letter" off its middle, as the printed
  // letters are not symmetric.
  SheetOptions o;
  o.questions = 30;
  o.options = 3;
  const std::optional<SheetLayout> layout = MakeLayout(o, nullptr);
  ASSERT_TRUE(layout);
  constexpr double ppm = 8.0;  // the photo simulator's page
  cv::Mat page(cvRound(layout->pageHeight * ppm), cvRound(layout->pageWidth * ppm), CV_8UC3,
               cv::Scalar::all(255));
  cv::Mat dark = cv::Mat::zeros(page.size(), CV_32F);
  cv::Mat light = cv::Mat::zeros(page.size(), CV_32F);
  const cv::Rect2d square(layout->square.x * ppm + 0.37, layout->square.y * ppm - 0.21,
                          layout->square.w * ppm - 0.13, layout->square.h * ppm + 0.29);
  PaintOutline(dark, square, 2.0 * ppm);
  cv::RNG rng(3);
  std::vector<std::vector<cv::Point2d>> centres;
  for (const QuestionBoxes& q : layout->questions) {
    centres.emplace_back();
    for (const RectMm& b : q.boxes) {
      const cv::Rect2d r(b.x * ppm + rng.uniform(-1.5, 1.5), b.y * ppm + rng.uniform(-1.5, 1.5),
                         b.w * ppm, b.h * ppm);
      PaintOutline(light, r, 0.25 * ppm);
      PaintRect(light, r.x + 0.45 * r.width, r.y + 0.3 * r.height, r.x + 0.62 * r.width,
                r.y + 0.8 * r.height, 1.0f);
      centres.back().emplace_back(r.x + r.width / 2.0, r.y + r.height / 2.0);
    }
  }
  Ink(page, dark, cv::Vec3b(0, 0, 0));
  Ink(page, light, cv::Vec3b(185, 185, 255));

  constexpr double kPixelTolerance = 0.03;
  const std::optional<RectMm> found = sim::FindPrintedSquare(page, ppm);
  ASSERT_TRUE(found);
  EXPECT_NEAR(found->x * ppm, square.x, kPixelTolerance);
  EXPECT_NEAR(found->y * ppm, square.y, kPixelTolerance);
  EXPECT_NEAR(found->Right() * ppm, square.x + square.width, kPixelTolerance);
  EXPECT_NEAR(found->Bottom() * ppm, square.y + square.height, kPixelTolerance);

  const sim::PrintedBoxes boxes = sim::FindPrintedBoxes(page, ppm, *layout);
  ASSERT_EQ(boxes.size(), centres.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    ASSERT_EQ(boxes[i].size(), centres[i].size());
    for (size_t k = 0; k < boxes[i].size(); ++k) {
      ASSERT_TRUE(boxes[i][k]) << i << " " << k;
      EXPECT_NEAR(boxes[i][k]->CenterX() * ppm, centres[i][k].x, kPixelTolerance) << i << " " << k;
      EXPECT_NEAR(boxes[i][k]->CenterY() * ppm, centres[i][k].y, kPixelTolerance) << i << " " << k;
      EXPECT_NEAR(boxes[i][k]->w, layout->questions[i].boxes[k].w, 0.05) << i << " " << k;
      EXPECT_NEAR(boxes[i][k]->h, layout->questions[i].boxes[k].h, 0.05) << i << " " << k;
    }
  }
  // A page without boxes has none to show.
  const cv::Mat blank(page.size(), CV_8UC3, cv::Scalar::all(255));
  for (const auto& question : sim::FindPrintedBoxes(blank, ppm, *layout)) {
    for (const auto& box : question) EXPECT_FALSE(box);
  }
}

TEST(PencilMarks, GoWhereThePageShowsTheBoxesNotWhereTheLayoutMeantThem) {
  SheetOptions o;
  o.questions = 20;
  const std::optional<SheetLayout> layout = MakeLayout(o, nullptr);
  ASSERT_TRUE(layout);
  // The sheet as a faulty renderer would print it: every box and its letter 1.3 mm right of
  // and 0.7 mm below where the layout (and so the template) puts it.
  constexpr double kRight = 1.3;
  constexpr double kDown = 0.7;
  SheetLayout printed = *layout;
  for (QuestionBoxes& q : printed.questions) {
    for (RectMm& b : q.boxes) {
      b.x += kRight;
      b.y += kDown;
    }
  }
  for (TextItem& t : printed.texts) {
    if (!t.light) continue;
    t.box.x += kRight;
    t.box.y += kDown;
  }
  const sim::PagePicture page =
      sim::PagePictureFrom(sim::MakePagePicture(printed).page, 8.0, *layout);
  sim::SheetAnswers answers;
  answers.marks.assign(o.questions, 0b0101);  // A and C
  answers.nameWritten = false;
  cv::Mat marked = page.page.clone();
  cv::RNG rng(9);
  sim::DrawAnswers(marked, page.pixelsPerMm, page.boxes, *layout, answers, sim::MarkStyle{}, rng);

  // Where the pencil darkened the page around each filled box.
  cv::Mat darkening;
  cv::absdiff(GrayFloat(page.page), GrayFloat(marked), darkening);
  constexpr double kReach = 2.0;  // mm around the printed box
  // A scribble starts and ends anywhere near the box's ends, more so across the box than down.
  constexpr double kScribbleX = 0.35;
  constexpr double kScribbleY = 0.2;
  // Over many boxes that evens out, to well under half a page pixel (0.06 mm).
  constexpr double kMeanTolerance = 0.04;
  cv::Point2d mean(0.0, 0.0);
  int count = 0;
  for (size_t i = 0; i < printed.questions.size(); ++i) {
    for (const int k : {0, 2}) {
      const RectMm& b = printed.questions[i].boxes[k];
      const cv::Rect area(cvRound((b.x - kReach) * page.pixelsPerMm),
                          cvRound((b.y - kReach) * page.pixelsPerMm),
                          cvRound((b.w + 2 * kReach) * page.pixelsPerMm),
                          cvRound((b.h + 2 * kReach) * page.pixelsPerMm));
      const cv::Moments m = cv::moments(darkening(area));
      ASSERT_GT(m.m00, 0.0) << "question " << i + 1 << " option " << k;
      const double x = (area.x + m.m10 / m.m00 + 0.5) / page.pixelsPerMm;
      const double y = (area.y + m.m01 / m.m00 + 0.5) / page.pixelsPerMm;
      EXPECT_NEAR(x, b.CenterX(), kScribbleX) << "question " << i + 1 << " option " << k;
      EXPECT_NEAR(y, b.CenterY(), kScribbleY) << "question " << i + 1 << " option " << k;
      mean += cv::Point2d(x - b.CenterX(), y - b.CenterY());
      ++count;
    }
  }
  mean /= count;
  std::printf("pencil marks against the printed boxes: mean %+.3f %+.3f mm\n", mean.x, mean.y);
  EXPECT_LE(std::abs(mean.x), kMeanTolerance);
  EXPECT_LE(std::abs(mean.y), kMeanTolerance);
}

struct Offsets {
  double maxX = 0.0, maxY = 0.0, meanX = 0.0, meanY = 0.0;
  int count = 0;
};

class PrintedPage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quorvel_printed_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

struct SheetSize {
  int questions;
  int options;
};

TEST_F(PrintedPage, EveryWindowIsCentredOnItsPrintedBoxOnEverySizeAndPaper) {
  const SheetSize sizes[] = {{12, 2}, {40, 3}, {100, 4}, {125, 4}, {150, 3}, {200, 2}};
  for (const Paper paper : {Paper::kA4, Paper::kLetter}) {
    for (const SheetSize& size : sizes) {
      const std::string name = std::to_string(size.questions) + "x" + std::to_string(size.options) +
                               (paper == Paper::kA4 ? " A4" : " Letter");
      SCOPED_TRACE(name);
      SheetOptions o;
      o.questions = size.questions;
      o.options = size.options;
      o.paper = paper;
      std::string error;
      const std::optional<SheetLayout> layout = MakeLayout(o, &error);
      ASSERT_TRUE(layout) << error;
      // The files the user gets: the page to print and the template to load.
      const std::string png = (dir_ / "sheet.png").string();
      const std::string jpg = (dir_ / "sheet.jpg").string();
      ASSERT_TRUE(WritePng(*layout, QString::fromStdString(png), kPngDpi, &error)) << error;
      ASSERT_TRUE(WriteTemplate(*layout, QString::fromStdString(jpg), &error)) << error;
      const cv::Mat page = cv::imread(png, cv::IMREAD_COLOR);
      ASSERT_FALSE(page.empty());
      QuestionList windows;
      ASSERT_EQ(ReadTemplateFile(windows, jpg + ".dat", kQuestionKeyword), 1);
      ASSERT_EQ(windows.size(), static_cast<size_t>(size.questions));

      const std::optional<RectMm> square = sim::FindPrintedSquare(page, kPngPixelsPerMm);
      ASSERT_TRUE(square);
      const Straightening s{*square, layout->design()};
      const sim::PrintedBoxes boxes = sim::FindPrintedBoxes(page, kPngPixelsPerMm, *layout);
      ASSERT_EQ(boxes.size(), windows.size());
      Offsets off;
      for (size_t i = 0; i < windows.size(); ++i) {
        const QuestionItem& q = windows[i];
        ASSERT_EQ(boxes[i].size(), static_cast<size_t>(q.optionCount));
        for (int k = 0; k < q.optionCount; ++k) {
          ASSERT_TRUE(boxes[i][k]) << "question " << i + 1 << " option " << k;
          const cv::Point2d box = s.ToPicture(boxes[i][k]->CenterX(), boxes[i][k]->CenterY());
          // A window of columns x to x + w - 1 has its centre at x + (w - 1) / 2.
          const double dx = q.bubbles[k].x + (q.boxWidth - 1) / 2.0 - box.x;
          const double dy = q.bubbles[k].y + (q.boxHeight - 1) / 2.0 - box.y;
          EXPECT_LE(std::abs(dx), kCentreTolerance) << "question " << i + 1 << " option " << k;
          EXPECT_LE(std::abs(dy), kCentreTolerance) << "question " << i + 1 << " option " << k;
          // And the window, pixels x - 1/2 to x + w - 1/2, lies inside the printed box.
          const RectMm& b = *boxes[i][k];
          const cv::Point2d from = s.ToPicture(b.x, b.y);
          const cv::Point2d to = s.ToPicture(b.Right(), b.Bottom());
          EXPECT_GE(q.bubbles[k].x - 0.5, from.x) << "question " << i + 1 << " option " << k;
          EXPECT_GE(q.bubbles[k].y - 0.5, from.y) << "question " << i + 1 << " option " << k;
          EXPECT_LE(q.bubbles[k].x + q.boxWidth - 0.5, to.x)
              << "question " << i + 1 << " option " << k;
          EXPECT_LE(q.bubbles[k].y + q.boxHeight - 0.5, to.y)
              << "question " << i + 1 << " option " << k;
          off.maxX = std::max(off.maxX, std::abs(dx));
          off.maxY = std::max(off.maxY, std::abs(dy));
          off.meanX += dx;
          off.meanY += dy;
          ++off.count;
        }
      }
      // The template picture shows the page as the straightened picture does, in its upper and
      // lower half alike (a shift or a wrong scale shows as a shift of either half).
      const cv::Mat picture = cv::imread(jpg, cv::IMREAD_COLOR);
      ASSERT_EQ(picture.size(), cv::Size(kSheetPictureWidth, kSheetPictureHeight));
      const cv::Mat expected = PageAsStraightened(page, kPngPixelsPerMm, s);
      const cv::Mat shown = GrayFloat(picture);
      const int half = kSheetPictureHeight / 2;
      for (const int top : {0, half}) {
        const cv::Rect part(0, top, kSheetPictureWidth, half);
        const cv::Point2d shift = ShiftBetween(expected(part), shown(part));
        std::printf("%-12s template picture %s half against the page: %+.3f %+.3f px\n",
                    name.c_str(), top == 0 ? "upper" : "lower", shift.x, shift.y);
        EXPECT_LE(std::abs(shift.x), kCentreTolerance) << (top == 0 ? "upper" : "lower");
        EXPECT_LE(std::abs(shift.y), kCentreTolerance) << (top == 0 ? "upper" : "lower");
      }
      std::printf(
          "%-12s windows against printed boxes: max |dx| %.3f |dy| %.3f, mean dx %+.3f dy %+.3f "
          "px\n",
          name.c_str(), off.maxX, off.maxY, off.meanX / off.count, off.meanY / off.count);
    }
  }
}

}  // namespace
