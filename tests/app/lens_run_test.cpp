// The main window's runs learn the camera's lens from the sheets it reads: frames drawn through a
// barrel lens teach it within a run, and the exact locator neither learns nor uses one.
#include <QTest>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "app/varko_dlg.h"
#include "engine/frame_pipeline.h"
#include "engine/lens_model.h"
#include "engine/testing/synthetic_sheet.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/template_files.h"

namespace syn = quorvel::synthetic;

namespace {

constexpr double kLambda = -0.12;  // a barrel lens as cheap webcams have
constexpr uint32_t kA = 1;

// The upright view of the sheet at `quad`, as seen through `lens`: each picture pixel shows what
// an ideal camera shows where the lens undistorts it to.
cv::Mat ThroughLens(const cv::Mat& ideal, const quorvel::LensModel& lens) {
  cv::Mat mapX(ideal.size(), CV_32FC1), mapY(ideal.size(), CV_32FC1);
  for (int y = 0; y < ideal.rows; ++y) {
    for (int x = 0; x < ideal.cols; ++x) {
      const cv::Point2d u = quorvel::UndistortPoint(lens, cv::Point2d(x, y));
      mapX.at<float>(y, x) = static_cast<float>(u.x);
      mapY.at<float>(y, x) = static_cast<float>(u.y);
    }
  }
  cv::Mat seen;
  cv::remap(ideal, seen, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return seen;
}

}  // namespace

class LensRunTest : public MainWindowFixture {
  Q_OBJECT

  quorvel::QuestionList questions_;

  // The sheet laid at several places, each held for three passes, then the camera fails.
  void ScriptSheetsThroughLens() {
    quorvel::LensModel lens = quorvel::IdealLens({640, 480});
    lens.lambda = kLambda;
    const cv::Mat sheet = syn::DrawSheet(questions_, std::vector<uint32_t>(questions_.size(), kA));
    std::vector<cv::Mat> frames;
    for (int place = 0; place < 8; ++place) {
      std::array<cv::Point2f, 4> quad = syn::DefaultQuad();
      const cv::Point2f shift(static_cast<float>(place % 4 * 14 - 21),
                              static_cast<float>(place / 4 * 18 - 9));
      for (cv::Point2f& p : quad) p += shift;
      const cv::Mat frame = syn::AsCameraFrame(ThroughLens(syn::ViewSheet(sheet, quad), lens));
      frames.insert(frames.end(), 3, frame);
    }
    camera_->SetFrames(frames);
    camera_->FailGrabsFrom(static_cast<int>(frames.size()) + 1);
  }

 private slots:
  void initTestCase() {
    CatchMessages();
    questions_ = syn::MakeQuestions(6, 4, 2);
  }
  void init() {
    UseScriptedCameras({{"Cam A", 0, false}});
    dlg_ = std::make_unique<CVarkoDlg>();
    dlg_->SetRecording(false);
    dlg_->show();
    LoadKeyedTemplate(WriteTemplate(dir_.path(), questions_, "lens.jpg"), 0.5f);
  }
  void cleanup() {
    CloseWindow();
    quorvel::SetDefaultLocatorOptions({});
  }

  void runLearnsTheLensFromTheSheetsSides() {
    ScriptSheetsThroughLens();
    RunToEnd();
    const quorvel::LensModel learnt = dlg_->RunLens();
    QVERIFY2(std::abs(learnt.lambda - kLambda) < 0.03, qPrintable(QString::number(learnt.lambda)));
  }

  void exactLocatorLearnsNoLens() {
    quorvel::LocatorOptions exact;
    exact.exact = true;
    quorvel::SetDefaultLocatorOptions(exact);
    ScriptSheetsThroughLens();
    RunToEnd();
    QVERIFY(dlg_->RunLens().IsIdeal());
  }
};

QTEST_MAIN(LensRunTest)
#include "lens_run_test.moc"
