// The picture a record keeps: a PNG that decodes to the sheet as it was shown, in few gray levels.
#include <gtest/gtest.h>

#include <set>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "engine/review_picture.h"
#include "engine/testing/synthetic_sheet.h"
#include "results/picture/sheet_picture.h"

namespace quorvel::results {
namespace {

TEST(SheetPicture, DecodesToTheSheetInFewGrayLevels) {
  const QuestionList questions = synthetic::MakeQuestions(20, 4, 2);
  cv::Mat sheet = synthetic::DrawSheet(questions, {1, 2, 4, 8, 3});
  // Camera noise on top of the drawing, as a straightened camera picture has.
  cv::Mat noise(sheet.size(), CV_16S);
  cv::randn(noise, 0, 6);
  cv::Mat noisy;
  sheet.convertTo(noisy, CV_16S);
  noisy += noise;
  noisy.convertTo(sheet, CV_8U);

  std::vector<unsigned char> png;
  std::string error;
  ASSERT_TRUE(EncodeSheetPicture(sheet, png, &error)) << error;
  const cv::Mat decoded = cv::imdecode(png, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(decoded.type(), CV_8UC1);
  ASSERT_EQ(decoded.size(), sheet.size());
  std::set<int> levels;
  for (int y = 0; y < decoded.rows; ++y) {
    for (int x = 0; x < decoded.cols; ++x) levels.insert(decoded.at<uchar>(y, x));
  }
  EXPECT_LE(levels.size(), static_cast<size_t>(kPictureGrayLevels));
  EXPECT_TRUE(levels.count(0) && levels.count(255)) << "black stays black, white white";
  cv::Mat difference;
  cv::absdiff(decoded, sheet, difference);
  double worst = 0.0;
  cv::minMaxLoc(difference, nullptr, &worst);
  EXPECT_LT(worst, 256.0 / kPictureGrayLevels) << "no pixel moved by more than one level";

  std::vector<unsigned char> plain;
  cv::imencode(".png", sheet, plain, {cv::IMWRITE_PNG_COMPRESSION, 9});
  EXPECT_LT(png.size() * 2, plain.size())
      << "the fewer levels must pay off: " << png.size() << " against " << plain.size() << " bytes";
}

TEST(SheetPicture, ColourPicturesAreStoredGrayAndOthersRefused) {
  cv::Mat colour(48, 64, CV_8UC3, cv::Scalar(255, 255, 255));
  std::vector<unsigned char> png;
  std::string error;
  ASSERT_TRUE(EncodeSheetPicture(colour, png, &error)) << error;
  EXPECT_EQ(cv::imdecode(png, cv::IMREAD_UNCHANGED).type(), CV_8UC1);
  EXPECT_FALSE(EncodeSheetPicture(cv::Mat(), png, &error));
  EXPECT_FALSE(EncodeSheetPicture(cv::Mat(4, 4, CV_32F), png, &error));
  EXPECT_NE(error.find("not an 8-bit"), std::string::npos) << error;
}

TEST(SheetPicture, AReviewPictureKeepsItsColours) {
  QuestionList questions = synthetic::MakeQuestions(20, 4, 2);
  const cv::Mat sheet = synthetic::DrawSheet(questions, {1, 4});
  questions[0].keyMask = questions[0].markedMask = 1;  // right
  questions[1].keyMask = 2;                            // wrong: C read for the key B
  questions[1].markedMask = 4;
  for (QuestionItem& q : questions) {
    for (BubbleSpot& b : q.bubbles) b.darkCount = 0;
  }
  cv::Mat review;
  DrawReviewPicture(sheet, questions, review);
  std::vector<unsigned char> png;
  std::string error;
  ASSERT_TRUE(EncodeSheetPicture(review, png, &error)) << error;
  const cv::Mat decoded = cv::imdecode(png, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(decoded.type(), CV_8UC3);
  const auto leftOf = [&](const QuestionItem& q, int option) {
    const BubbleSpot& b = q.bubbles[option];
    return decoded.at<cv::Vec3b>(b.y + q.boxHeight / 2, b.x - 1);
  };
  const cv::Vec3b green = leftOf(questions[0], 0), red = leftOf(questions[1], 2);
  EXPECT_GT(green[1], green[2] + 100) << green;
  EXPECT_GT(red[2], red[1] + 100) << red;
  // The paper stays gray: the same level in all three channels.
  const cv::Vec3b paper = decoded.at<cv::Vec3b>(decoded.rows / 2, decoded.cols - 20);
  EXPECT_EQ(paper, cv::Vec3b(255, 255, 255));
}

}  // namespace
}  // namespace quorvel::results
