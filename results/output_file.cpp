#include "results/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "results/internal/book_impl.h"

namespace quorvel::results {

using internal::SetError;

namespace {

// Why an existing file cannot be replaced by an export; empty for a regular file.
std::string NotAFileReason(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "this is a folder; name a file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    return "this is a device, not a file; it was left as it is: name a file";
  }
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    return "this is a pipe or a socket, not a file; it was left as it is: name a file";
  }
  return "this is not a regular file; it was left as it is: name a file";
}

}  // namespace

bool OutputTarget(const std::string& path, std::string& target, std::string* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    target = path;  // a new file (a missing folder fails when it is written)
    return true;
  }
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (ec || ::stat(resolved.c_str(), &st) != 0) {
      SetError(error, path + ": this is a link to a file that does not exist; name a file");
      return false;
    }
    const std::string why = NotAFileReason(st);
    if (!why.empty()) {
      SetError(error, path + ": this is a link to " + resolved.string() + ": " + why);
      return false;
    }
    target = resolved.string();
    return true;
  }
  const std::string why = NotAFileReason(st);
  if (!why.empty()) {
    SetError(error, path + ": " + why);
    return false;
  }
  target = path;
  return true;
}

std::string TemporaryNameFor(const std::string& path) {
  return path + ".part-" + std::to_string(::getpid());
}

bool Publish(const std::string& temporary, const std::string& path, std::string* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    std::remove(temporary.c_str());
    SetError(error, path + ": " +
                        (S_ISLNK(st.st_mode) ? std::string("it became a link while it was written")
                                             : NotAFileReason(st)) +
                        "; nothing was written");
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    SetError(error, path + ": cannot write the file (" + std::strerror(errno) + ")");
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool WriteWholeFile(const std::string& named, std::string_view bytes, std::string* error) {
  std::string path;
  if (!OutputTarget(named, path, error)) return false;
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

}  // namespace quorvel::results
