#include "tools/grade/pdf_pages.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "template/frame_size.h"
#include "tools/grade/picture_file.h"

namespace quorvel {

namespace {

constexpr double kPointsPerInch = 72.0;
// Pages are rendered a little above the least resolution: the frame's edge pixels then still
// come from the page, not from rounding.
constexpr double kResolutionMargin = 1.0;

// Poppler keeps state shared between documents; its calls take turns.
std::mutex& PopplerMutex() {
  static std::mutex m;
  return m;
}

// Poppler reports every flaw of a damaged file on stderr; the grader names the file once.
void Quiet(const std::string&, void*) {}

void SilencePoppler() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function(Quiet, nullptr); });
}

}  // namespace

struct PdfFile::Impl {
  std::vector<char> bytes;  // poppler reads from these while the document is open
  std::unique_ptr<poppler::document> document;
  int pages = 0;
};

PdfFile::PdfFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PdfFile::~PdfFile() {
  std::lock_guard lock(PopplerMutex());
  impl_->document.reset();
}

int PdfFile::pages() const {
  return impl_->pages;
}

double PdfPageResolution(double widthPt, double heightPt) {
  if (!std::isfinite(widthPt) || !std::isfinite(heightPt) || widthPt <= 0.0 || heightPt <= 0.0) {
    return 0.0;
  }
  const double longIn = std::max(widthPt, heightPt) / kPointsPerInch;
  const double shortIn = std::min(widthPt, heightPt) / kPointsPerInch;
  const double dpi =
      std::ceil(std::max(kFrameWidth / longIn, kFrameHeight / shortIn)) + kResolutionMargin;
  if (longIn * dpi > kMaxPdfPageSide) return 0.0;
  return dpi;
}

std::shared_ptr<PdfFile> PdfFile::Open(std::span<const char> bytes, std::string* error) {
  SilencePoppler();
  auto impl = std::make_unique<Impl>();
  impl->bytes.assign(bytes.begin(), bytes.end());
  if (impl->bytes.empty() || impl->bytes.size() > static_cast<size_t>(INT32_MAX)) {
    *error = "cannot read the PDF (empty or too large)";
    return nullptr;
  }
  std::lock_guard lock(PopplerMutex());
  impl->document.reset(poppler::document::load_from_raw_data(impl->bytes.data(),
                                                             static_cast<int>(impl->bytes.size())));
  if (!impl->document) {
    *error = "cannot read the PDF (damaged or not a PDF file)";
    return nullptr;
  }
  if (impl->document->is_locked()) {
    *error = "the PDF is encrypted with a password; save it without one and grade it again";
    return nullptr;
  }
  impl->pages = impl->document->pages();
  if (impl->pages <= 0) {
    *error = "the PDF has no page";
    return nullptr;
  }
  return std::shared_ptr<PdfFile>(new PdfFile(std::move(impl)));
}

std::shared_ptr<PdfFile> PdfFile::Read(const std::string& path, std::string* error) {
  // Read in one go as picture files are: a copier's scan of a whole class runs to tens of
  // megabytes, which a stream iterator reads byte by byte.
  std::vector<unsigned char> bytes;
  if (!ReadFileBytes(path, bytes) || bytes.empty()) {
    *error = "cannot read the PDF (missing, unreadable or empty)";
    return nullptr;
  }
  return Open(std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool PdfFile::RenderPage(int index, cv::Mat& picture, std::string* error) const {
  const std::string which = "page " + std::to_string(index + 1);
  std::lock_guard lock(PopplerMutex());
  if (index < 0 || index >= impl_->pages) {
    *error = which + " is not in the PDF";
    return false;
  }
  std::unique_ptr<poppler::page> page(impl_->document->create_page(index));
  if (!page) {
    *error = which + " cannot be read (damaged)";
    return false;
  }
  const poppler::rectf box = page->page_rect();
  const double dpi = PdfPageResolution(box.width(), box.height());
  if (dpi <= 0.0) {
    *error = which + " has a size no sheet has";
    return false;
  }
  poppler::page_renderer renderer;
  renderer.set_render_hints(poppler::page_renderer::antialiasing |
                            poppler::page_renderer::text_antialiasing);
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_paper_color(0xFFFFFFFF);
  const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
  if (!image.is_valid() || image.width() <= 0 || image.height() <= 0 ||
      image.format() != poppler::image::format_gray8) {
    *error = which + " cannot be rendered (damaged)";
    return false;
  }
  const cv::Mat view(image.height(), image.width(), CV_8UC1, const_cast<char*>(image.const_data()),
                     static_cast<size_t>(image.bytes_per_row()));
  view.copyTo(picture);
  return true;
}

bool IsPdfName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return end == ".pdf";
}

}  // namespace quorvel
