#include "tests/camera/fake_v4l2_system.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace quorvel::test {
namespace {

constexpr int64_t kOffsetStep = 0x100000;  // buffer i is mapped at offset i * kOffsetStep
constexpr uint32_t kNativeFormat = V4L2_PIX_FMT_YUYV;

uint32_t BytesPerPixel(uint32_t format) {
  return format == V4L2_PIX_FMT_BGR24 ? 3 : 2;
}

// The format a device has when it is plugged in.
v4l2_pix_format InitialFormat() {
  v4l2_pix_format format{};
  format.width = 1280;
  format.height = 720;
  format.pixelformat = kNativeFormat;
  format.bytesperline = 1280 * 2;
  format.sizeimage = 1280 * 2 * 720;
  return format;
}

}  // namespace

void FakeV4l2System::AddNode(Node node) {
  std::lock_guard lock(mutex_);
  NodeState state;
  state.format = InitialFormat();
  state.settings = std::move(node);
  NewIdentity(state);
  nodes_.push_back(std::move(state));
}

FakeV4l2System::Node& FakeV4l2System::Settings(const std::string& entry) {
  std::lock_guard lock(mutex_);
  NodeState* node = Find(entry);
  if (node == nullptr) throw std::invalid_argument("no fake node " + entry);
  return node->settings;
}

void FakeV4l2System::SetListError(int error) {
  std::lock_guard lock(mutex_);
  listError_ = error;
}

void FakeV4l2System::DeliverFrames(const std::string& entry, int count, bool error) {
  std::lock_guard lock(mutex_);
  Deliver(*Find(entry), count, error);
}

void FakeV4l2System::ShortenNextFrame(const std::string& entry, uint32_t bytes) {
  std::lock_guard lock(mutex_);
  Find(entry)->nextShort = bytes;
}

void FakeV4l2System::SetFramesPerWait(const std::string& entry, int count) {
  std::lock_guard lock(mutex_);
  Find(entry)->framesPerWait = count;
}

void FakeV4l2System::InterruptWaits(const std::string& entry, int count) {
  std::lock_guard lock(mutex_);
  Find(entry)->interrupts = count;
}

void FakeV4l2System::ShowPicture(const std::string& entry, const cv::Mat& bgr) {
  std::lock_guard lock(mutex_);
  Find(entry)->picture = bgr.clone();
}

void FakeV4l2System::Unplug(const std::string& entry) {
  std::lock_guard lock(mutex_);
  Find(entry)->unplugged = true;
}

void FakeV4l2System::Replug(const std::string& entry) {
  std::lock_guard lock(mutex_);
  NodeState& node = *Find(entry);
  if (!node.unplugged) throw std::logic_error("fake node " + entry + " is still plugged in");
  ReleaseBuffers(node);
  node.unplugged = false;
  node.format = InitialFormat();
  node.opens = 0;
  NewIdentity(node);
}

int FakeV4l2System::OpenCalls() const {
  std::lock_guard lock(mutex_);
  return openCalls_;
}

int FakeV4l2System::OpenFds() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(files_.size());
}

int FakeV4l2System::Mappings() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(mappings_.size());
}

int FakeV4l2System::BadCloses() const {
  std::lock_guard lock(mutex_);
  return badCloses_;
}

int FakeV4l2System::BuffersQueued(const std::string& entry) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(Find(entry)->queued.size());
}

bool FakeV4l2System::Streaming(const std::string& entry) const {
  std::lock_guard lock(mutex_);
  return Find(entry)->streaming;
}

bool FakeV4l2System::HasBuffers(const std::string& entry) const {
  std::lock_guard lock(mutex_);
  return !Find(entry)->buffers.empty();
}

v4l2_pix_format FakeV4l2System::LastFormatRequest() const {
  std::lock_guard lock(mutex_);
  return lastRequest_;
}

bool FakeV4l2System::LastRequestHadConversion() const {
  std::lock_guard lock(mutex_);
  return lastRequestConversion_;
}

std::vector<int> FakeV4l2System::WaitTimeouts() const {
  std::lock_guard lock(mutex_);
  return waitTimeouts_;
}

