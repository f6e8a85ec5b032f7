#include "camera/v4l2_backend.h"

#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "camera/v4l2_node_list.h"

namespace quorvel {
namespace {

constexpr int kMaxSide = 16384;  // larger frame sizes from a driver are taken as nonsense

// The frame format a driver settled on.
struct SettledFormat {
  int width = 0;
  int height = 0;
  size_t bytesPerLine = 0;
};

std::string Describe(const std::string& what, int negativeErrno) {
  return what + ": " + std::strerror(-negativeErrno);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) {
    if (!joined.empty()) joined += '\n';
    joined += line;
  }
  return joined;
}

// One mapped device buffer, unmapped through the system layer when dropped.
class Mapping {
 public:
  Mapping(std::shared_ptr<V4l2System> system, void* address, size_t length)
      : system_(std::move(system)), address_(address), length_(length) {}
  Mapping(Mapping&& other) noexcept
      : system_(std::move(other.system_)),
        address_(std::exchange(other.address_, nullptr)),
        length_(other.length_) {}
  Mapping& operator=(Mapping&&) = delete;
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() {
    if (address_ != nullptr) system_->Unmap(address_, length_);
  }

  const unsigned char* Data() const { return static_cast<const unsigned char*>(address_); }

 private:
  std::shared_ptr<V4l2System> system_;
  void* address_;
  size_t length_;
};

class V4l2Stream final : public CameraStream {
 public:
  V4l2Stream(std::shared_ptr<V4l2System> system, DeviceFd fd, const SettledFormat& format,
             std::chrono::milliseconds timeout)
      : system_(std::move(system)),
        fd_(std::move(fd)),
        width_(format.width),
        height_(format.height),
        bytesPerLine_(format.bytesPerLine),
        timeout_(timeout) {}

  ~V4l2Stream() override {
    if (streaming_) {
      int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      system_->Ioctl(fd_.Get(), VIDIOC_STREAMOFF, &type);
    }
    buffers_.clear();  // unmapped before fd_ closes
  }

  // Bytes one frame takes in a buffer, with the last row counted only as far as it has pixels.
  size_t FrameBytes() const {
    return (static_cast<size_t>(height_) - 1) * bytesPerLine_ + static_cast<size_t>(width_) * 3;
  }

  int Fd() const { return fd_.Get(); }
  void AddBuffer(Mapping mapping) { buffers_.push_back(std::move(mapping)); }
  size_t BufferCount() const { return buffers_.size(); }

  // Queues every buffer and starts the stream; a negative errno on failure.
  int Start() {
    for (size_t i = 0; i < buffers_.size(); ++i) {
      const int r = Queue(static_cast<unsigned>(i));
      if (r < 0) return r;
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const int r = system_->Ioctl(fd_.Get(), VIDIOC_STREAMON, &type);
    if (r < 0) return r;
    streaming_ = true;
    return 0;
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }

  bool Grab(cv::Mat& frame) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout_;
    const int queuedBefore = queued_;
    int newest = -1;
    int dequeued = 0;
    if (!TakeReady(newest, dequeued)) return false;
    if (newest >= 0 && dequeued >= queuedBefore) {
      // Every buffer was full, so the device had nowhere to put frames and dropped them: the
      // newest one here may be long stale. Give them all back and wait for the next frame.
      if (Queue(static_cast<unsigned>(newest)) < 0) return false;
      newest = -1;
    }
    while (newest < 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      const int events = system_->Poll(fd_.Get(), static_cast<int>(left.count()));
      if (events == -EINTR) continue;
      if (events <= 0) return false;  // timed out, or the wait itself failed
      if (events & (POLLERR | POLLHUP | POLLNVAL)) return false;
      if (!TakeReady(newest, dequeued)) return false;
    }
    const unsigned char* data = buffers_[static_cast<size_t>(newest)].Data();
    frame.create(height_, width_, CV_8UC3);
    for (int y = 0; y < height_; ++y) {
      std::memcpy(frame.ptr(y), data + static_cast<size_t>(y) * bytesPerLine_,
                  static_cast<size_t>(width_) * 3);
    }
    Queue(static_cast<unsigned>(newest));  // a failure shows on the next grab
    return true;
  }

 private:
  int Queue(unsigned index) {
    v4l2_buffer buf{};
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = index;
    const int r = system_->Ioctl(fd_.Get(), VIDIOC_QBUF, &buf);
    if (r >= 0) ++queued_;
    return r;
  }

