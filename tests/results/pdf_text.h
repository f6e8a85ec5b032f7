// The text of a written PDF file as a reader's program extracts it (poppler), page by page, so
// that tests check what the teacher gets on paper.
#pragma once

#include <string>
#include <vector>

namespace quorvel::results::testing {

// The text of every page, each run of blanks and line ends as one space (the columns' spacing is
// the font's business). Empty when the file is not a PDF.
std::vector<std::string> PdfPages(const std::string& path);

}  // namespace quorvel::results::testing
