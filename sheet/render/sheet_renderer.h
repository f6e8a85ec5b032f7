// Draws a laid-out sheet with QPainter: the printable page (PDF, PNG) and the template picture,
// and writes the template file beside it. Needs a QGuiApplication for its fonts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QString>
#include <QTransform>

#include "sheet/sheet_layout.h"

class QPainter;

namespace quorvel::sheet {

// The printed colours: everything dark is black; boxes and their letters are a light red that a
// camera sees well under the detector's contrast threshold.
inline constexpr unsigned kDarkInk = 0xff000000u;
inline constexpr unsigned kDropOutInk = 0xffffb9b9u;

// Draws the whole page (white paper, square, texts, boxes) through `mmToDevice`.
void DrawPage(QPainter& painter, const SheetLayout& layout, const QTransform& mmToDevice);

// The page as a picture at `dpi` dots per inch, white background (RGB32).
QImage RenderPage(const SheetLayout& layout, double dpi);

// The page at `pixelsPerMm` (for the photo simulator), RGB32.
QImage RenderPageAt(const SheetLayout& layout, double pixelsPerMm);

// The blank sheet as the straightened 640 x 480 picture shows it: the square's outer edge along
// the picture's border.
QImage RenderTemplatePicture(const SheetLayout& layout);

// Writers; on failure they return false and say why in `error`.
bool WritePdf(const SheetLayout& layout, const QString& path, std::string* error);
// One PDF page per layout, in order (a roster's sheets); the paper is the first layout's.
bool WritePdfPages(const std::vector<SheetLayout>& pages, const QString& path, std::string* error);

// A PDF written page by page, as the pages are made: each page goes to the file when the next
// one begins, so a roster of any length needs no more memory than one page (and the writer's
// few bytes a page of bookkeeping).
class PdfPageWriter {
 public:
  // Opens the file for pages on the paper of `first` (landscape), titled with its first text.
  // nullptr with the reason in `error` when the file cannot be written.
  static std::unique_ptr<PdfPageWriter> Open(const SheetLayout& first, const QString& path,
                                             std::string* error);
  ~PdfPageWriter();
  PdfPageWriter(const PdfPageWriter&) = delete;
  PdfPageWriter& operator=(const PdfPageWriter&) = delete;

  // Draws the next page.
  bool Add(const SheetLayout& page, std::string* error);
  // Ends the file; false when no page was added or it could not be written.
  bool Finish(std::string* error);
  int pages() const { return pages_; }

 private:
  PdfPageWriter() = default;
  struct Parts;
  std::unique_ptr<Parts> parts_;
  QString path_;
  int pages_ = 0;
};
bool WritePng(const SheetLayout& layout, const QString& path, double dpi, std::string* error);
// Writes the template picture to jpgPath and the scrambled template file to jpgPath + ".dat".
bool WriteTemplate(const SheetLayout& layout, const QString& jpgPath, std::string* error);

}  // namespace quorvel::sheet