int FakeV4l2System::ListDevNames(std::vector<std::string>& names) {
  std::lock_guard lock(mutex_);
  names.clear();
  if (listError_ != 0) return -listError_;
  // What else lives in /dev, which the backend must pass over.
  names = {".", "..", "null", "video", "videoX", "video1a", "vbi0", "media0"};
  for (const NodeState& node : nodes_) {
    if (!node.unplugged) names.push_back(node.settings.entry);
  }
  return 0;
}

int FakeV4l2System::Identify(const std::string& path, NodeIdentity& identity) {
  std::lock_guard lock(mutex_);
  const std::string prefix = "/dev/";
  const NodeState* node = path.rfind(prefix, 0) == 0 ? Find(path.substr(prefix.size())) : nullptr;
  if (node == nullptr || node->unplugged) return -ENOENT;
  identity = node->identity;
  return 0;
}

int FakeV4l2System::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  ++openCalls_;
  const std::string prefix = "/dev/";
  if (path.rfind(prefix, 0) != 0) return -ENOENT;
  NodeState* node = Find(path.substr(prefix.size()));
  if (node == nullptr || node->unplugged) return -ENOENT;
  if (node->settings.openError != 0 && node->opens >= node->settings.opensBeforeError) {
    return -node->settings.openError;
  }
  ++node->opens;
  const int fd = nextFd_++;
  files_[fd] = OpenFile{node->settings.entry, false, node->identity.inode};
  return fd;
}

int FakeV4l2System::EnableConversion(int fd) {
  std::lock_guard lock(mutex_);
  const auto file = files_.find(fd);
  if (file == files_.end()) return -EBADF;
  const NodeState* node = Find(file->second.entry);
  if (node->settings.conversionError != 0) return -node->settings.conversionError;
  file->second.conversion = true;
  return 0;
}

int FakeV4l2System::Close(int fd) {
  std::lock_guard lock(mutex_);
  const auto file = files_.find(fd);
  if (file == files_.end()) {
    ++badCloses_;
    return -EBADF;
  }
  NodeState* node = Find(file->second.entry);
  if (node->owner == fd) ReleaseBuffers(*node);
  files_.erase(file);
  return 0;
}

int FakeV4l2System::Ioctl(int fd, unsigned long request, void* arg) {
  std::lock_guard lock(mutex_);
  OpenFile* file = nullptr;
  bool dead = false;
  NodeState* node = NodeOf(fd, &file, dead);
  if (node == nullptr) return -EBADF;
  if (dead) return -ENODEV;
  return DoIoctl(fd, *file, *node, request, arg);
}

FakeV4l2System::NodeState* FakeV4l2System::NodeOf(int fd, OpenFile** file, bool& dead) {
  const auto found = files_.find(fd);
  if (found == files_.end()) return nullptr;
  NodeState* node = Find(found->second.entry);
  dead = node->unplugged || found->second.inode != node->identity.inode;
  if (file != nullptr) *file = &found->second;
  return node;
}

void FakeV4l2System::NewIdentity(NodeState& node) {
  // A device plugged in again usually gets its old device number back; inode and change time
  // are new.
  if (node.identity.device == 0) node.identity.device = 0x5100 + nodes_.size();
  node.identity.inode = ++nextInode_;
  node.identity.changeSeconds = ++clock_;
  node.identity.changeNanoseconds = 0;
}

