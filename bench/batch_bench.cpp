// The batch grader's stages on big photos and on webcam frames, one picture at a time on one
// thread: decoding the file (at full size and at the reduced size quorvel-grade uses), scaling to
// the camera format, the reading pipeline, and the output a sheet costs when it is kept in the
// results book (its picture as PNG).
//   batch_bench --make DIR N   writes N simulated 12 MP photos, N webcam frames, the template
//                              and the answer key into DIR (for bench/batch.sh)
//   batch_bench [benchmark options]   times the stages on the pictures in $QUORVEL_BATCH_DIR
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/photo_fixture.h"
#include "engine/still_picture.h"
#include "results/picture/sheet_picture.h"
#include "sheet/sheet_layout.h"
#include "simulator/page/page_picture.h"
#include "simulator/photo_simulator.h"
#include "template/template_file.h"
#include "tools/grade/picture_file.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

constexpr int kQuestions = 100;
constexpr int kOptions = 4;
const cv::Size kPhotoSize(4000, 3000);  // a phone camera's 12 MP
constexpr int kPhotoQuality = 90;
constexpr double kSensorNoise = 4.0;  // gray levels: a real photo's grain, which JPEG must keep
constexpr int kWebcamQuality = 85;

sheet::SheetLayout Layout() {
  sheet::SheetOptions so;
  so.questions = kQuestions;
  so.options = kOptions;
  return *sheet::MakeLayout(so, nullptr);
}

int MakePictures(const fs::path& dir, int count) {
  fs::create_directories(dir);
  const sheet::SheetLayout layout = Layout();
  const sim::PagePicture page = sim::MakePagePicture(layout);
  if (!bench::WriteTemplateAndKey(dir, layout, kQuestions, kOptions)) return 1;
  cv::RNG rng(4242);
  for (int i = 0; i < count; ++i) {
    sim::SheetAnswers answers;
    for (int q = 0; q < kQuestions; ++q) answers.marks.push_back(1 << rng.uniform(0, kOptions));
    sim::PhotoConditions c;
    c.squareWidthPx = rng.uniform(460.0, 560.0);
    c.tiltDeg = rng.uniform(5.0, 20.0);
    c.rotationDeg = rng.uniform(-4.0, 4.0);
    sim::FitInFrame(layout, c, 14.0);
    cv::Mat frame = sim::SimulatePhoto(page, layout, answers, c, 9000 + i);
    // Photos show the sheet the right way up; the simulator renders the reading camera's view.
    cv::rotate(frame, frame, cv::ROTATE_180);
    char name[64];
    std::snprintf(name, sizeof name, "webcam-%03d.jpg", i);
    cv::imwrite((dir / name).string(), frame, {cv::IMWRITE_JPEG_QUALITY, kWebcamQuality});
    cv::Mat photo = bench::AsPhoto(frame, kPhotoSize, kSensorNoise, rng);
    std::snprintf(name, sizeof name, "photo-%03d.jpg", i);
    cv::imwrite((dir / name).string(), photo, {cv::IMWRITE_JPEG_QUALITY, kPhotoQuality});
  }
  return 0;
}

