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
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "camera/camera_ds.h"
#include "camera/frame_fit.h"
#include "camera/replay_backend.h"
#include "tools/command_line/command_line.h"
#include "tools/output/standard_output.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "quorvel-camera-measure";
constexpr int kMaxGrabs = 10'000'000;  // the grab times are kept: 80 MB at most
constexpr int kMaxCameraIndex = 255;   // the kernel numbers at most 256 video nodes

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
    std::cerr << kProgram << ": cannot open " << source << "\n";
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
    std::cerr << kProgram << ": " << error << "\n";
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

// Reads the command line into `options`; an exit code when the program stops at once (after
// --help or a bad command line).
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  quorvel::tools::CommandLine line(
      kProgram, "quorvel-camera-measure [--grabs N] [--replay FOLDER_OR_VIDEO | --camera INDEX]",
      "Grabs N frames from the replay of FOLDER_OR_VIDEO, from V4L2 camera INDEX, or, with\n"
      "neither, from a replay of generated pictures and then of a generated video, and prints\n"
      "the time per grab and the resident memory along the way.",
      "Exit codes: 0 done, 1 the source did not open or a grab brought no frame, 2 usage error.");
  CLI::App& app = line.app();
  app.add_option("--grabs", options.grabs,
                 "frames to grab (1.." + std::to_string(kMaxGrabs) + "; default 10000)")
      ->type_name("N")
      ->check(quorvel::tools::WholeNumberIn(1, kMaxGrabs));
  app.add_option("--replay", options.replay, "a folder of pictures or a video file to play")
      ->type_name("FOLDER_OR_VIDEO");
  app.add_option("--camera", options.cameraIndex,
                 "the V4L2 camera to measure (0.." + std::to_string(kMaxCameraIndex) +
                     "; it outranks --replay)")
      ->type_name("INDEX")
      ->check(quorvel::tools::WholeNumberIn(0, kMaxCameraIndex));
  return line.Parse(argc, argv);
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
    std::cerr << kProgram << ": cannot make a temporary folder\n";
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
  if (const std::optional<int> stop = ParseOptions(argc, argv, options)) {
    // --help: its text must have reached standard output.
    return *stop == 0 && quorvel::tools::StandardOutputLost(kProgram) ? 2 : *stop;
  }
  return Run(options);
}