int FakeV4l2System::DoIoctl(int fd, OpenFile& file, NodeState& node, unsigned long request,
                            void* arg) {
  const Node& s = node.settings;
  const bool heldByOther = s.heldElsewhere || (node.owner >= 0 && node.owner != fd);
  switch (request) {
    case VIDIOC_QUERYCAP: {
      if (s.queryCapError != 0) return -s.queryCapError;
      auto* cap = static_cast<v4l2_capability*>(arg);
      *cap = {};
      std::memcpy(cap->driver, "fake", 5);
      std::memcpy(cap->card, s.card.data(), std::min(s.card.size(), sizeof(cap->card)));
      std::memcpy(cap->bus_info, s.bus.data(), std::min(s.bus.size(), sizeof(cap->bus_info)));
      cap->device_caps = s.caps;
      cap->capabilities = s.caps | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_G_FMT: {
      if (s.getFormatError != 0) return -s.getFormatError;
      auto* fmt = static_cast<v4l2_format*>(arg);
      if (fmt->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
      fmt->fmt.pix = node.format;
      return 0;
    }
    case VIDIOC_S_FMT: {
      auto* fmt = static_cast<v4l2_format*>(arg);
      if (fmt->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return -EINVAL;
      lastRequest_ = fmt->fmt.pix;
      lastRequestConversion_ = file.conversion;
      if (heldByOther || node.streaming || !node.buffers.empty()) return -EBUSY;
      if (s.setFormatError != 0) return -s.setFormatError;
      v4l2_pix_format& pix = fmt->fmt.pix;
      if (s.width != 0) pix.width = s.width;
      if (s.height != 0) pix.height = s.height;
      if (file.conversion) {
        pix.pixelformat = s.convertedFormat;
      } else if (pix.pixelformat != kNativeFormat) {
        pix.pixelformat = kNativeFormat;
      }
      pix.bytesperline = pix.width * BytesPerPixel(pix.pixelformat) + s.rowPadding;
      pix.sizeimage = pix.bytesperline * pix.height;
      pix.field = V4L2_FIELD_NONE;
      node.format = pix;
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto* req = static_cast<v4l2_requestbuffers*>(arg);
      if (req->memory != V4L2_MEMORY_MMAP) return -EINVAL;
      if (heldByOther) return -EBUSY;
      if (s.reqbufsError != 0) return -s.reqbufsError;
      for (const auto& [address, entry] : mappings_) {
        if (entry == s.entry) return -EBUSY;  // buffers still mapped
      }
      ReleaseBuffers(node);
      if (req->count == 0) return 0;
      req->count = std::min(req->count, s.maxBuffers);
      const size_t length =
          node.format.sizeimage - std::min(node.format.sizeimage, s.bufferShortBy);
      node.buffers.assign(req->count, Buffer{std::vector<uint8_t>(length, 0), 0, 0, false});
      if (req->count > 0) node.owner = fd;
      return 0;
    }
    case VIDIOC_QUERYBUF: {
      auto* buf = static_cast<v4l2_buffer*>(arg);
      if (node.owner != fd || buf->index >= node.buffers.size()) return -EINVAL;
      buf->length = static_cast<uint32_t>(node.buffers[buf->index].data.size());
      buf->m.offset = static_cast<uint32_t>(buf->index * kOffsetStep);
      return 0;
    }
    case VIDIOC_QBUF: {
      auto* buf = static_cast<v4l2_buffer*>(arg);
      if (node.owner != fd || buf->index >= node.buffers.size()) return -EINVAL;
      const auto held = [&](const std::deque<unsigned>& q) {
        return std::find(q.begin(), q.end(), buf->index) != q.end();
      };
      if (held(node.queued) || held(node.done)) return -EINVAL;
      node.queued.push_back(buf->index);
      return 0;
    }
    case VIDIOC_DQBUF: {
      auto* buf = static_cast<v4l2_buffer*>(arg);
      if (node.owner != fd) return -EINVAL;
      if (node.done.empty()) return -EAGAIN;
      const unsigned index = node.done.front();
      node.done.pop_front();
      const Buffer& b = node.buffers[index];
      buf->index = index;
      buf->bytesused = b.bytesused;
      buf->sequence = b.sequence;
      buf->flags = b.error ? V4L2_BUF_FLAG_ERROR : 0;
      return 0;
    }
    case VIDIOC_STREAMON:
      if (node.owner != fd) return -EINVAL;
      if (s.streamOnError != 0) return -s.streamOnError;
      node.streaming = true;
      return 0;
    case VIDIOC_STREAMOFF:
      if (node.owner != fd) return -EINVAL;
      node.streaming = false;
      node.queued.clear();
      node.done.clear();
      return 0;
    default:
      return -ENOTTY;
  }
}

void* FakeV4l2System::Map(int fd, size_t length, int64_t offset) {
  std::lock_guard lock(mutex_);
  bool dead = false;
  NodeState* node = NodeOf(fd, nullptr, dead);
  if (node == nullptr || dead || node->owner != fd || offset % kOffsetStep != 0) return nullptr;
  const auto index = static_cast<size_t>(offset / kOffsetStep);
  if (index >= node->buffers.size() || length > node->buffers[index].data.size()) return nullptr;
  if (static_cast<int>(index) == node->settings.mapFailsAt) return nullptr;
  void* address = node->buffers[index].data.data();
  if (mappings_.count(address) != 0) return nullptr;
  mappings_[address] = node->settings.entry;
  return address;
}

int FakeV4l2System::Unmap(void* address, size_t) {
  std::lock_guard lock(mutex_);
  return mappings_.erase(address) == 1 ? 0 : -EINVAL;
}

int FakeV4l2System::Poll(int fd, int timeoutMs) {
  std::lock_guard lock(mutex_);
  waitTimeouts_.push_back(timeoutMs);
  bool dead = false;
  NodeState* found = NodeOf(fd, nullptr, dead);
  if (found == nullptr) return POLLNVAL;
  if (dead) return POLLERR | POLLHUP;
  NodeState& node = *found;
  if (node.interrupts > 0) {
    --node.interrupts;
    return -EINTR;
  }
  if (!node.streaming || node.owner != fd) return POLLERR;
  if (node.done.empty()) Deliver(node, node.framesPerWait, false);
  return node.done.empty() ? 0 : POLLIN;
}

FakeV4l2System::NodeState* FakeV4l2System::Find(const std::string& entry) {
  for (NodeState& node : nodes_) {
    if (node.settings.entry == entry) return &node;
  }
  return nullptr;
}

const FakeV4l2System::NodeState* FakeV4l2System::Find(const std::string& entry) const {
  return const_cast<FakeV4l2System*>(this)->Find(entry);
}

void FakeV4l2System::Deliver(NodeState& node, int count, bool error) {
  for (int i = 0; i < count; ++i) {
    const uint32_t sequence = ++node.sequence;
    if (!node.streaming || node.queued.empty()) continue;  // no buffer free: the frame is lost
    const unsigned index = node.queued.front();
    node.queued.pop_front();
    Buffer& b = node.buffers[index];
    FillRows(node, sequence, b.data);
    b.bytesused = node.nextShort != 0 ? node.nextShort : static_cast<uint32_t>(b.data.size());
    node.nextShort = 0;
    b.sequence = sequence;
    b.error = error;
    node.done.push_back(index);
  }
}

void FakeV4l2System::FillRows(const NodeState& node, uint32_t sequence,
                              std::vector<uint8_t>& data) {
  const v4l2_pix_format& pix = node.format;
  const uint32_t rowPixels = pix.width * BytesPerPixel(pix.pixelformat);
  cv::Mat picture;
  if (!node.picture.empty() && pix.pixelformat == V4L2_PIX_FMT_BGR24) {
    cv::resize(node.picture, picture,
               cv::Size(static_cast<int>(pix.width), static_cast<int>(pix.height)));
  }
  for (uint32_t y = 0; y < pix.height; ++y) {
    const size_t start = static_cast<size_t>(y) * pix.bytesperline;
    if (start >= data.size()) break;
    const size_t end = std::min(data.size(), start + pix.bytesperline);
    const size_t pixelsEnd = std::min(end, start + rowPixels);
    const auto at = [&](size_t offset) {
      return data.begin() + static_cast<std::ptrdiff_t>(offset);
    };
    std::fill(at(start), at(end), kPadding);
    if (picture.empty()) {
      std::fill(at(start), at(pixelsEnd), PixelValue(sequence, static_cast<int>(y)));
    } else {
      const uint8_t* row = picture.ptr(static_cast<int>(y));
      std::copy(row, row + (pixelsEnd - start), at(start));
    }
  }
}

void FakeV4l2System::ReleaseBuffers(NodeState& node) {
  node.buffers.clear();
  node.queued.clear();
  node.done.clear();
  node.streaming = false;
  node.owner = -1;
}

}  // namespace quorvel::test
