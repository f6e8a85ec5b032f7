#include "picture_codec/opencv_fallback.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "picture_codec/opencv_module_api.h"

namespace quorvel::picture {

namespace {

// The folder of the running program, from the kernel (not from argv[0] or the environment).
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string folder(path, static_cast<size_t>(n));
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// Where the module is looked for, in order: beside the program (in the build tree), then where
// it was installed with the program.
std::string ModuleBesideProgram() {
  const std::string folder = ProgramFolder();
  return folder.empty() ? folder : folder + "/" + QUORVEL_OPENCV_MODULE_NAME;
}

std::string InstalledModule() {
  const std::string folder = ProgramFolder();
  return folder.empty()
             ? folder
             : folder + "/" + QUORVEL_OPENCV_MODULE_FROM_BINDIR + "/" + QUORVEL_OPENCV_MODULE_NAME;
}

// OpenCV's image codecs refuse pictures above OPENCV_IO_MAX_IMAGE_PIXELS (2^30 unless set), a
// limit they read from the environment once, as their library is loaded. Before the module loads
// them it is set to this program's own limit (SizeIsReadable's 2^28), or kept when the
// environment sets a lower one, so that formats whose header is not read here are bounded too. A
// program that links OpenCV's codecs itself has loaded them already: there the setting comes too
// late and changes nothing.
void LimitOpenCVPictures() {
  constexpr unsigned long long kLimit = 1ull << 28;
  const char* set = std::getenv("OPENCV_IO_MAX_IMAGE_PIXELS");
  char* end = nullptr;
  const unsigned long long given = set ? std::strtoull(set, &end, 10) : 0;
  if (set && end != set && *end == '\0' && given > 0 && given <= kLimit) return;
  ::setenv("OPENCV_IO_MAX_IMAGE_PIXELS", std::to_string(kLimit).c_str(), 1);
}

struct Module {
  QuorvelOpenCVDecode decode = nullptr;
  std::string why;  // why it is not loaded: "is missing (...)", "cannot be loaded from ..."
};

const Module& LoadedModule() {
  static Module module;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string tried;
    for (const std::string& path : {ModuleBesideProgram(), InstalledModule()}) {
      if (path.empty()) continue;
      if (::access(path.c_str(), F_OK) != 0) {
        tried += (tried.empty() ? "" : " and ") + path;
        continue;
      }
      LimitOpenCVPictures();
      // Never closed: the module serves until the program ends.
      void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle) {
        module.why = "cannot be loaded from " + path + ": " + ::dlerror();
        return;
      }
      module.decode =
          reinterpret_cast<QuorvelOpenCVDecode>(::dlsym(handle, QUORVEL_OPENCV_DECODE_SYMBOL));
      if (!module.decode) module.why = "at " + path + " is not this build's";
      return;
    }
    module.why = "is missing (looked for " + tried + ")";
  });
  return module;
}

}  // namespace

bool DecodeWithOpenCV(std::span<const unsigned char> bytes, Channels channels, cv::Mat& picture,
                      std::string& error) {
  const Module& module = LoadedModule();
  if (!module.decode) {
    error = "neither JPEG nor PNG, and OpenCV's module for other formats " + module.why;
    return false;
  }
  char message[512];
  if (module.decode(bytes.data(), bytes.size(), channels == Channels::kGray, &picture, message,
                    sizeof message)) {
    return true;
  }
  error = message;
  // OpenCV's own size check (LimitOpenCVPictures), for a format whose header is not read here.
  if (error.find("validateInputImageSize") != std::string::npos) {
    error = "the picture is too large (more pixels than a picture can have)";
  }
  return false;
}

}  // namespace quorvel::picture