std::vector<std::string> Files(const std::string& prefix) {
  std::vector<std::string> files;
  const char* dir = std::getenv("QUORVEL_BATCH_DIR");
  if (!dir) return files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (e.path().filename().string().rfind(prefix, 0) == 0) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

const QuestionList& Questions() {
  static const QuestionList questions = [] {
    QuestionList q;
    const char* dir = std::getenv("QUORVEL_BATCH_DIR");
    if (dir) ReadTemplateFile(q, (fs::path(dir) / "sheet.jpg.dat").string(), kQuestionKeyword);
    return q;
  }();
  return questions;
}

// The kind of picture and how it is decoded: 0 photo full size, 1 photo reduced, 2 webcam.
struct Kind {
  const char* prefix;
  JpegDecode decode;
};
constexpr Kind kKinds[] = {{"photo-", JpegDecode::kFullSize},
                           {"photo-", JpegDecode::kReduced},
                           {"webcam-", JpegDecode::kReduced}};

void Label(benchmark::State& state, const Kind& kind) {
  state.SetLabel(std::string(kind.prefix) +
                 (kind.decode == JpegDecode::kFullSize ? "full" : "reduced"));
}

void BM_Decode(benchmark::State& state) {
  const Kind& kind = kKinds[state.range(0)];
  const std::vector<std::string> files = Files(kind.prefix);
  if (files.empty()) return state.SkipWithError("no pictures: set QUORVEL_BATCH_DIR");
  size_t i = 0;
  std::string error;
  PictureBuffers buffers;  // kept from picture to picture, as each grading thread keeps them
  for (auto _ : state) {
    cv::Mat picture;
    if (!ReadPicture(files[i++ % files.size()], kind.decode, picture, &error, &buffers)) {
      return state.SkipWithError(error.c_str());
    }
    benchmark::DoNotOptimize(picture.data);
  }
  Label(state, kind);
}
BENCHMARK(BM_Decode)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The decoded pictures of a kind, read once.
std::vector<cv::Mat> Decoded(const Kind& kind) {
  std::vector<cv::Mat> pictures;
  std::string error;
  for (const std::string& f : Files(kind.prefix)) {
    cv::Mat p;
    if (ReadPicture(f, kind.decode, p, &error)) pictures.push_back(p);
    if (pictures.size() == 4) break;
  }
  return pictures;
}

void BM_Scale(benchmark::State& state) {
  const Kind& kind = kKinds[state.range(0)];
  const std::vector<cv::Mat> pictures = Decoded(kind);
  if (pictures.empty()) return state.SkipWithError("no pictures: set QUORVEL_BATCH_DIR");
  cv::Mat frame;
  size_t i = 0;
  for (auto _ : state) {
    const cv::Mat& p = pictures[i++ % pictures.size()];
    if (p.size() != cv::Size(kFrameWidth, kFrameHeight)) {
      cv::resize(p, frame, {kFrameWidth, kFrameHeight}, 0, 0, cv::INTER_AREA);
    }
    benchmark::DoNotOptimize(frame.data);
  }
  Label(state, kind);
}
BENCHMARK(BM_Scale)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The pipeline on frames already of the camera's size (turn, marks, locating, grading).
void BM_Pipeline(benchmark::State& state) {
  const Kind& kind = kKinds[state.range(0)];
  std::vector<cv::Mat> frames;
  for (const cv::Mat& p : Decoded(kind)) {
    cv::Mat f;
    cv::resize(p, f, {kFrameWidth, kFrameHeight}, 0, 0, cv::INTER_AREA);
    frames.push_back(f);
  }
  if (frames.empty()) return state.SkipWithError("no pictures: set QUORVEL_BATCH_DIR");
  FrameWorkSet work;
  QuestionList list = Questions();
  size_t i = 0;
  bool located = true;
  for (auto _ : state) {
    const StillResult r = GradeImage(frames[i++ % frames.size()], true, work, list);
    located = located && r.outcome.located;
  }
  if (!located) state.SkipWithError("a sheet was not located");
  Label(state, kind);
}
BENCHMARK(BM_Pipeline)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// What keeping a sheet in the results book adds: its straightened picture as PNG.
void BM_OutputBookPicture(benchmark::State& state) {
  const std::vector<cv::Mat> pictures = Decoded(kKinds[2]);
  if (pictures.empty()) return state.SkipWithError("no pictures: set QUORVEL_BATCH_DIR");
  FrameWorkSet work;
  QuestionList list = Questions();
  const StillResult r = GradeImage(pictures[0], true, work, list);
  if (!r.outcome.located) return state.SkipWithError("the sheet was not located");
  const cv::Mat sheet = r.sheet.clone();
  std::vector<unsigned char> png;
  std::string error;
  for (auto _ : state) results::EncodeSheetPicture(sheet, png, &error);
}
BENCHMARK(BM_OutputBookPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  return quorvel::bench::MakeOrBenchmark(argc, argv, quorvel::MakePictures);
}
