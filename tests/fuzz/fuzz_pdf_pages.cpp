// PDF files as a scanner, a printer driver, a mail program or a damaged disk leaves them: opening
// one and rendering its pages for grading must name what is wrong, never crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <opencv2/core.hpp>

#include "tools/grade/pdf_pages.h"

namespace {
// Pages rendered per input: enough to reach the later pages of a damaged page tree.
constexpr int kPagesTried = 3;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const std::shared_ptr<quorvel::PdfFile> pdf =
      quorvel::PdfFile::Open(std::span(reinterpret_cast<const char*>(data), size), &error);
  if (!pdf) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (pdf->pages() < 1) __builtin_trap();
  for (int p = 0; p < std::min(pdf->pages(), kPagesTried); ++p) {
    cv::Mat page;
    error.clear();
    if (pdf->RenderPage(p, page, &error)) {
      // A rendered page covers the camera format and stays within the size limit.
      if (page.type() != CV_8UC1 || std::max(page.cols, page.rows) < 640 ||
          std::min(page.cols, page.rows) < 480 ||
          std::max(page.cols, page.rows) > quorvel::kMaxPdfPageSide + 1) {
        __builtin_trap();
      }
    } else if (error.empty()) {
      __builtin_trap();
    }
  }
  // A page past the end is refused.
  cv::Mat none;
  if (pdf->RenderPage(pdf->pages(), none, &error)) __builtin_trap();
  return 0;
}
