// The exports as a spreadsheet program gets them: the CSV file's bytes, and the workbook's sheets
// and cells read back out of the .xlsx archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cmath>
#include <map>

#include "results/csv_export.h"
#include "results/item_analysis.h"
#include "results/roster.h"
#include "results/score_table.h"
#include "results/xlsx_export.h"
#include "tests/results/test_book.h"
#include "tests/results/workbook_cells.h"
#include "tests/results/zip_listing.h"

namespace quorvel::results {
namespace {

namespace fs = std::filesystem;
using testing::Graded;

class ExportTest : public testing::BookTest {
 protected:
  // Two questions (key A, BC; 2 points, 1 for part of BC); 1001 graded twice, 1002 once, two
  // sheets without a readable number.
  void SetUp() override {
    BookTest::SetUp();
    book_ = OpenBook();
    ASSERT_TRUE(book_);
    RosterImport import;
    std::string error;
    ASSERT_TRUE(ImportRoster(*book_,
                             {{"1001", "张三", "一班", 2}, {"1002", "Li, \"Tiger\" Ming", "", 3}},
                             import, &error))
        << error;
    ExamKey key;
    MakeExam(*book_, testing::Key({"A", "BC"}, 2.0f, 1.0f), exam_, key);
    Add(*book_, Graded(exam_, key, "1001", {"B", "BC"}));
    Add(*book_, Graded(exam_, key, "", {"A", "-"}));
    Add(*book_, Graded(exam_, key, "1002", {"A", "C"}));
    Add(*book_, Graded(exam_, key, "1001", {"A", "BC"}));
    Add(*book_, Graded(exam_, key, "10?2", {"AD", "BCD"}));
    ASSERT_TRUE(LoadScoreTable(*book_, exam_, table_, &error)) << error;
  }

  // Writes the table and its analysis as a workbook and reads its entries back.
  void WriteWorkbook(const ItemAnalysis& analysis, std::map<std::string, std::string>& zip,
                     const WorkbookOptions& options = {}) {
    const std::string path = (Dir() / "scores.xlsx").string();
    std::string error;
    ASSERT_TRUE(WriteScoresXlsx(table_, analysis, path, &error, options)) << error;
    ASSERT_TRUE(testing::ReadZip(testing::ReadFile(path), zip));
  }

