// The printed report as the teacher sees it: a page drawn into a picture with the same painter
// code as the PDF, its histogram bars and its marked weak question; and the PDF file's pages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QFile>
#include <QGuiApplication>

#include "results/item_analysis.h"
#include "results/report/exam_report.h"
#include "results/report/report_layout.h"
#include "results/score_table.h"
#include "tests/results/pdf_text.h"
#include "tests/results/test_book.h"
#include "ui/i18n/language.h"

namespace quorvel::results::report {
namespace {

constexpr double kDpi = 100.0;
constexpr double kDotsPerMm = kDpi / 25.4;

// A table of scores 0, 1, 1, 3, 3, 3 out of 4 and five questions of which the fourth is weak:
// right for the lowest-scoring sheets only.
ScoreTable SampleTable(int extraRows = 0) {
  ScoreTable t;
  t.exam.name = "期中测验";
  t.exam.templateFile = "sheet.jpg.dat";
  t.key.questions = testing::Key({"A", "B", "C", "D", "-"});
  t.maxScore = 4.0f;
  const std::vector<std::vector<uint8_t>> right = {{0, 0, 0, 0, 0}, {0, 0, 0, 1, 0},
                                                   {1, 0, 0, 0, 0}, {1, 1, 1, 0, 0},
                                                   {1, 1, 1, 0, 0}, {1, 1, 1, 0, 0}};
  for (size_t s = 0; s < right.size() + extraRows; ++s) {
    ScoreRow row;
    row.number = std::to_string(1001 + s);
    row.name = s == 0 ? "张三" : "Student " + std::to_string(s);
    row.right = right[s % right.size()];
    for (size_t q = 0; q < row.right.size(); ++q) {
      row.marked.push_back(row.right[q] ? t.key.questions[q].keyMask : 0);
      row.points.push_back(row.right[q]);
      row.score += row.right[q];
    }
    t.rows.push_back(row);
  }
  return t;
}

QPoint Pixel(double xMm, double yMm) {
  return QPoint(static_cast<int>(xMm * kDotsPerMm), static_cast<int>(yMm * kDotsPerMm));
}

TEST(ReportHistogram, OneBarPerPointUpToTheHighestPossibleScore) {
  const std::vector<HistogramBin> bins = ScoreHistogram({0, 1, 1.5, 3, 3, 4}, 4.0);
  ASSERT_EQ(bins.size(), 5u);
  const int counts[] = {1, 2, 0, 2, 1};  // 1.5 goes with 1; the highest score has a bar of its own
  for (size_t b = 0; b < bins.size(); ++b) EXPECT_EQ(bins[b].count, counts[b]) << b;
  // 26 points: 13 bars of 2, the last from 24 to 26 with 26 in it; 100 points: bars of 10.
  const std::vector<HistogramBin> two = ScoreHistogram({0, 1.5, 2, 25.5, 26}, 26.0);
  ASSERT_EQ(two.size(), 13u);
  EXPECT_EQ(two[0].count, 2);
  EXPECT_EQ(two[1].count, 1);
  EXPECT_EQ(two[12].from, 24.0);
  EXPECT_EQ(two[12].count, 2) << "the top score goes into the last bar";
  const std::vector<HistogramBin> ten = ScoreHistogram({0, 49, 50, 100}, 100.0);
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_EQ(ten[4].count, 1);
  EXPECT_EQ(ten[5].count, 1);
  EXPECT_EQ(ten[9].count, 1);
}

TEST(ReportPage, ShowsEveryBarAtItsHeightAndMarksTheWeakQuestion) {
  const ScoreTable table = SampleTable();
  const ItemAnalysis analysis = AnalyseItems(ItemInputOf(table));
  ASSERT_TRUE(analysis.questions[3].weak);
  ASSERT_FALSE(analysis.questions[0].weak);
  const ReportLayout layout = LayOutReport(table, analysis);
  ASSERT_EQ(layout.pages.size(), 1u);
  // Six sheets are too few for weak marks; this test asks for them from the first sheet.
  const QImage page = RenderReportPage({table, analysis, "2025-01-01 08:00", 0}, layout, 0, kDpi);

  // Scores 0, 1, 1, 3, 3, 3: bars of 1, 2, 0, 3, 0 sheets; the tallest fills the plot.
  const int counts[] = {1, 2, 0, 3, 0};
  const QRectF plot = layout.histogramPlot;
  ASSERT_EQ(layout.bins.size(), 5u);
  const double slot = plot.width() / 5.0;
  for (int b = 0; b < 5; ++b) {
    SCOPED_TRACE("bar " + std::to_string(b));
    const double x = plot.left() + slot * (b + 0.5);
    const double top = plot.bottom() - plot.height() * counts[b] / 3.0;
    const QColor justInside = page.pixelColor(Pixel(x, plot.bottom() - 0.8));
    if (counts[b] == 0) {
      EXPECT_NE(justInside, kBarColour) << "no bar for an empty score";
      continue;
    }
    EXPECT_EQ(justInside, kBarColour);
    EXPECT_EQ(page.pixelColor(Pixel(x, top + 0.8)), kBarColour) << "bar too short";
    EXPECT_NE(page.pixelColor(Pixel(x, top - 0.8)), kBarColour) << "bar too tall";
  }

  // The weak question's row is tinted, the others are not.
  for (const Placed& placed : layout.pages[0]) {
    if (placed.piece != Piece::kItemRow) continue;
    const QColor fill = page.pixelColor(Pixel(placed.rect.left() + 0.4, placed.rect.center().y()));
    EXPECT_EQ(fill == kWeakFill, placed.index == 3) << "question " << placed.index + 1;
  }

  // Text is drawn where the title goes (some dark pixels), none is lost off the page's left.
  const QRectF title = layout.pages[0][0].rect;
  int dark = 0;
  for (int y = Pixel(0, title.top()).y(); y < Pixel(0, title.top() + 9.0).y(); ++y) {
    for (int x = Pixel(title.left(), 0).x(); x < Pixel(title.left() + 60.0, 0).x(); ++x) {
      dark += qGray(page.pixel(x, y)) < 128;
    }
  }
  EXPECT_GT(dark, 100) << "the exam's name is missing from the title";
}

// Whether any item row of page 0 is tinted as weak, and which.
std::vector<int> TintedRows(const ReportInput& input, const ReportLayout& layout) {
  const QImage page = RenderReportPage(input, layout, 0, kDpi);
  std::vector<int> tinted;
  for (const Placed& placed : layout.pages[0]) {
    if (placed.piece != Piece::kItemRow) continue;
    const QColor fill = page.pixelColor(Pixel(placed.rect.left() + 0.4, placed.rect.center().y()));
    if (fill == kWeakFill) tinted.push_back(placed.index);
  }
  return tinted;
}

class LanguageRestorer {
 public:
  ~LanguageRestorer() { UseLanguage(Language::kChinese); }
};

// The report in the window's language, and D, r and weak marks only from the sheets they need:
// below, the columns stay empty and the legend says why.
TEST(ReportPdf, SpeaksTheChosenLanguageAndMarksWeakQuestionsOnlyFromEnoughSheets) {
  struct Case {
    Language language;
    int sheets;  // SampleTable(sheets - 6)
    std::vector<std::string> has;
    std::vector<std::string> hasNot;
  };
  const Case cases[] = {
      {Language::kChinese,
       6,
       {"成绩报告：期中测验", "题目分析", "学号 姓名 班级 分数", "第 1 页，共 1 页",
        "只有 6 份计分的答卷", "份数", "平均分"},
       {"需检查 ", "Results", "Item analysis", "Number"}},
      {Language::kEnglish,
       6,
       {"Results: 期中测验", "Item analysis", "Number Name Class Score", "page 1 of 1",
        "Only 6 counted sheets", "Sheets", "Mean"},
       {"weak ", "成绩报告", "题目分析", "学号"}},
      {Language::kChinese, 24, {"需检查", "区分度"}, {"只有 24 份"}},
      {Language::kEnglish, 24, {"weak", "Discrim."}, {"Only 24"}},
  };
  LanguageRestorer restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sheets) + " sheets, " + c.has[0]);
    ASSERT_TRUE(UseLanguage(c.language));
    const ScoreTable table = SampleTable(c.sheets - 6);
    const ItemAnalysis analysis = AnalyseItems(ItemInputOf(table));
    ASSERT_TRUE(analysis.questions[3].weak);
    const ReportInput input{table, analysis, "today"};
    const ReportLayout layout = LayOutReport(table, analysis);
    const std::vector<int> tinted = TintedRows(input, layout);
    EXPECT_EQ(tinted,
              c.sheets >= kMinSheetsForItemFigures ? std::vector<int>{3} : std::vector<int>{});

    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quorvel_report_lang_" + std::to_string(getpid()) + ".pdf"))
                                 .string();
    std::string error;
    ASSERT_TRUE(WriteReportPdf(input, QString::fromStdString(path), &error)) << error;
    const std::vector<std::string> pages = testing::PdfPages(path);
    std::filesystem::remove(path);
    ASSERT_FALSE(pages.empty());
    std::string all;
    for (const std::string& p : pages) all += p + " ";
    SCOPED_TRACE(all);
    for (const std::string& part : c.has) EXPECT_NE(all.find(part), std::string::npos) << part;
    for (const std::string& part : c.hasNot) EXPECT_EQ(all.find(part), std::string::npos) << part;
  }
}

