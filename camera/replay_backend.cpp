#include "camera/replay_backend.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "camera/frame_fit.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

using PictureList = std::vector<fs::path>;

bool IsPicture(const fs::path& path) {
  static constexpr std::array<std::string_view, 11> kExtensions = {
      ".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff", ".webp", ".pbm", ".pgm", ".ppm", ".pnm"};
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

// Brings a decoded picture or video frame to 3-channel BGR at the frame size, into `frame`.
void FitFrame(const cv::Mat& decoded, cv::Mat& bgr, cv::Mat& frame) {
  const cv::Mat* source = &decoded;
  if (decoded.type() != CV_8UC3) {
    if (decoded.channels() == 1) {
      cv::cvtColor(decoded, bgr, cv::COLOR_GRAY2BGR);
    } else if (decoded.channels() == 4) {
      cv::cvtColor(decoded, bgr, cv::COLOR_BGRA2BGR);
    } else {
      decoded.convertTo(bgr, CV_8UC3);
    }
    source = &bgr;
  }
  FitToFrameSize(*source, frame);
}

// OpenCV's decoders report most bad files by an empty result, a few by an exception.
cv::Mat ReadPicture(const std::string& path) {
  try {
    return cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return cv::Mat();
  }
}

bool ReadVideoFrame(cv::VideoCapture& capture, cv::Mat& decoded) {
  try {
    return capture.isOpened() && capture.read(decoded);
  } catch (const cv::Exception&) {
    return false;
  }
}

// FFmpeg reads nearly every video; OpenCV's own reader covers MJPEG AVI files without it. The
// other file readers are left out on purpose: the gPhoto2 one probes USB cameras (and leaks
// while doing so) and GStreamer takes seconds to scan its plugins.
bool OpenVideo(cv::VideoCapture& capture, const std::string& path) {
  for (const int api : {cv::CAP_FFMPEG, cv::CAP_OPENCV_MJPEG}) {
    try {
      if (capture.open(path, api)) return true;
    } catch (const cv::Exception&) {
    }
  }
  return false;
}

bool IsUsable(const cv::Mat& decoded) {
  return !decoded.empty() && decoded.depth() == CV_8U &&
         (decoded.channels() == 1 || decoded.channels() == 3 || decoded.channels() == 4);
}

class PictureStream final : public CameraStream {
 public:
  explicit PictureStream(std::shared_ptr<const PictureList> pictures)
      : pictures_(std::move(pictures)) {}

  int Width() const override { return kFrameWidth; }
  int Height() const override { return kFrameHeight; }

  bool Grab(cv::Mat& frame) override {
    for (size_t tries = 0; tries < pictures_->size(); ++tries) {
      const fs::path& path = (*pictures_)[next_];
      next_ = (next_ + 1) % pictures_->size();
      // A picture taken away since the folder was listed is passed by without asking OpenCV,
      // which would warn on the terminal about every missing file of every grab.
      std::error_code ec;
      if (!fs::is_regular_file(path, ec)) continue;
      decoded_ = ReadPicture(path.string());
      if (!IsUsable(decoded_)) continue;
      FitFrame(decoded_, bgr_, frame);
      return true;
    }
    return false;
  }

 private:
  std::shared_ptr<const PictureList> pictures_;
  size_t next_ = 0;
  cv::Mat decoded_;
  cv::Mat bgr_;
};

class VideoStream final : public CameraStream {
 public:
  explicit VideoStream(std::string path) : path_(std::move(path)) { OpenVideo(capture_, path_); }

  bool IsOpened() const { return capture_.isOpened(); }
  int Width() const override { return kFrameWidth; }
  int Height() const override { return kFrameHeight; }

  bool Grab(cv::Mat& frame) override {
    if (!ReadVideoFrame(capture_, decoded_) || !IsUsable(decoded_)) {
      // The end of the video, or a frame that does not decode: start again from the top.
      capture_.release();
      if (!OpenVideo(capture_, path_) || !ReadVideoFrame(capture_, decoded_) ||
          !IsUsable(decoded_)) {
        return false;
      }
    }
    FitFrame(decoded_, bgr_, frame);
    return true;
  }

 private:
  std::string path_;
  cv::VideoCapture capture_;
  cv::Mat decoded_;
  cv::Mat bgr_;
};

class ReplayBackend final : public CameraBackend {
 public:
  ReplayBackend(std::string name, std::shared_ptr<const PictureList> pictures, std::string video)
      : name_(std::move(name)), pictures_(std::move(pictures)), video_(std::move(video)) {}

  bool ListDevices(std::vector<std::string>& names, std::string* why) override {
    names.assign(1, name_);
    if (why != nullptr) why->clear();
    return true;
  }

  int TestBusy(int) override { return 0; }

  std::unique_ptr<CameraStream> OpenDevice(int index, std::string* error) override {
    if (index != 0) {
      if (error != nullptr) *error = "no camera at position " + std::to_string(index);
      return nullptr;
    }
    if (pictures_) return std::make_unique<PictureStream>(pictures_);
    auto stream = std::make_unique<VideoStream>(video_);
    if (!stream->IsOpened()) {
      if (error != nullptr) *error = "cannot open the video " + video_;
      return nullptr;
    }
    return stream;
  }

 private:
  const std::string name_;
  const std::shared_ptr<const PictureList> pictures_;  // empty when playing a video
  const std::string video_;
};

std::string CameraName(const fs::path& path) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  if (ec) full = path;
  full = full.lexically_normal();
  if (full.filename().empty()) full = full.parent_path();  // "demo/" names "demo"
  const std::string last = full.filename().string();
  return kReplayNamePrefix + (last.empty() ? full.string() : last);
}

std::shared_ptr<CameraBackend> Fail(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  return nullptr;
}

}  // namespace

std::shared_ptr<CameraBackend> MakeReplayBackend(const std::string& folderOrVideo,
                                                 std::string* error) {
  if (folderOrVideo.empty()) return Fail(error, "no folder or video given");
  const fs::path path(folderOrVideo);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  const std::string name = CameraName(path);

  if (fs::is_directory(status)) {
    auto pictures = std::make_shared<PictureList>();
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (it->is_regular_file(typeError) && IsPicture(it->path())) pictures->push_back(it->path());
    }
    if (ec) return Fail(error, "cannot read the folder " + folderOrVideo + ": " + ec.message());
    if (pictures->empty()) return Fail(error, "no pictures in " + folderOrVideo);
    std::sort(pictures->begin(), pictures->end(), [](const fs::path& a, const fs::path& b) {
      return a.filename().string() < b.filename().string();
    });
    return std::make_shared<ReplayBackend>(name, std::move(pictures), std::string());
  }
  if (!fs::is_regular_file(status)) return Fail(error, "no such folder or file: " + folderOrVideo);

  if (IsPicture(path)) {
    if (!IsUsable(ReadPicture(folderOrVideo))) {
      return Fail(error, "cannot decode the picture " + folderOrVideo);
    }
    auto pictures = std::make_shared<PictureList>(1, path);
    return std::make_shared<ReplayBackend>(name, std::move(pictures), std::string());
  }
  cv::VideoCapture capture;
  cv::Mat first;
  if (!OpenVideo(capture, folderOrVideo) || !ReadVideoFrame(capture, first) || !IsUsable(first)) {
    return Fail(error, "cannot decode the video " + folderOrVideo);
  }
  return std::make_shared<ReplayBackend>(name, nullptr, folderOrVideo);
}

}  // namespace quorvel
