#include "camera/v4l2_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {
namespace {

int Failure() {
  return errno > 0 ? -errno : -EIO;
}

class RealSystem final : public V4l2System {
 public:
  int ListDevNames(std::vector<std::string>& names) override {
    names.clear();
    DIR* dir = opendir("/dev");
    if (dir == nullptr) return Failure();
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    return 0;
  }

  int Identify(const std::string& path, NodeIdentity& identity) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Failure();
    identity.device = static_cast<uint64_t>(info.st_rdev);
    identity.inode = static_cast<uint64_t>(info.st_ino);
    identity.changeSeconds = static_cast<int64_t>(info.st_ctim.tv_sec);
    identity.changeNanoseconds = static_cast<int64_t>(info.st_ctim.tv_nsec);
    return 0;
  }

  int Open(const std::string& path) override {
    int fd;
    do {
      fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd >= 0 ? fd : Failure();
  }

  int EnableConversion(int fd) override { return v4l2_fd_open(fd, 0) >= 0 ? 0 : Failure(); }

  int Close(int fd) override { return v4l2_close(fd) == 0 ? 0 : Failure(); }

  int Ioctl(int fd, unsigned long request, void* arg) override {
    int r;
    do {
      r = v4l2_ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r >= 0 ? r : Failure();
  }

  void* Map(int fd, size_t length, int64_t offset) override {
    void* address = v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    return address == MAP_FAILED ? nullptr : address;
  }

  int Unmap(void* address, size_t length) override {
    return v4l2_munmap(address, length) == 0 ? 0 : Failure();
  }

  int Poll(int fd, int timeoutMs) override {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeoutMs);
    if (r < 0) return Failure();
    return r == 0 ? 0 : p.revents;
  }
};

}  // namespace

std::shared_ptr<V4l2System> RealV4l2System() {
  static const std::shared_ptr<V4l2System> system = std::make_shared<RealSystem>();
  return system;
}

}  // namespace quorvel
