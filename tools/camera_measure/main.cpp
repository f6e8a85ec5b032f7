// quorvel-camera-measure: times the grabs of a camera source and watches the program's memory
// over many grabs. Without a source it plays a folder of generated sheet-sized pictures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "camera/camera_ds.h"
#include "camera/frame_fit.h"
#include "camera/replay_backend.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: quorvel-camera-measure [--grabs N] [--replay FOLDER_OR_VIDEO | --camera INDEX]\n"
    "Grabs N frames (default 10000) from the replay of FOLDER_OR_VIDEO, from V4L2 camera INDEX,\n"
    "or, with neither, from a replay of generated pictures and then of a generated video, and\n"
    "prints the time per grab and the resident memory along the way.\n";

// Resident and peak resident memory of this process in KiB, from /proc/self/status.
void ReadMemory(long& rssKib, long& peakKib) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) rssKib = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) peakKib = std::atol(line.c_str() + 6);
  }
}

double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

cv::Mat SheetPicture(cv::Size size, cv::RNG& rng) {
  cv::Mat image(size, CV_8UC3, cv::Scalar(235, 235, 235));
  cv::rectangle(image,
                cv::Rect(size.width / 8, size.height / 8, size.width * 3 / 4, size.height * 3 / 4),
                cv::Scalar(20, 20, 20), std::max(4, size.width / 80));
  for (int i = 0; i < 40; ++i) {
    cv::circle(image,
               cv::Point(rng.uniform(size.width / 5, size.width * 4 / 5),
                         rng.uniform(size.height / 5, size.height * 4 / 5)),
               size.width / 90, cv::Scalar::all(rng.uniform(0, 120)), cv::FILLED);
  }
  return image;
}

// Five pictures as a replay folder holds them, of the frame size and larger, JPEG and PNG, and
// an MJPEG video of 50 frames of the frame size, in `dir`.
void MakeSources(const fs::path& dir) {
  const cv::Size frame = quorvel::kGrabbedFrameSize;
  const struct {
    const char* name;
    cv::Size size;
  } pictures[] = {{"1.jpg", frame},
                  {"2.jpg", {1280, 960}},
                  {"3.png", frame},
                  {"4.jpg", {1920, 1080}},
                  {"5.jpg", frame}};
  cv::RNG rng(7);
  fs::create_directory(dir / "pictures");
  for (const auto& p : pictures) {
    cv::imwrite((dir / "pictures" / p.name).string(), SheetPicture(p.size, rng));
  }
  cv::VideoWriter video((dir / "sheets.avi").string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'),
                        10, frame);
  for (int i = 0; i < 50; ++i) video.write(SheetPicture(frame, rng));
}

// Grabs `grabs` frames from camera `index` of the chosen layer and prints the figures; false
// when the camera does not open or a grab brought no frame.
bool Measure(const std::string& source, int index, int grabs) {
  int failed = 0;
  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(grabs));
  double cpuMicros = 0;
  long rssStart = 0, rssAfter100 = 0, rssEnd = 0, peak = 0;
  CCameraDS camera;
  if (!camera.Open(index)) {
    std::cerr << "quorvel-camera-measure: cannot open " << source << "\n";
    return false;
  }
  ReadMemory(rssStart, peak);
  for (int i = 0; i < grabs; ++i) {
    const double cpuStart = ThreadCpuMicros();
    const auto start = std::chrono::steady_clock::now();
    const cv::Mat* frame = camera.GrabFrame();
    const auto end = std::chrono::steady_clock::now();
    cpuMicros += ThreadCpuMicros() - cpuStart;
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    if (frame == nullptr) ++failed;
    if (i == 99) ReadMemory(rssAfter100, peak);
  }
  ReadMemory(rssEnd, peak);

  std::vector<double> sorted = micros;
  std::sort(sorted.begin(), sorted.end());
  double total = 0;
  for (double m : micros) total += m;
  const auto at = [&](double q) { return sorted[static_cast<size_t>(q * (sorted.size() - 1))]; };
  std::printf("source: %s (%d x %d, handed out as %d x %d)\n", source.c_str(), camera.DeviceWidth(),
              camera.DeviceHeight(), camera.FrameWidth(), camera.FrameHeight());
  std::printf("  grabs: %d, without frame: %d\n", grabs, failed);
  std::printf(
      "  time per grab: mean %.0f us, median %.0f us, 99%% %.0f us, max %.0f us; "
      "processor time per grab %.0f us\n",
      total / grabs, at(0.5), at(0.99), sorted.back(), cpuMicros / grabs);
  std::printf(
      "  resident memory: %ld KiB after open, %ld KiB after 100 grabs, %ld KiB after %d "
      "grabs, peak %ld KiB\n",
      rssStart, rssAfter100, rssEnd, grabs, peak);
  return failed == 0;
}

bool MeasureReplay(const std::string& path, int grabs) {
  std::string error;
  std::shared_ptr<CameraBackend> backend = quorvel::MakeReplayBackend(path, &error);
  if (!backend) {
    std::cerr << "quorvel-camera-measure: " << error << "\n";
    return false;
  }
  CCameraDS::SetBackend(backend);
  return Measure(path, 0, grabs);
}

// What the command line asks for.
struct Options {
  int grabs = 10000;
  std::string replay;    // folder or video to play; empty: none
  int cameraIndex = -1;  // V4L2 camera to measure; -1: none
};

// How reading the command line ended.
enum class Parsed { kRun, kHelp, kBadUsage };

Parsed ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--grabs" && i + 1 < argc) {
      options.grabs = std::atoi(argv[++i]);
    } else if (arg == "--replay" && i + 1 < argc) {
      options.replay = argv[++i];
    } else if (arg == "--camera" && i + 1 < argc) {
      options.cameraIndex = std::atoi(argv[++i]);
    } else {
      return arg == "--help" ? Parsed::kHelp : Parsed::kBadUsage;
    }
  }
  return options.grabs < 1 ? Parsed::kBadUsage : Parsed::kRun;
}

// Measures what the options name, or the generated pictures and video; the exit code.
int Run(const Options& options) {
  if (options.cameraIndex >= 0) {
    const std::string source = "V4L2 camera " + std::to_string(options.cameraIndex);
    return Measure(source, options.cameraIndex, options.grabs) ? 0 : 1;
  }
  if (!options.replay.empty()) return MeasureReplay(options.replay, options.grabs) ? 0 : 1;

  std::string pattern = (fs::temp_directory_path() / "quorvel-measure-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::cerr << "quorvel-camera-measure: cannot make a temporary folder\n";
    return 1;
  }
  const fs::path dir = pattern;
  MakeSources(dir);
  const bool ok = MeasureReplay((dir / "pictures").string(), options.grabs) &&
                  MeasureReplay((dir / "sheets.avi").string(), options.grabs);
  fs::remove_all(dir);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  switch (ParseOptions(argc, argv, options)) {
    case Parsed::kRun:
      return Run(options);
    case Parsed::kHelp:
      std::cerr << kUsage;
      return 0;
    case Parsed::kBadUsage:
      break;
  }
  std::cerr << kUsage;
  return 2;
}
