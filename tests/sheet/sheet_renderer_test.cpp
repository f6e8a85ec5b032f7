// The drawn sheet: the template picture shows the square along its border and no dark marks in
// any empty box, and the printable files have the chosen paper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>

#include <filesystem>

#include <opencv2/imgproc.hpp>

#include "engine/engine.h"
#include "sheet/render/sheet_renderer.h"

namespace {

using namespace quorvel;
using namespace quorvel::sheet;

cv::Mat ToGray(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  const cv::Mat view(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                     static_cast<size_t>(rgb.bytesPerLine()));
  cv::Mat gray;
  cv::cvtColor(view, gray, cv::COLOR_BGRA2GRAY);
  return gray;
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("quorvel_render_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

TEST(SheetRenderer, TemplatePictureHasTheSquareAlongItsBorderAndEmptyBoxesLeaveNoMarks) {
  SheetOptions o;
  o.questions = 100;
  const std::optional<SheetLayout> layout = MakeLayout(o, nullptr);
  ASSERT_TRUE(layout);
  cv::Mat gray = ToGray(RenderTemplatePicture(*layout));
  ASSERT_EQ(gray.cols, kSheetPictureWidth);
  ASSERT_EQ(gray.rows, kSheetPictureHeight);

  // The line is about 5 pixels thick here; just inside it the paper is white.
  for (int i : {1, 3}) {
    EXPECT_LT(cv::mean(gray.row(i))[0], 60.0);
    EXPECT_LT(cv::mean(gray.row(gray.rows - 1 - i))[0], 60.0);
    EXPECT_LT(cv::mean(gray.col(i))[0], 60.0);
    EXPECT_LT(cv::mean(gray.col(gray.cols - 1 - i))[0], 60.0);
  }
  EXPECT_GT(cv::mean(gray(cv::Rect(8, 8, 10, 460)))[0], 250.0);

  // Seen sharp at full contrast, which is harder than any camera picture of it, the light box
  // outlines and letters stay under the detector's threshold.
  StretchContrast(gray);
  cv::Mat marks = cv::Mat::zeros(gray.size(), CV_8UC1);
  DetectDarkMarks(gray, marks);
  for (const QuestionItem& q : TemplateQuestions(*layout)) {
    for (const BubbleSpot& b : q.bubbles) {
      EXPECT_EQ(cv::countNonZero(marks(cv::Rect(b.x, b.y, q.boxWidth, q.boxHeight))), 0) << q.name;
    }
  }
  // The printed numbers and texts do give marks (the detector is not simply blind here).
  EXPECT_GT(cv::countNonZero(marks), 2000);
}

TEST(SheetRenderer, PrintableFilesHaveTheChosenPaper) {
  struct Case {
    Paper paper;
    const char* mediaBox;
    QSize png;
  };
  const Case cases[] = {{Paper::kA4, "/MediaBox [0 0 842", QSize(3508, 2480)},
                        {Paper::kLetter, "/MediaBox [0 0 792", QSize(3300, 2550)}};
  for (const Case& c : cases) {
    SheetOptions o;
    o.paper = c.paper;
    const std::optional<SheetLayout> layout = MakeLayout(o, nullptr);
    ASSERT_TRUE(layout);
    const std::string pdf = TempPath("sheet.pdf");
    std::string error;
    ASSERT_TRUE(WritePdf(*layout, QString::fromStdString(pdf), &error)) << error;
    QFile file(QString::fromStdString(pdf));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.contains(c.mediaBox)) << c.mediaBox;
    std::filesystem::remove(pdf);

    const QImage png = RenderPage(*layout, 300.0);
    EXPECT_EQ(png.size(), c.png);
    EXPECT_EQ(png.dotsPerMeterX(), 11811);  // 300 dpi
  }
}

TEST(SheetRenderer, WriterReportsAnUnwritablePlace) {
  const std::optional<SheetLayout> layout = MakeLayout(SheetOptions{}, nullptr);
  ASSERT_TRUE(layout);
  std::string error;
  EXPECT_FALSE(WriteTemplate(*layout, "/nonexistent-dir/x.jpg", &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(WritePng(*layout, "/nonexistent-dir/x.png", 300.0, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