  std::unique_ptr<Book> book_;
  Exam exam_;
  ScoreTable table_;
};

TEST_F(ExportTest, CsvHasBomHeaderAndOneRowPerStudentAndPerUnnumberedSheet) {
  const std::string path = (Dir() / "scores.csv").string();
  std::string error;
  ASSERT_TRUE(WriteScoresCsv(table_, path, &error)) << error;
  const std::string expected =
      "\xEF\xBB\xBF"
      "number,name,score,q1,q1_points,q2,q2_points\r\n"
      "1001,张三,4.0,A,2.0,BC,2.0\r\n"
      "1002,\"Li, \"\"Tiger\"\" Ming\",3.0,A,2.0,C,1.0\r\n"
      ",,2.0,A,2.0,-,0.0\r\n"
      "10?2,,0.0,AD,0.0,BCD,0.0\r\n";
  EXPECT_EQ(testing::ReadFile(path), expected);
}

struct FieldCase {
  const char* text;
  const char* field;
};

void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.text;
}

class CsvFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CsvFieldTest, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(CsvField(GetParam().text), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvFieldTest,
                         ::testing::Values(FieldCase{"张三", "张三"}, FieldCase{"", ""},
                                           FieldCase{"a,b", "\"a,b\""},
                                           FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                           FieldCase{"two\nlines", "\"two\nlines\""},
                                           FieldCase{"cr\r", "\"cr\r\""}));

class CsvTextFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Text a spreadsheet program would run as a formula gets a leading ', other text is left alone.
TEST_P(CsvTextFieldTest, NeutralisesFormulas) {
  EXPECT_EQ(CsvTextField(GetParam().text), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvTextFieldTest,
    ::testing::Values(FieldCase{"=HYPERLINK(\"http://evil.example/?x\",\"click\")",
                                "\"'=HYPERLINK(\"\"http://evil.example/?x\"\",\"\"click\"\")\""},
                      FieldCase{"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
                      FieldCase{"+1+2", "'+1+2"}, FieldCase{"-2+3", "'-2+3"},
                      FieldCase{"@SUM(A1:A2)", "'@SUM(A1:A2)"}, FieldCase{"\t=1", "'\t=1"},
                      FieldCase{"\r=1", "\"'\r=1\""}, FieldCase{"张三", "张三"},
                      FieldCase{"240115", "240115"}, FieldCase{"a=b", "a=b"}, FieldCase{"", ""},
                      FieldCase{"Li, Ming", "\"Li, Ming\""}));

// The written file: names from the roster and a corrected number that look like formulas reach
// the spreadsheet as text; the scores and points stay plain numbers.
TEST_F(ExportTest, CsvCellsThatLookLikeFormulasAreText) {
  RosterImport import;
  std::string error;
  ASSERT_TRUE(ImportRoster(
      *book_,
      {{"1001", "=HYPERLINK(\"http://x\",\"x\")", "", 2}, {"1002", "=cmd|' /C calc'!A0", "", 3}},
      import, &error))
      << error;
  std::vector<SheetRecord> sheets;
  ASSERT_TRUE(ListSheets(*book_, exam_.id, Pictures::kWithout, sheets, &error)) << error;
  SheetRecord corrected;
  ASSERT_TRUE(CorrectSheet(*book_, sheets[1].id, {"@1003", {1, 0}}, corrected, &error)) << error;
  // The names are looked up again when the table is loaded.
  ScoreTable table;
  ASSERT_TRUE(LoadScoreTable(*book_, exam_, table, &error)) << error;
  const std::string path = (Dir() / "scores.csv").string();
  ASSERT_TRUE(WriteScoresCsv(table, path, &error)) << error;
  const std::string csv = testing::ReadFile(path);
  for (const char* line :
       {"\r\n1001,\"'=HYPERLINK(\"\"http://x\"\",\"\"x\"\")\",4.0,A,2.0,BC,2.0\r\n",
        "\r\n1002,'=cmd|' /C calc'!A0,3.0,A,2.0,C,1.0\r\n", "\r\n'@1003,,2.0,A,2.0,-,0.0\r\n"}) {
    EXPECT_NE(csv.find(line), std::string::npos) << line << "\n" << csv;
  }
}

// An export named by a link writes the file the link leads to and keeps the link; a device, a
// pipe or a folder is refused and left as it was, and nothing is left behind.
TEST_F(ExportTest, ExportTargetsThatAreNotFilesAreRefusedOrWrittenThrough) {
  const ItemAnalysis analysis = AnalyseItems(ItemInputOf(table_));
  const std::vector<std::string> exports = {"csv", "xlsx"};
  for (const std::string& kind : exports) {
    SCOPED_TRACE(kind);
    const fs::path real = Dir() / ("real." + kind);
    testing::WriteFile(real, "old");
    const fs::path link = Dir() / ("link." + kind);
    fs::create_symlink(real, link);
    const fs::path dangling = Dir() / ("dangling." + kind);
    fs::create_symlink(Dir() / "nowhere", dangling);
    const fs::path pipe = Dir() / ("pipe." + kind);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const fs::path device = Dir() / ("null." + kind);  // a copy of /dev/null's node, as root
    const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const fs::path folder = Dir() / ("folder." + kind);
    fs::create_directory(folder);
    auto write = [&](const fs::path& target, std::string& error) {
      return kind == "csv" ? WriteScoresCsv(table_, target.string(), &error)
                           : WriteScoresXlsx(table_, analysis, target.string(), &error);
    };

    std::string error;
    ASSERT_TRUE(write(link, error)) << error;
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(fs::read_symlink(link), real);
    const std::string written = testing::ReadFile(real);
    EXPECT_NE(written, "old");
    EXPECT_EQ(written.substr(0, 2), kind == "csv" ? "\xEF\xBB" : "PK");

    struct Refused {
      fs::path target;
      const char* says;
      fs::file_type type;
    };
    std::vector<Refused> refused = {
        {dangling, "link to a file that does not exist", fs::file_type::symlink},
        {pipe, "a pipe", fs::file_type::fifo},
        {folder, "a folder", fs::file_type::directory}};
    if (haveDevice) refused.push_back({device, "a device", fs::file_type::character});
    for (const Refused& r : refused) {
      SCOPED_TRACE(r.target.string());
      EXPECT_FALSE(write(r.target, error));
      EXPECT_NE(error.find(r.target.string()), std::string::npos) << error;
      EXPECT_NE(error.find(r.says), std::string::npos) << error;
      EXPECT_EQ(fs::symlink_status(r.target).type(), r.type) << "left as it was";
    }
  }
  for (const auto& entry : fs::directory_iterator(Dir())) {
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
  }
}

TEST_F(ExportTest, ExportToAFolderThatDoesNotExistFailsAndLeavesNothing) {
  const fs::path folder = Dir() / "missing";
  std::string error;
  EXPECT_FALSE(WriteScoresCsv(table_, (folder / "s.csv").string(), &error));
  EXPECT_NE(error.find("s.csv"), std::string::npos) << error;
  const ItemAnalysis analysis = AnalyseItems(ItemInputOf(table_));
  EXPECT_FALSE(WriteScoresXlsx(table_, analysis, (folder / "s.xlsx").string(), &error));
  EXPECT_NE(error.find("s.xlsx"), std::string::npos) << error;
  // No half-written files next to the book either.
  for (const auto& entry : fs::directory_iterator(Dir())) {
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
  }
}

TEST_F(ExportTest, WorkbookHoldsScoresItemAnalysisAndKey) {
  const ItemAnalysis analysis = AnalyseItems(ItemInputOf(table_));
  std::map<std::string, std::string> zip;
  ASSERT_NO_FATAL_FAILURE(WriteWorkbook(analysis, zip));
  ASSERT_TRUE(zip.count("xl/workbook.xml"));
  const std::string& workbook = zip["xl/workbook.xml"];
  const size_t scores = workbook.find("name=\"Scores\"");
  const size_t items = workbook.find("name=\"Item analysis\"");
  const size_t key = workbook.find("name=\"Key\"");
  ASSERT_NE(scores, std::string::npos) << workbook;
  ASSERT_NE(items, std::string::npos) << workbook;
  ASSERT_NE(key, std::string::npos) << workbook;
  EXPECT_TRUE(scores < items && items < key) << "sheets in the order scores, items, key";
  for (const char* sheet : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                            "xl/worksheets/sheet3.xml", "xl/sharedStrings.xml"}) {
    ASSERT_TRUE(zip.count(sheet)) << sheet;
  }
  const std::string& strings = zip["xl/sharedStrings.xml"];
  for (const char* text : {"张三", "Li, \"Tiger\" Ming", "10?2", "q2_points", "KR-20",
                           "discrimination", "point-biserial", "BC"}) {
    EXPECT_NE(strings.find(text), std::string::npos) << text << "\n" << strings;
  }
  // Scores are numbers in the cells, not text: 1001's 4, 1002's 3.
  const std::string& sheet1 = zip["xl/worksheets/sheet1.xml"];
  EXPECT_NE(sheet1.find("<c r=\"C2\" s=\"2\"><v>4</v>"), std::string::npos) << sheet1;
  EXPECT_NE(sheet1.find("<c r=\"C3\" s=\"2\"><v>3</v>"), std::string::npos) << sheet1;
  // The figures: four counted sheets, mean (4 + 3 + 2 + 0) / 4 = 2.25.
  const std::string& sheet2 = zip["xl/worksheets/sheet2.xml"];
  EXPECT_NE(sheet2.find("<c r=\"B2\"><v>4</v>"), std::string::npos) << sheet2;
  EXPECT_NE(sheet2.find("<v>2.25</v>"), std::string::npos) << sheet2;
  // The key's points: 2 full, 1 partial for question 2.
  const std::string& sheet3 = zip["xl/worksheets/sheet3.xml"];
  EXPECT_NE(sheet3.find("<c r=\"D3\" s=\"2\"><v>1</v>"), std::string::npos) << sheet3;
}

// Each figure of the workbook under its own heading, read back from the cells: the item
// analysis's right share, discrimination and point-biserial per question, and the key's full,
// partial and wrong points (the fixture's full and partial points differ, as do its
// discrimination and point-biserial figures, so a figure written in a neighbour's column shows).
TEST_F(ExportTest, WorkbookFiguresStandUnderTheirOwnHeadings) {
  const ItemAnalysis analysis = AnalyseItems(ItemInputOf(table_));
  std::map<std::string, std::string> zip;
  WorkbookOptions fromTheFirstSheet;  // the fixture's four sheets are too few by default
  fromTheFirstSheet.minimumSheets = 0;
  ASSERT_NO_FATAL_FAILURE(WriteWorkbook(analysis, zip, fromTheFirstSheet));

  auto expectColumn = [](const std::map<std::string, std::string>& cells, const char* heading,
                         const std::vector<std::optional<double>>& values) {
    SCOPED_TRACE(heading);
    const std::string head = testing::CellWith(cells, heading);
    ASSERT_FALSE(head.empty()) << "no heading";
    for (size_t q = 0; q < values.size(); ++q) {
      const auto it = cells.find(testing::Below(head, static_cast<int>(q) + 1));
      ASSERT_NE(it, cells.end()) << "question " << q + 1;
      if (!values[q]) {
        EXPECT_EQ(it->second, "-") << "question " << q + 1;
      } else {
        EXPECT_NEAR(std::stod(it->second), *values[q], 1e-9) << "question " << q + 1;
      }
    }
  };
  std::vector<std::optional<double>> right;
  std::vector<std::optional<double>> discrimination;
  std::vector<std::optional<double>> pointBiserial;
  bool differ = false;
  for (const QuestionStats& s : analysis.questions) {
    right.push_back(s.shareRight);
    discrimination.push_back(s.discrimination);
    pointBiserial.push_back(s.pointBiserial);
    differ = differ || s.discrimination != s.pointBiserial;
  }
  ASSERT_TRUE(differ) << "the fixture must tell the two figures apart";
  const auto items = testing::WorksheetCells(zip, "xl/worksheets/sheet2.xml");
  expectColumn(items, "right", right);
  expectColumn(items, "discrimination", discrimination);
  expectColumn(items, "point-biserial", pointBiserial);

  std::vector<std::optional<double>> full;
  std::vector<std::optional<double>> partial;
  std::vector<std::optional<double>> wrong;
  for (const KeyQuestion& k : table_.key.questions) {
    ASSERT_NE(k.fullPoints, k.partialPoints);
    full.push_back(k.fullPoints);
    partial.push_back(k.partialPoints);
    wrong.push_back(k.wrongPoints);
  }
  const auto key = testing::WorksheetCells(zip, "xl/worksheets/sheet3.xml");
  expectColumn(key, "full", full);
  expectColumn(key, "partial", partial);
  expectColumn(key, "wrong", wrong);
}

// Four counted sheets are too few for D, r and weak marks: their cells stay "-" and a line below
// the table says why; the words given for another language name the sheets and the headings.
TEST_F(ExportTest, WorkbookLeavesOutDiscriminationBelowTheSheetsItNeedsAndTakesItsWords) {
  ItemAnalysis analysis = AnalyseItems(ItemInputOf(table_));
  ASSERT_EQ(analysis.exam.count, 4);
  ASSERT_LT(analysis.exam.count, kMinSheetsForItemFigures);
  analysis.questions[0].weak = true;  // would be marked if the sheets were enough
  WorkbookOptions options;
  options.texts.itemSheet = "题目分析";
  options.texts.discrimination = "区分度";
  options.texts.weak = "需检查";
  options.texts.tooFew = "只有 4 份";
  std::map<std::string, std::string> zip;
  ASSERT_NO_FATAL_FAILURE(WriteWorkbook(analysis, zip, options));
  EXPECT_NE(zip["xl/workbook.xml"].find("name=\"题目分析\""), std::string::npos);
  const auto items = testing::WorksheetCells(zip, "xl/worksheets/sheet2.xml");
  const std::string head = testing::CellWith(items, "区分度");
  ASSERT_FALSE(head.empty());
  for (size_t q = 0; q < analysis.questions.size(); ++q) {
    const auto cell = items.find(testing::Below(head, static_cast<int>(q) + 1));
    ASSERT_NE(cell, items.end());
    EXPECT_EQ(cell->second, "-") << "question " << q + 1;
  }
  const std::string weakHead = testing::CellWith(items, "需检查");
  ASSERT_FALSE(weakHead.empty());
  EXPECT_EQ(items.count(testing::Below(weakHead, 1)), 0u) << "a weak mark below 20 sheets";
  EXPECT_FALSE(testing::CellWith(items, "只有 4 份").empty());

  // The English default names the counts.
  ASSERT_NO_FATAL_FAILURE(WriteWorkbook(analysis, zip));
  EXPECT_FALSE(
      testing::CellWith(testing::WorksheetCells(zip, "xl/worksheets/sheet2.xml"),
                        "Only 4 counted sheets: discrimination and point-biserial need 20 or more "
                        "to be reliable, so they are not shown and no question is marked weak.")
          .empty());
}

}  // namespace
}  // namespace quorvel::results
