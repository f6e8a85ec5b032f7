// A V4L2 device layer in memory for the tests of the V4L2 backend: nodes in /dev with their
// capabilities, names and formats, streaming buffers that the test fills with numbered frames,
// and the faults of real devices (held by another program, refusals, unplugging and plugging in
// again).
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "camera/v4l2_system.h"

namespace quorvel::test {

class FakeV4l2System final : public V4l2System {
 public:
  struct Node {
    std::string entry;  // name in /dev, e.g. "video0"
    uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::string card = "Fake camera";  // stored raw, at most 32 bytes, no terminator when 32
    std::string bus;                   // bus_info, stored the same way
    int openError = 0;                 // errno that opening fails with ...
    int opensBeforeError = 0;          // ... after this many opens have succeeded
    int conversionError = 0;           // errno that libv4l2 refuses the fd with
    int queryCapError = 0;
    int getFormatError = 0;
    int setFormatError = 0;
    int reqbufsError = 0;
    int streamOnError = 0;
    bool heldElsewhere = false;  // another program streams: S_FMT and REQBUFS answer EBUSY
    uint32_t convertedFormat = V4L2_PIX_FMT_BGR24;  // what S_FMT settles on with libv4l2
    uint32_t width = 0;  // size S_FMT settles on; 0 keeps the requested one
    uint32_t height = 0;
    uint32_t rowPadding = 0;  // bytes after each row's pixels
    unsigned maxBuffers = 8;
    uint32_t bufferShortBy = 0;  // buffers this many bytes shorter than a frame
    int mapFailsAt = -1;         // index of the buffer whose mapping fails
  };

  // Fill bytes of the padding at the end of every row.
  static constexpr uint8_t kPadding = 0xEE;
  // The value of every byte of row y of frame number `sequence`.
  static uint8_t PixelValue(uint32_t sequence, int y) {
    return static_cast<uint8_t>(sequence * 7 + static_cast<uint32_t>(y));
  }

  void AddNode(Node node);
  // The node's settings, changed before the backend uses it.
  Node& Settings(const std::string& entry);
  void SetListError(int error);

  // The device finishes `count` frames: each goes into the oldest queued buffer, or is dropped
  // when none is queued. Frame numbers count from 1 per node. `error` marks them as broken.
  void DeliverFrames(const std::string& entry, int count, bool error = false);
  // The next frame delivered is only `bytes` long.
  void ShortenNextFrame(const std::string& entry, uint32_t bytes);
  // Each wait in Poll first delivers this many frames, as if they came while waiting; with 0 an
  // empty wait times out at once.
  void SetFramesPerWait(const std::string& entry, int count);
  // The next `count` waits are interrupted by a signal (EINTR).
  void InterruptWaits(const std::string& entry, int count);
  // From now on the frames show `bgr` (CV_8UC3), scaled to the size the format settled on,
  // instead of the numbered rows of PixelValue.
  void ShowPicture(const std::string& entry, const cv::Mat& bgr);
  // The device is pulled out: gone from /dev, every call on its open fds fails with ENODEV.
  void Unplug(const std::string& entry);
  // An unplugged device is plugged in again, with its settings as they are now: back in /dev as a
  // new node (another inode and change time), in its first format, without buffers; the fds of
  // before stay dead.
  void Replug(const std::string& entry);

  // Observations.
  int OpenCalls() const;  // calls of Open over all nodes, failed ones included
  int OpenFds() const;
  int Mappings() const;
  int BadCloses() const;  // Close of an fd that was not open
  int BuffersQueued(const std::string& entry) const;
  bool Streaming(const std::string& entry) const;
  bool HasBuffers(const std::string& entry) const;  // streaming buffers still allocated
  v4l2_pix_format LastFormatRequest() const;
  bool LastRequestHadConversion() const;
  std::vector<int> WaitTimeouts() const;

  // V4l2System
  int ListDevNames(std::vector<std::string>& names) override;
  int Identify(const std::string& path, NodeIdentity& identity) override;
  int Open(const std::string& path) override;
  int EnableConversion(int fd) override;
  int Close(int fd) override;
  int Ioctl(int fd, unsigned long request, void* arg) override;
  void* Map(int fd, size_t length, int64_t offset) override;
  int Unmap(void* address, size_t length) override;
  int Poll(int fd, int timeoutMs) override;

 private:
  struct Buffer {
    std::vector<uint8_t> data;
    uint32_t bytesused = 0;
    uint32_t sequence = 0;
    bool error = false;
  };
  struct NodeState {
    Node settings;
    bool unplugged = false;
    v4l2_pix_format format{};  // current format
    std::vector<Buffer> buffers;
    int owner = -1;  // fd that holds the streaming buffers
    bool streaming = false;
    std::deque<unsigned> queued;
    std::deque<unsigned> done;
    uint32_t sequence = 0;
    uint32_t nextShort = 0;
    int framesPerWait = 0;
    int interrupts = 0;
    int opens = 0;
    NodeIdentity identity;
    cv::Mat picture;  // what the frames show; empty: numbered rows
  };
  struct OpenFile {
    std::string entry;
    bool conversion = false;
    uint64_t inode = 0;  // of the node it was opened on: dead once the node was replugged
  };

  NodeState* Find(const std::string& entry);
  const NodeState* Find(const std::string& entry) const;
  // The node an open fd belongs to, nullptr when the fd is not open; `dead` when the device was
  // pulled out since (or plugged in again as a new node).
  NodeState* NodeOf(int fd, OpenFile** file, bool& dead);
  void NewIdentity(NodeState& node);
  static void FillRows(const NodeState& node, uint32_t sequence, std::vector<uint8_t>& data);
  void Deliver(NodeState& node, int count, bool error);
  void ReleaseBuffers(NodeState& node);
  int DoIoctl(int fd, OpenFile& file, NodeState& node, unsigned long request, void* arg);

  mutable std::mutex mutex_;  // protects every member below
  std::vector<NodeState> nodes_;
  int listError_ = 0;
  std::map<int, OpenFile> files_;
  int nextFd_ = 100;
  int openCalls_ = 0;
  uint64_t nextInode_ = 5000;
  int64_t clock_ = 1700000000;  // seconds of the change times given out
  std::map<void*, std::string> mappings_;
  int badCloses_ = 0;
  v4l2_pix_format lastRequest_{};
  bool lastRequestConversion_ = false;
  std::vector<int> waitTimeouts_;
};

}  // namespace quorvel::test
