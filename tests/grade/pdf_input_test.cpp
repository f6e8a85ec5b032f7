// quorvel-grade on PDF files: every page graded as FILE.pdf#N, and PDFs that cannot be read
// (damaged, cut short, locked with a password, not a PDF) named with a reason, never a crash.
#include <opencv2/imgcodecs.hpp>

#include "results/book.h"
#include "results/exams.h"
#include "results/sheets.h"
#include "tests/grade/grade_fixture.h"
#include "tests/grade/minimal_pdf.h"
#include "tools/grade/pdf_pages.h"

namespace {

using namespace quorvel::grade_testing;

PdfPicturePage PageOf(const cv::Mat& picture) {
  PdfPicturePage page;
  EXPECT_TRUE(cv::imencode(".jpg", picture, page.jpeg, {cv::IMWRITE_JPEG_QUALITY, 95}));
  page.pixels = picture.size();
  page.channels = picture.channels();
  return page;
}

class PdfInput : public GradeTool {
 protected:
  std::string Pdf(const std::string& name, const std::vector<PdfPicturePage>& pages,
                  PdfLock lock = PdfLock::kOpen) {
    return Write(name, MinimalPdf(pages, lock));
  }
};

// Two sheets scanned into one PDF, with a page between them that holds none.
TEST_F(PdfInput, EveryPageIsGradedUnderItsNumber) {
  cv::Mat scan;
  cv::resize(view_, scan, {1600, 1200}, 0, 0, cv::INTER_LINEAR);
  const cv::Mat blank(1200, 1600, CV_8UC1, cv::Scalar(255));
  const std::string pdf = Pdf("scans.pdf", {PageOf(scan), PageOf(blank), PageOf(scan)});
  const ToolRun r = Grade("--csv " + Path("out.csv") + " --annotate " + Path("marked") + " " + pdf);
  EXPECT_EQ(r.code, 1) << r.err;
  const std::string ok = std::string(">ok\t10.5\t") + kLetters;
  // The empty page shows no sheet (the engine names why), and so no score.
  const size_t second = r.out.find(pdf + "#2\t>");
  ASSERT_NE(second, std::string::npos) << r.out;
  const std::string empty = r.out.substr(second, r.out.find('\n', second) - second);
  EXPECT_EQ(empty.find(">ok"), std::string::npos) << empty;
  EXPECT_EQ(std::count(empty.begin(), empty.end(), '\t'), 1) << empty;
  EXPECT_EQ(r.out, pdf + "#1\t" + ok + "\n" + empty + "\n" + pdf + "#3\t" + ok + "\n");
  EXPECT_TRUE(fs::exists(dir_ / "marked" / "scans#1.png"));
  EXPECT_FALSE(fs::exists(dir_ / "marked" / "scans#2.png"));
  EXPECT_TRUE(fs::exists(dir_ / "marked" / "scans#3.png"));
  EXPECT_NE(ReadFile(dir_ / "out.csv").find("\n" + pdf + "#3,>ok,10.5,A,2.0,"), std::string::npos);
}

TEST_F(PdfInput, PdfsThatCannotBeReadAreNamedWithTheReason) {
  const std::string good = MinimalPdf({PageOf(view_)}, PdfLock::kOpen);
  const std::string scan = Picture("scan.png", view_);
  struct Case {
    std::string name;
    std::string bytes;
    std::string says;
  };
  const Case cases[] = {
      {"locked.pdf", MinimalPdf({PageOf(view_)}, PdfLock::kPassword),
       "the PDF is encrypted with a password"},
      {"cut.pdf", good.substr(0, good.size() / 3), "cannot read the PDF (damaged"},
      {"text.pdf", "this is no PDF", "cannot read the PDF (damaged or not a PDF file)"},
      {"empty.pdf", "", "cannot read the PDF (missing, unreadable or empty)"},
      {"no pages.pdf", MinimalPdf({}, PdfLock::kOpen), "the PDF has no page"},
  };
  for (const Case& c : cases) {
    const std::string pdf = Write(c.name, c.bytes);
    const ToolRun r = Grade("\"" + pdf + "\" " + scan);
    EXPECT_EQ(r.code, 2) << c.name;
    EXPECT_EQ(r.out,
              pdf + "\tunreadable\n" + Line("scan.png", std::string(">ok\t10.5\t") + kLetters))
        << c.name;
    EXPECT_NE(r.err.find(pdf + ": " + c.says), std::string::npos) << c.name << ": " << r.err;
  }
  // A folder named like a PDF (it had made the program allocate what its size claimed).
  const std::string folder = Path("folder.pdf");
  std::filesystem::create_directories(folder);
  const ToolRun r = Grade(folder + " " + scan);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out,
            folder + "\tunreadable\n" + Line("scan.png", std::string(">ok\t10.5\t") + kLetters));
  EXPECT_NE(r.err.find(folder + ": cannot read the PDF (missing, unreadable or empty)"),
            std::string::npos)
      << r.err;
}

