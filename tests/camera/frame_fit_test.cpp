// Pictures of every size are brought to the frame size: the whole picture stretched over the
// frame, averaged when it shrinks (a fine pattern turns gray, not into stripes) and interpolated
// when it grows (an edge gets its in-between grays, not steps of doubled pixels).
#include "camera/frame_fit.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace quorvel {
namespace {

// A picture of the given size whose top left quarter is white and the rest black.
cv::Mat QuarterWhite(cv::Size size) {
  cv::Mat picture(size, CV_8UC3, cv::Scalar::all(0));
  picture(cv::Rect(0, 0, size.width / 2, size.height / 2)).setTo(cv::Scalar::all(255));
  return picture;
}

// Black and white pixels in turn along every row and column.
cv::Mat Checkerboard(cv::Size size) {
  cv::Mat picture(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      picture.at<cv::Vec3b>(y, x) = cv::Vec3b::all((x + y) % 2 ? 255 : 0);
    }
  }
  return picture;
}

// Every size a camera or a picture file may deliver ends up at the frame size, the picture's
// quarters on the frame's quarters. The sizes that share one side with the frame are the ones
// a check of the other side alone would let through.
TEST(FrameFit, EverySizeIsStretchedOverTheFrame) {
  const cv::Size sizes[] = {{640, 480},  {640, 360}, {640, 600},   {800, 480}, {320, 480},
                            {1280, 720}, {320, 240}, {1920, 1080}, {176, 144}, {1000, 750}};
  for (const cv::Size& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    cv::Mat frame;
    FitToFrameSize(QuarterWhite(size), frame);
    ASSERT_EQ(frame.size(), kGrabbedFrameSize);
    ASSERT_EQ(frame.type(), CV_8UC3);
    // Well inside each quarter of the frame.
    EXPECT_EQ(frame.at<cv::Vec3b>(120, 160), cv::Vec3b::all(255));
    EXPECT_EQ(frame.at<cv::Vec3b>(120, 480), cv::Vec3b::all(0));
    EXPECT_EQ(frame.at<cv::Vec3b>(360, 160), cv::Vec3b::all(0));
    EXPECT_EQ(frame.at<cv::Vec3b>(360, 480), cv::Vec3b::all(0));
  }
}

// A picture of the frame size is copied as it is, into the frame's own buffer.
TEST(FrameFit, AFrameSizedPictureIsCopiedIntoTheSameBuffer) {
  const cv::Mat picture = Checkerboard(kGrabbedFrameSize);
  cv::Mat frame;
  FitToFrameSize(picture, frame);
  const uchar* buffer = frame.data;
  EXPECT_EQ(cv::norm(frame, picture, cv::NORM_INF), 0.0);
  EXPECT_NE(frame.data, picture.data);
  FitToFrameSize(QuarterWhite(kGrabbedFrameSize), frame);
  EXPECT_EQ(frame.data, buffer);
  EXPECT_EQ(cv::norm(frame, QuarterWhite(kGrabbedFrameSize), cv::NORM_INF), 0.0);
  // A scaled picture lands in the same buffer too.
  FitToFrameSize(QuarterWhite({1280, 960}), frame);
  EXPECT_EQ(frame.data, buffer);
}

// Shrinking averages: a checkerboard of single pixels becomes an even gray, whatever the
// factor, also when only one side shrinks. Taking single pixels instead would give black and
// white stripes or patches.
TEST(FrameFit, ShrinkingAveragesFinePatternsToGray) {
  const cv::Size sizes[] = {{1920, 1440}, {1000, 750}, {1280, 720},
                            {800, 600},   {960, 480},  {640, 720}};
  for (const cv::Size& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    cv::Mat frame;
    FitToFrameSize(Checkerboard(size), frame);
    ASSERT_EQ(frame.size(), kGrabbedFrameSize);
    double lowest = 0, highest = 0;
    cv::minMaxLoc(frame.reshape(1), &lowest, &highest);
    EXPECT_GE(lowest, 80.0);
    EXPECT_LE(highest, 175.0);
  }
}

// Enlarging interpolates: a black-to-white edge in the middle of a 320 x 240 picture gets the
// grays in between on the frame (a quarter and three quarters of the way, at the two frame
// columns beside it), where pixels repeated or averaged over areas would keep a hard step.
TEST(FrameFit, EnlargingInterpolatesAcrossAnEdge) {
  cv::Mat picture(240, 320, CV_8UC3, cv::Scalar::all(0));
  picture.colRange(160, 320).setTo(cv::Scalar::all(255));
  cv::Mat frame;
  FitToFrameSize(picture, frame);
  ASSERT_EQ(frame.size(), kGrabbedFrameSize);
  for (int y : {0, 100, 239, 479}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(frame.at<cv::Vec3b>(y, 317), cv::Vec3b::all(0));
    EXPECT_NEAR(frame.at<cv::Vec3b>(y, 319)[0], 64, 1);
    EXPECT_NEAR(frame.at<cv::Vec3b>(y, 320)[0], 191, 1);
    EXPECT_EQ(frame.at<cv::Vec3b>(y, 322), cv::Vec3b::all(255));
  }
  // Only the rows grow (640 x 360): a horizontal edge gets its in-between grays as well.
  cv::Mat wide(360, 640, CV_8UC3, cv::Scalar::all(0));
  wide.rowRange(180, 360).setTo(cv::Scalar::all(255));
  FitToFrameSize(wide, frame);
  ASSERT_EQ(frame.size(), kGrabbedFrameSize);
  int between = 0;
  for (int y = 0; y < frame.rows; ++y) {
    const uchar v = frame.at<cv::Vec3b>(y, 320)[0];
    if (v > 10 && v < 245) ++between;
  }
  EXPECT_GE(between, 1);
}

}  // namespace
}  // namespace quorvel
