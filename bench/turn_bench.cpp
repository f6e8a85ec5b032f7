// Phone photos taken the other way: portrait photos of a sheet that prints the orientation mark,
// the sheet standing on its side with no EXIF orientation tag, against the same photos taken
// landscape. Times grading a decoded photo of each kind on one thread (GradeImageAnyTurn: the
// portrait photos cost the quarter-turn tries) with its heap allocations per picture.
//   turn_bench --make DIR N   writes N portrait photos (4000 x 3000 turned to 3000 x 4000 by a
//                             quarter turn either way), the same N photos landscape, the template,
//                             the answer key and the lines quorvel-grade must print (for
//                             bench/turn.sh)
//   turn_bench [benchmark options]   times grading the photos in $QUORVEL_TURN_DIR
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/alloc_counter.h"
#include "bench/photo_fixture.h"
#include "engine/still_picture.h"
#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "template/answer_letters.h"
#include "template/orientation_mark.h"
#include "template/template_file.h"
#include "tools/grade/picture_file.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr int kQuestions = 100;
constexpr int kOptions = 4;
const cv::Size kPhotoSize(4000, 3000);  // a phone camera's 12 MP
constexpr int kPhotoQuality = 90;
constexpr double kSensorNoise = 4.0;  // gray levels of a real photo's grain

int MakePictures(const fs::path& dir, int count) {
  fs::create_directories(dir);
  sheet::SheetOptions so;
  so.questions = kQuestions;
  so.options = kOptions;
  so.orientationMark = sheet::OrientationMarkPrint::kPrinted;
  const std::optional<sheet::SheetLayout> layout = sheet::MakeLayout(so, nullptr);
  if (!layout) return 1;
  const sim::PagePicture page = sim::MakePagePicture(*layout);
  if (!bench::WriteTemplateAndKey(dir, *layout, kQuestions, kOptions)) return 1;
  // What quorvel-grade must print for each photo, without the folder.
  std::ofstream expected(dir / "expected.txt", std::ios::binary);
  cv::RNG rng(2718);
  for (int i = 0; i < count; ++i) {
    sim::SheetAnswers answers;
    int score = 0;
    std::string letters;
    for (int q = 0; q < kQuestions; ++q) {
      const int mask = 1 << rng.uniform(0, kOptions);
      answers.marks.push_back(mask);
      if (mask == 1 << (q % kOptions)) ++score;
      letters += (q > 0 ? " " : "") + MaskToLettersOrDash(mask);
    }
    // Moderate conditions, as the reduced-decode test takes them.
    sim::PhotoConditions c;
    c.squareWidthPx = rng.uniform(460.0, 560.0);
    c.tiltDeg = rng.uniform(5.0, 20.0);
    c.rotationDeg = rng.uniform(-4.0, 4.0);
    c.blurSigma = rng.uniform(0.3, 0.9);
    c.noiseSigma = rng.uniform(1.5, 4.0);
    sim::FitInFrame(*layout, c, 14.0);
    cv::Mat frame = sim::SimulatePhoto(page, *layout, answers, c, 7000 + i);
    // The photo shows the sheet the right way up; the simulator renders the reading camera's view.
    cv::rotate(frame, frame, cv::ROTATE_180);
    cv::Mat photo = bench::AsPhoto(frame, kPhotoSize, kSensorNoise, rng);
    char name[64];
    std::snprintf(name, sizeof name, "landscape-%03d.jpg", i);
    cv::imwrite((dir / name).string(), photo, {cv::IMWRITE_JPEG_QUALITY, kPhotoQuality});
    const std::string line = std::string(">ok\t") + std::to_string(score) + ".0\t" + letters;
    expected << name << "\t" << line << "\n";
    // The phone held upright: the sheet lies on its side, a quarter turn either way. Lying turned
    // clockwise, the picture must be turned counter-clockwise: 270 degrees clockwise.
    const bool clockwise = rng.uniform(0, 2) == 1;
    cv::Mat portrait;
    cv::rotate(photo, portrait,
               clockwise ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_90_COUNTERCLOCKWISE);
    std::snprintf(name, sizeof name, "portrait-%03d.jpg", i);
    cv::imwrite((dir / name).string(), portrait, {cv::IMWRITE_JPEG_QUALITY, kPhotoQuality});
    expected << name << "\t" << line << "\tturned " << (clockwise ? 270 : 90) << "\n";
  }
  return 0;
}

std::vector<std::string> Files(const std::string& prefix) {
  std::vector<std::string> files;
  const char* dir = std::getenv("QUORVEL_TURN_DIR");
  if (!dir) return files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string TemplatePath() {
  const char* dir = std::getenv("QUORVEL_TURN_DIR");
  return dir ? (fs::path(dir) / "sheet.jpg.dat").string() : std::string();
}

// Grading decoded photos (reduced decode, as quorvel-grade reads them): 0 landscape, 1 portrait.
void BM_GradePhoto(benchmark::State& state) {
  const char* prefix = state.range(0) == 0 ? "landscape-" : "portrait-";
  std::vector<cv::Mat> pictures;
  std::string error;
  for (const std::string& f : Files(prefix)) {
    cv::Mat p;
    if (ReadPicture(f, JpegDecode::kReduced, p, &error)) pictures.push_back(p);
    if (pictures.size() == 8) break;
  }
  QuestionList questions;
  const OrientationMarkRead mark = ReadOrientationMarkFile(TemplatePath());
  if (pictures.empty() || ReadTemplateFile(questions, TemplatePath(), kQuestionKeyword) != 1 ||
      !mark.mark) {
    return state.SkipWithError("no photos or template: set QUORVEL_TURN_DIR");
  }
  TemplateExtras extras;
  extras.orientationMark = mark.mark;
  FrameWorkSet work;
  QuestionList list = questions;
  size_t i = 0;
  bool located = true;
  bench::RunCountingAllocations(state, [&] {
    const StillResult r =
        GradeImageAnyTurn(pictures[i++ % pictures.size()], true, work, list, extras);
    located = located && r.outcome.located;
  });
  if (!located) state.SkipWithError("a sheet was not located");
  state.SetLabel(prefix);
}
BENCHMARK(BM_GradePhoto)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  return quorvel::bench::MakeOrBenchmark(argc, argv, quorvel::MakePictures);
}
