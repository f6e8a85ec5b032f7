#include "tests/results/pdf_text.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <memory>

namespace quorvel::results::testing {

std::vector<std::string> PdfPages(const std::string& path) {
  std::vector<std::string> pages;
  const std::unique_ptr<poppler::document> pdf(poppler::document::load_from_file(path));
  if (!pdf) return pages;
  for (int i = 0; i < pdf->pages(); ++i) {
    const std::unique_ptr<poppler::page> page(pdf->create_page(i));
    const poppler::byte_array utf8 = page->text().to_utf8();
    std::string text;
    for (const char c : utf8) {
      const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
      if (!blank) {
        text += c;
      } else if (!text.empty() && text.back() != ' ') {
        text += ' ';
      }
    }
    pages.push_back(text);
  }
  return pages;
}

}  // namespace quorvel::results::testing
