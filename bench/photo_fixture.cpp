#include "bench/photo_fixture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <fstream>
#include <string>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/one_thread_main.h"
#include "template/answer_letters.h"
#include "template/template_file.h"
#include "template/template_writer.h"

namespace quorvel::bench {

bool WriteTemplateAndKey(const std::filesystem::path& dir, const sheet::SheetLayout& layout,
                         int questions, int options) {
  const ScrambleResult scrambled = ScrambleTemplateText(sheet::TemplateText(layout));
  if (!scrambled.ok) return false;
  std::ofstream(dir / "sheet.jpg.dat", std::ios::binary) << scrambled.data;
  std::ofstream key(dir / "key.txt", std::ios::binary);
  for (int q = 0; q < questions; ++q) key << OptionLetter(q % options) << " 1 0 0\n";
  return true;
}

cv::Mat AsPhoto(const cv::Mat& frame, cv::Size size, double grainSigma, cv::RNG& rng) {
  cv::Mat photo;
  cv::resize(frame, photo, size, 0, 0, cv::INTER_CUBIC);
  cv::Mat noise(photo.size(), CV_16SC3);
  rng.fill(noise, cv::RNG::NORMAL, 0.0, grainSigma);
  cv::Mat noisy;
  photo.convertTo(noisy, CV_16SC3);
  noisy += noise;
  noisy.convertTo(photo, CV_8UC3);
  return photo;
}

int MakeOrBenchmark(int argc, char** argv, int (*make)(const std::filesystem::path&, int)) {
  if (argc == 4 && std::string(argv[1]) == "--make") {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    return make(argv[2], std::atoi(argv[3]));
  }
  return RunBenchmarksOnOneThread(argc, argv);
}

}  // namespace quorvel::bench
