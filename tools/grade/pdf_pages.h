// PDF files as pictures to grade: every page rendered at a resolution just above what the
// camera format needs, so that a PDF of scanned or printed sheets grades like photos of them.
#pragma once

#include <memory>
#include <span>
#include <string>

#include <opencv2/core.hpp>

namespace quorvel {

// Pages rendered larger than this on their long side are refused: no sheet has such a shape.
inline constexpr int kMaxPdfPageSide = 4096;

// One PDF, opened once and shared by the threads that render its pages (they take turns).
class PdfFile {
 public:
  // Opens the PDF in `bytes`. nullptr with the reason in error when it is damaged, not a PDF,
  // encrypted with a password, or has no page.
  static std::shared_ptr<PdfFile> Open(std::span<const char> bytes, std::string* error);
  // Reads the file, then Open.
  static std::shared_ptr<PdfFile> Read(const std::string& path, std::string* error);

  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  int pages() const;

  // Renders page `index` (0 = the first) in gray, white paper, at the lowest whole resolution
  // (dots per inch) at which the page covers 640 x 480 pixels whichever way round it lies.
  // False with the reason in error for a page that cannot be rendered.
  bool RenderPage(int index, cv::Mat& picture, std::string* error) const;

  struct Impl;

 private:
  explicit PdfFile(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The resolution RenderPage uses for a page of these sides in points (1/72 inch); 0 when the
// page is too small, too large or too narrow to hold a sheet.
double PdfPageResolution(double widthPt, double heightPt);

// True when the file's name ends in ".pdf" (any case).
bool IsPdfName(const std::string& path);

}  // namespace quorvel
