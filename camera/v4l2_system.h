// The system calls the V4L2 backend makes, behind an interface so that tests can put a fake
// device layer in their place. Failures come back as a negative errno, never through errno.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

// What tells one device node from another that later takes the same path: the device number,
// the inode, and the inode's change time (a node made anew, or given new permissions, has
// another). Read without opening the node.
struct NodeIdentity {
  uint64_t device = 0;  // st_rdev
  uint64_t inode = 0;
  int64_t changeSeconds = 0;
  int64_t changeNanoseconds = 0;

  bool operator==(const NodeIdentity&) const = default;
};

class V4l2System {
 public:
  virtual ~V4l2System() = default;

  // Names of the entries of /dev (as "video0", not full paths); 0 or a negative errno.
  virtual int ListDevNames(std::vector<std::string>& names) = 0;

  // The identity of the node at `path` (stat(2), which leaves the device alone); 0 or a negative
  // errno (-ENOENT when there is no such node).
  virtual int Identify(const std::string& path, NodeIdentity& identity) = 0;

  // Opens a device node for reading and writing, not blocking on dequeues; fd or negative errno.
  virtual int Open(const std::string& path) = 0;

  // Hands an open fd to libv4l2, which from then on converts frames to the requested format.
  // 0 or a negative errno; the fd stays open either way.
  virtual int EnableConversion(int fd) = 0;

  virtual int Close(int fd) = 0;

  // One ioctl; 0 (or the ioctl's own non-negative result) or a negative errno.
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;

  // Maps a device buffer for reading; nullptr on failure.
  virtual void* Map(int fd, size_t length, int64_t offset) = 0;
  virtual int Unmap(void* address, size_t length) = 0;

  // Waits at most timeoutMs for the fd to have a frame: the returned poll events (POLLIN,
  // POLLERR, ...), 0 on timeout, or a negative errno.
  virtual int Poll(int fd, int timeoutMs) = 0;
};

// The real calls: /dev, stat(2), open(2), v4l2_fd_open, v4l2_close, v4l2_ioctl, v4l2_mmap,
// v4l2_munmap, poll(2). Thread-safe.
std::shared_ptr<V4l2System> RealV4l2System();

// Owns one open fd and closes it through the system layer; move-only, so every way out of a
// function closes the device.
class DeviceFd {
 public:
  DeviceFd() = default;
  DeviceFd(std::shared_ptr<V4l2System> system, int fd) : system_(std::move(system)), fd_(fd) {}
  DeviceFd(DeviceFd&& other) noexcept { *this = std::move(other); }
  DeviceFd& operator=(DeviceFd&& other) noexcept {
    if (this != &other) {
      Reset();
      system_ = std::move(other.system_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  DeviceFd(const DeviceFd&) = delete;
  DeviceFd& operator=(const DeviceFd&) = delete;
  ~DeviceFd() { Reset(); }

  bool IsValid() const { return fd_ >= 0; }
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) system_->Close(fd_);
    fd_ = -1;
  }

 private:
  std::shared_ptr<V4l2System> system_;
  int fd_ = -1;
};

}  // namespace quorvel
