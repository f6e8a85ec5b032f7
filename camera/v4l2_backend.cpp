#include "camera/v4l2_backend.h"

#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

namespace quorvel {
namespace {

constexpr int kMaxSide = 16384;  // larger frame sizes from a driver are taken as nonsense

struct Node {
  std::string path;
  std::string name;
};

// Capabilities of the node itself, not of the whole device it belongs to.
uint32_t NodeCaps(const v4l2_capability& cap) {
  return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

// The number N of an entry "videoN", or -1 for any other entry.
long long VideoNodeNumber(const std::string& entry) {
  constexpr std::string_view kPrefix = "video";
  if (entry.size() <= kPrefix.size() || entry.size() > kPrefix.size() + 9) return -1;
  if (entry.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
  const char* first = entry.data() + kPrefix.size();
  const char* last = entry.data() + entry.size();
  if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) return -1;
  long long number = -1;
  std::from_chars(first, last, number);
  return number;
}

std::string Describe(const std::string& what, int negativeErrno) {
  return what + ": " + std::strerror(-negativeErrno);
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
  V4l2Stream(std::shared_ptr<V4l2System> system, DeviceFd fd, int width, int height,
             size_t bytesPerLine, std::chrono::milliseconds timeout)
      : system_(std::move(system)),
        fd_(std::move(fd)),
        width_(width),
        height_(height),
        bytesPerLine_(bytesPerLine),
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
      : system_(std::move(system)), options_(options) {}

  bool ListDevices(std::vector<std::string>& names) override {
    names.clear();
    std::vector<Node> nodes;
    if (ListNodes(nodes) < 0) return false;
    for (Node& node : nodes) names.push_back(std::move(node.name));
    return true;
  }

  int TestBusy(int index) override {
    Node node;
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

 private:
  // 0, or a negative errno when /dev cannot be read.
  int ListNodes(std::vector<Node>& nodes) {
    std::vector<std::string> entries;
    const int r = system_->ListDevNames(entries);
    if (r < 0) return r;
    std::vector<std::pair<long long, std::string>> numbered;
    for (std::string& entry : entries) {
      const long long number = VideoNodeNumber(entry);
      if (number >= 0) numbered.emplace_back(number, std::move(entry));
    }
    std::sort(numbered.begin(), numbered.end());
    for (const auto& [number, entry] : numbered) {
      Node node{"/dev/" + entry, {}};
      DeviceFd fd(system_, system_->Open(node.path));
      if (!fd.IsValid()) continue;
      v4l2_capability cap{};
      if (system_->Ioctl(fd.Get(), VIDIOC_QUERYCAP, &cap) < 0) continue;
      if (!(NodeCaps(cap) & V4L2_CAP_VIDEO_CAPTURE)) continue;  // metadata, output, radio ...
      const char* card = reinterpret_cast<const char*>(cap.card);
      node.name.assign(card, strnlen(card, sizeof(cap.card)));
      if (node.name.empty()) node.name = node.path;
      nodes.push_back(std::move(node));
    }
    return 0;
  }

  bool FindNode(int index, Node& node) {
    std::vector<Node> nodes;
    if (index < 0 || ListNodes(nodes) < 0 || static_cast<size_t>(index) >= nodes.size()) {
      return false;
    }
    node = std::move(nodes[static_cast<size_t>(index)]);
    return true;
  }

  std::unique_ptr<V4l2Stream> Open(int index, std::string& why) {
    Node node;
    if (!FindNode(index, node)) {
      why = "no camera at position " + std::to_string(index);
      return nullptr;
    }
    const int opened = system_->Open(node.path);
    if (opened < 0) {
      why = Describe("cannot open " + node.path, opened);
      return nullptr;
    }
    DeviceFd fd(system_, opened);
    int r = system_->EnableConversion(fd.Get());
    if (r < 0) {
      why = Describe("libv4l2 does not take " + node.path, r);
      return nullptr;
    }
    v4l2_capability cap{};
    r = system_->Ioctl(fd.Get(), VIDIOC_QUERYCAP, &cap);
    if (r < 0 || !(NodeCaps(cap) & V4L2_CAP_VIDEO_CAPTURE) ||
        !(NodeCaps(cap) & V4L2_CAP_STREAMING)) {
      why = node.path + " is not a streaming capture device";
      return nullptr;
    }

    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    r = system_->Ioctl(fd.Get(), VIDIOC_G_FMT, &fmt);
    if (r < 0) {
      why = Describe("cannot read the format of " + node.path, r);
      return nullptr;
    }
    fmt.fmt.pix.width = static_cast<uint32_t>(options_.width);
    fmt.fmt.pix.height = static_cast<uint32_t>(options_.height);
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    fmt.fmt.pix.bytesperline = 0;
    fmt.fmt.pix.sizeimage = 0;
    r = system_->Ioctl(fd.Get(), VIDIOC_S_FMT, &fmt);
    if (r < 0) {
      why = Describe(node.path + " refuses the format", r);
      return nullptr;
    }
    const v4l2_pix_format& pix = fmt.fmt.pix;
    if (pix.pixelformat != V4L2_PIX_FMT_BGR24 || pix.width == 0 || pix.height == 0 ||
        pix.width > kMaxSide || pix.height > kMaxSide) {
      why = node.path + " cannot deliver 24-bit BGR frames";
      return nullptr;
    }
    const int width = static_cast<int>(pix.width);
    const int height = static_cast<int>(pix.height);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t bytesPerLine = pix.bytesperline == 0 ? rowBytes : pix.bytesperline;
    if (bytesPerLine < rowBytes) {
      why = node.path + " reports rows shorter than their pixels";
      return nullptr;
    }

    v4l2_requestbuffers req{};
    req.count = options_.bufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    r = system_->Ioctl(fd.Get(), VIDIOC_REQBUFS, &req);
    if (r < 0 || req.count == 0) {
      why = Describe("no streaming buffers from " + node.path, r < 0 ? r : -ENOMEM);
      return nullptr;
    }

    auto stream = std::make_unique<V4l2Stream>(system_, std::move(fd), width, height, bytesPerLine,
                                               options_.grabTimeout);
    for (unsigned i = 0; i < req.count; ++i) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      buf.index = i;
      r = system_->Ioctl(stream->Fd(), VIDIOC_QUERYBUF, &buf);
      if (r < 0 || buf.length < stream->FrameBytes()) {
        why = Describe("unusable streaming buffer from " + node.path, r < 0 ? r : -EINVAL);
        return nullptr;
      }
      void* address = system_->Map(stream->Fd(), buf.length, buf.m.offset);
      if (address == nullptr) {
        why = node.path + ": cannot map a streaming buffer";
        return nullptr;
      }
      stream->AddBuffer(Mapping(system_, address, buf.length));
    }
    r = stream->Start();
    if (r < 0) {
      why = Describe("cannot start streaming from " + node.path, r);
      return nullptr;
    }
    return stream;
  }

  std::shared_ptr<V4l2System> system_;
  const V4l2Options options_;
};

}  // namespace

std::shared_ptr<CameraBackend> MakeV4l2Backend(std::shared_ptr<V4l2System> system,
                                               V4l2Options options) {
  if (!system) system = RealV4l2System();
  options.bufferCount = std::max(options.bufferCount, 1u);
  return std::make_shared<V4l2Backend>(std::move(system), options);
}

}  // namespace quorvel
