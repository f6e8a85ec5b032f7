// A PDF written by hand for the tests: one page per JPEG picture, the picture filling the page
// (the JPEG's bytes go in as they are, DCT-coded), optionally with an encryption dictionary whose
// password no one knows.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace quorvel::grade_testing {

struct PdfPicturePage {
  std::vector<unsigned char> jpeg;  // baseline JPEG, gray or colour
  cv::Size pixels;                  // the JPEG's size
  int channels = 1;                 // 1 gray, 3 colour
  cv::Size2d pagePt{842.0, 595.0};  // the page in points; A4 landscape by default
};

enum class PdfLock { kOpen, kPassword };

inline std::string MinimalPdf(const std::vector<PdfPicturePage>& pages, PdfLock lock) {
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;  // of objects 1, 2, ...
  auto object = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // 1: catalog, 2: page tree, then per page: page, picture, content.
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    const PdfPicturePage& p = pages[i];
    const std::string w = std::to_string(p.pagePt.width);
    const std::string h = std::to_string(p.pagePt.height);
    const int first = static_cast<int>(3 + 3 * i);
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
           "] /Resources << /XObject << /Im0 " + std::to_string(first + 1) +
           " 0 R >> >> /Contents " + std::to_string(first + 2) + " 0 R >>");
    object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(p.pixels.width) +
           " /Height " + std::to_string(p.pixels.height) + " /ColorSpace " +
           (p.channels == 1 ? "/DeviceGray" : "/DeviceRGB") +
           " /BitsPerComponent 8 /Filter /DCTDecode /Length " + std::to_string(p.jpeg.size()) +
           " >>\nstream\n" + std::string(p.jpeg.begin(), p.jpeg.end()) + "\nendstream");
    const std::string draw = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    object("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
  }
  std::string trailerExtra;
  if (lock == PdfLock::kPassword) {
    const std::string hex32(64, 'A');
    object("<< /Filter /Standard /V 1 /R 2 /O <" + hex32 + "> /U <" + hex32 + "> /P -4 >>");
    trailerExtra =
        " /Encrypt " + std::to_string(offsets.size()) +
        " 0 R /ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (const size_t o : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R" + trailerExtra +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace quorvel::grade_testing