  // Dequeues every buffer that is ready without waiting. `newest` ends as the latest good one
  // (older ones go straight back to the device); false when the device fails.
  bool TakeReady(int& newest, int& dequeued) {
    for (;;) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      const int r = system_->Ioctl(fd_.Get(), VIDIOC_DQBUF, &buf);
      if (r == -EAGAIN) return true;
      if (r < 0 || buf.index >= buffers_.size()) return false;
      --queued_;
      ++dequeued;
      const bool good = !(buf.flags & V4L2_BUF_FLAG_ERROR) && buf.bytesused >= FrameBytes();
      if (!good) {
        if (Queue(buf.index) < 0) return false;
        continue;
      }
      if (newest >= 0 && Queue(static_cast<unsigned>(newest)) < 0) return false;
      newest = static_cast<int>(buf.index);
    }
  }

  std::shared_ptr<V4l2System> system_;
  DeviceFd fd_;
  std::vector<Mapping> buffers_;  // declared after fd_: unmapped before it closes
  int width_;
  int height_;
  size_t bytesPerLine_;
  std::chrono::milliseconds timeout_;
  bool streaming_ = false;
  int queued_ = 0;  // buffers the device holds
};

class V4l2Backend final : public CameraBackend {
 public:
  V4l2Backend(std::shared_ptr<V4l2System> system, V4l2Options options)
      : system_(system), options_(options), nodes_(std::move(system)) {}

  bool ListDevices(std::vector<std::string>& names, std::string* why) override {
    names.clear();
    if (why != nullptr) why->clear();
    std::vector<CameraNode> cameras;
    std::vector<std::string> unusable;
    const int r = nodes_.List(cameras, &unusable);
    if (r < 0) {
      if (why != nullptr) *why = Describe("cannot read /dev", r);
      return false;
    }
    for (CameraNode& camera : cameras) names.push_back(std::move(camera.name));
    if (why != nullptr) *why = JoinLines(unusable);
    return true;
  }

  int TestBusy(int index) override {
    CameraNode node;
    if (!FindNode(index, node)) return 0;
    const int opened = system_->Open(node.path);
    if (opened == -EBUSY) return 1;
    if (opened < 0) return opened;
    DeviceFd fd(system_, opened);
    // Setting the format and taking buffers is refused with EBUSY while another program streams;
    // any other refusal means the camera cannot be started either.
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (system_->Ioctl(fd.Get(), VIDIOC_G_FMT, &fmt) < 0) return 1;
    if (system_->Ioctl(fd.Get(), VIDIOC_S_FMT, &fmt) < 0) return 1;
    v4l2_requestbuffers req{};
    req.count = 1;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (system_->Ioctl(fd.Get(), VIDIOC_REQBUFS, &req) < 0) return 1;
    req.count = 0;
    system_->Ioctl(fd.Get(), VIDIOC_REQBUFS, &req);
    return 0;
  }

  std::unique_ptr<CameraStream> OpenDevice(int index, std::string* error) override {
    std::string why;
    std::unique_ptr<CameraStream> stream = Open(index, why);
    if (!stream && error != nullptr) *error = why;
    return stream;
  }

  std::string DeviceBusPath(int index) override {
    CameraNode node;
    return FindNode(index, node) ? node.bus : std::string();
  }

 private:
  bool FindNode(int index, CameraNode& node) {
    std::vector<CameraNode> cameras;
    if (index < 0 || nodes_.List(cameras) < 0 || static_cast<size_t>(index) >= cameras.size()) {
      return false;
    }
    node = std::move(cameras[static_cast<size_t>(index)]);
    return true;
  }

  // Opens the camera's node, asks for the frame size and 24-bit BGR, maps its streaming buffers
  // and starts the stream. Each step says in `why` what went wrong; what a failed step leaves
  // behind is given back by the fd's and the stream's owners.
  std::unique_ptr<V4l2Stream> Open(int index, std::string& why) {
    CameraNode node;
    if (!FindNode(index, node)) {
      why = "no camera at position " + std::to_string(index);
      return nullptr;
    }
    DeviceFd fd = OpenNode(node.path, why);
    if (!fd.IsValid()) return nullptr;
    SettledFormat format;
    unsigned bufferCount = 0;
    if (!SetFormat(fd, node.path, format, why) ||
        !RequestBuffers(fd, node.path, bufferCount, why)) {
      return nullptr;
    }
    auto stream =
        std::make_unique<V4l2Stream>(system_, std::move(fd), format, options_.grabTimeout);
    if (!MapBuffers(*stream, bufferCount, node.path, why)) return nullptr;
    const int r = stream->Start();
    if (r < 0) {
      why = Describe("cannot start streaming from " + node.path, r);
      return nullptr;
    }
    return stream;
  }