// The rendered page covers the camera format just: one dot per inch above the least whole
// resolution that gives 640 x 480 (either way round).
TEST_F(PdfInput, PagesAreRenderedJustAboveTheCameraFormat) {
  struct Case {
    cv::Size2d pagePt;
    cv::Size rendered;
  };
  const Case cases[] = {
      {{842.0, 595.0}, {702, 496}},  // A4 landscape: 480 rows need 58.1 dpi; 60 dpi
      {{595.0, 842.0}, {496, 702}},  // A4 portrait
      {{792.0, 612.0}, {660, 510}},  // US letter: 640 columns need 58.2 dpi; 60 dpi
      {{640.0, 480.0}, {649, 487}},  // 72 dpi exactly; 73 dpi
  };
  for (const Case& c : cases) {
    PdfPicturePage page = PageOf(view_);
    page.pagePt = c.pagePt;
    const std::string bytes = MinimalPdf({page}, PdfLock::kOpen);
    std::string error;
    const std::shared_ptr<quorvel::PdfFile> pdf = quorvel::PdfFile::Open(bytes, &error);
    ASSERT_TRUE(pdf) << error;
    cv::Mat rendered;
    ASSERT_TRUE(pdf->RenderPage(0, rendered, &error)) << error;
    EXPECT_EQ(rendered.size(), c.rendered) << c.pagePt;
    EXPECT_GE(std::max(rendered.cols, rendered.rows), 640);
    EXPECT_GE(std::min(rendered.cols, rendered.rows), 480);
  }
  // Pages no sheet is printed on.
  for (const cv::Size2d pt : {cv::Size2d(0.0, 595.0), cv::Size2d(14400.0, 10.0)}) {
    EXPECT_EQ(quorvel::PdfPageResolution(pt.width, pt.height), 0.0) << pt;
  }
}

}  // namespace

namespace {

// The pages of one PDF graded on several threads at once: they share the open document.
TEST_F(PdfInput, PagesOfOnePdfOnSeveralThreadsThreaded) {
  std::vector<PdfPicturePage> pages(6, PageOf(view_));
  const std::string pdf = Pdf("many.pdf", pages);
  std::string expected;
  for (int p = 1; p <= 6; ++p) {
    expected += pdf + "#" + std::to_string(p) + "\t>ok\t10.5\t" + kLetters + "\n";
  }
  const ToolRun r = Grade("-j 3 " + pdf + " " + pdf);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, expected + expected);
}

}  // namespace

namespace {

// Every record of the exam in the book, and the ones that count.
std::vector<quorvel::results::SheetRecord> RecordsOf(const std::string& bookPath,
                                                     const std::string& examName,
                                                     size_t* counted = nullptr) {
  namespace results = quorvel::results;
  std::vector<results::SheetRecord> sheets;
  std::string error;
  auto book = results::Book::Open(bookPath, results::BookMode::kRead, &error);
  results::Exam exam;
  if (!book || results::FindExam(*book, examName, exam, &error) != results::Found::kYes ||
      !results::ListSheets(*book, exam.id, results::Pictures::kWithout, sheets, &error)) {
    ADD_FAILURE() << error;
  }
  if (counted) *counted = results::CountedSheets(sheets).size();
  return sheets;
}

// A run broken off and started again over the same pictures (or a second run by mistake)
// records each picture file and PDF page once, though their sheets have no number and two of
// them the same answers; a changed key grades them again in their records' place.
TEST_F(PdfInput, RunsAgainRecordEachPageAndPictureOnce) {
  const std::string pdf = Pdf("scans.pdf", {PageOf(view_), PageOf(view_)});
  const std::string png = Picture("scan.png", view_);
  const std::string book = Path("book.sqlite");
  const std::string run = "--exam Quiz --book " + book + " " + pdf + " " + png;
  for (int pass = 0; pass < 2; ++pass) {
    const ToolRun r = Grade(run);
    ASSERT_EQ(r.code, 0) << r.err;
    // Only the first run makes the book, and says so.
    EXPECT_EQ(r.err, pass == 0
                         ? "quorvel-grade: note: " + book + ": a new results book was made here\n"
                         : "")
        << "run " << pass;
    size_t counted = 0;
    const auto records = RecordsOf(book, "Quiz", &counted);
    ASSERT_EQ(records.size(), 3u) << "run " << pass;
    EXPECT_EQ(counted, 3u);
    EXPECT_EQ(records[0].source, pdf + "#1");
    EXPECT_EQ(records[1].source, pdf + "#2");
    EXPECT_EQ(records[2].source, png);
  }
  std::string key = kKey;
  key.replace(key.find("\nA 2 1 0\n"), 9, "\nC 2 1 0\n");
  Write("key2.txt", key);
  ASSERT_EQ(Grade("--key " + Path("key2.txt") + " " + run).code, 0);
  size_t counted = 0;
  const auto records = RecordsOf(book, "Quiz", &counted);
  EXPECT_EQ(records.size(), 6u);
  EXPECT_EQ(counted, 3u);
  EXPECT_EQ(records[5].replaces, records[2].id);
  EXPECT_FLOAT_EQ(records[5].score, 8.5f);
}

}  // namespace