TEST(ReportPdf, LongClassListRunsOverPagesWithTheirHeads) {
  const ScoreTable table = SampleTable(120);
  const ItemAnalysis analysis = AnalyseItems(ItemInputOf(table));
  const ReportLayout layout = LayOutReport(table, analysis);
  ASSERT_GE(layout.pages.size(), 3u);
  size_t rows = 0;
  for (size_t p = 0; p < layout.pages.size(); ++p) {
    bool sawStudentRow = false;
    for (const Placed& placed : layout.pages[p]) {
      EXPECT_GE(placed.rect.top(), kMarginMm - 1e-9);
      EXPECT_LE(placed.rect.bottom(), kPageHeightMm - kMarginMm + 1e-9);
      if (placed.piece == Piece::kStudentRow) {
        ++rows;
        if (p > 0 && !sawStudentRow) {
          EXPECT_EQ(layout.pages[p][0].piece, Piece::kStudentHeader) << "page " << p + 1;
        }
        sawStudentRow = true;
      }
    }
  }
  EXPECT_EQ(rows, table.rows.size());

  const QString path =
      QString::fromStdString((std::filesystem::temp_directory_path() /
                              ("quorvel_report_" + std::to_string(getpid()) + ".pdf"))
                                 .string());
  std::string error;
  ASSERT_TRUE(WriteReportPdf({table, analysis, "today"}, path, &error)) << error;
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray pdf = file.readAll();
  file.close();
  QFile::remove(path);
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  const qsizetype pages = pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") +
                          pdf.count("/Type /Page ") + pdf.count("/Type /Page/");
  EXPECT_EQ(pages, static_cast<qsizetype>(layout.pages.size()));
}