  // Opens the node through libv4l2, which then converts YUYV and MJPEG to BGR; an invalid fd
  // when it cannot be opened or is no streaming capture device.
  DeviceFd OpenNode(const std::string& path, std::string& why) {
    const int opened = system_->Open(path);
    if (opened < 0) {
      why = Describe("cannot open " + path, opened);
      return DeviceFd();
    }
    DeviceFd fd(system_, opened);
    const int r = system_->EnableConversion(fd.Get());
    if (r < 0) {
      why = Describe("libv4l2 does not take " + path, r);
      return DeviceFd();
    }
    v4l2_capability cap{};
    if (system_->Ioctl(fd.Get(), VIDIOC_QUERYCAP, &cap) < 0 ||
        !(NodeCaps(cap) & V4L2_CAP_VIDEO_CAPTURE) || !(NodeCaps(cap) & V4L2_CAP_STREAMING)) {
      why = path + " is not a streaming capture device";
      return DeviceFd();
    }
    return fd;
  }

  // Asks for the requested size in 24-bit BGR and reads back what the driver settled on: the
  // size may differ, the pixel format may not.
  bool SetFormat(const DeviceFd& fd, const std::string& path, SettledFormat& format,
                 std::string& why) {
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    int r = system_->Ioctl(fd.Get(), VIDIOC_G_FMT, &fmt);
    if (r < 0) {
      why = Describe("cannot read the format of " + path, r);
      return false;
    }
    fmt.fmt.pix.width = static_cast<uint32_t>(options_.width);
    fmt.fmt.pix.height = static_cast<uint32_t>(options_.height);
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    fmt.fmt.pix.bytesperline = 0;
    fmt.fmt.pix.sizeimage = 0;
    r = system_->Ioctl(fd.Get(), VIDIOC_S_FMT, &fmt);
    if (r < 0) {
      why = Describe(path + " refuses the format", r);
      return false;
    }
    const v4l2_pix_format& pix = fmt.fmt.pix;
    if (pix.pixelformat != V4L2_PIX_FMT_BGR24 || pix.width == 0 || pix.height == 0 ||
        pix.width > kMaxSide || pix.height > kMaxSide) {
      why = path + " cannot deliver 24-bit BGR frames";
      return false;
    }
    format.width = static_cast<int>(pix.width);
    format.height = static_cast<int>(pix.height);
    const size_t rowBytes = static_cast<size_t>(format.width) * 3;
    format.bytesPerLine = pix.bytesperline == 0 ? rowBytes : pix.bytesperline;
    if (format.bytesPerLine < rowBytes) {
      why = path + " reports rows shorter than their pixels";
      return false;
    }
    return true;
  }

  // Asks for the streaming buffers; `count` is how many the driver granted (at least one).
  bool RequestBuffers(const DeviceFd& fd, const std::string& path, unsigned& count,
                      std::string& why) {
    v4l2_requestbuffers req{};
    req.count = options_.bufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    const int r = system_->Ioctl(fd.Get(), VIDIOC_REQBUFS, &req);
    if (r < 0 || req.count == 0) {
      why = Describe("no streaming buffers from " + path, r < 0 ? r : -ENOMEM);
      return false;
    }
    count = req.count;
    return true;
  }

  // Maps the `count` granted buffers into the stream; each must hold a whole frame.
  bool MapBuffers(V4l2Stream& stream, unsigned count, const std::string& path, std::string& why) {
    for (unsigned i = 0; i < count; ++i) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      buf.index = i;
      const int r = system_->Ioctl(stream.Fd(), VIDIOC_QUERYBUF, &buf);
      if (r < 0 || buf.length < stream.FrameBytes()) {
        why = Describe("unusable streaming buffer from " + path, r < 0 ? r : -EINVAL);
        return false;
      }
      void* address = system_->Map(stream.Fd(), buf.length, buf.m.offset);
      if (address == nullptr) {
        why = path + ": cannot map a streaming buffer";
        return false;
      }
      stream.AddBuffer(Mapping(system_, address, buf.length));
    }
    return true;
  }

  const std::shared_ptr<V4l2System> system_;
  const V4l2Options options_;
  V4l2NodeList nodes_;
};

}  // namespace

std::shared_ptr<CameraBackend> MakeV4l2Backend(std::shared_ptr<V4l2System> system,
                                               V4l2Options options) {
  if (!system) system = RealV4l2System();
  options.bufferCount = std::max(options.bufferCount, 1u);
  return std::make_shared<V4l2Backend>(std::move(system), options);
}

}  // namespace quorvel
