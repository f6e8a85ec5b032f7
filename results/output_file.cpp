#include "results/internal/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "results/internal/book_impl.h"

namespace quorvel::results::internal {

std::string TemporaryNameFor(const std::string& path) {
  return path + ".part-" + std::to_string(::getpid());
}

bool Publish(const std::string& temporary, const std::string& path, std::string* error) {
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    SetError(error, path + ": cannot write the file (" + std::strerror(errno) + ")");
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error) {
  const std::string temporary = TemporaryNameFor(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetError(error, path + ": cannot write the file (" + std::strerror(errno) + ")");
    return false;
  }
  size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    std::remove(temporary.c_str());
    SetError(error, path + ": cannot write the file (" + std::strerror(failure) +
                        "); nothing was written");
    return false;
  }
  return Publish(temporary, path, error);
}

}  // namespace quorvel::results::internal