// The report goes where exports go: through a link to the file it leads to, never over a pipe.
TEST(ReportFiles, WrittenThroughALinkAndNeverOverAPipe) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("quorvel_report_targets_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const ScoreTable table = SampleTable();
  const ReportInput input{table, AnalyseItems(ItemInputOf(table)), "today"};
  for (const char* ext : {"pdf", "png"}) {
    SCOPED_TRACE(ext);
    const std::filesystem::path real = dir / (std::string("real.") + ext);
    const std::filesystem::path link = dir / (std::string("link.") + ext);
    const std::filesystem::path pipe = dir / (std::string("pipe.") + ext);
    testing::WriteFile(real, "old");
    std::filesystem::create_symlink(real, link);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    auto write = [&](const std::filesystem::path& to, std::string& error) {
      const QString file = QString::fromStdString(to.string());
      return std::string(ext) == "pdf" ? WriteReportPdf(input, file, &error)
                                       : WriteReportPng(input, file, kDpi, &error);
    };
    std::string error;
    ASSERT_TRUE(write(link, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testing::ReadFile(real).substr(1, 3), std::string(ext) == "pdf" ? "PDF" : "PNG");
    EXPECT_FALSE(write(pipe, error));
    EXPECT_NE(error.find("a pipe"), std::string::npos) << error;
    EXPECT_EQ(std::filesystem::symlink_status(pipe).type(), std::filesystem::file_type::fifo);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorvel::results::report

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
