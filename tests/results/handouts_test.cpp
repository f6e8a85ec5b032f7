// The slips and the key as the teacher prints them: the PDF read back page by page, and a slip
// drawn into a picture to see the sheet's stored picture on it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

#include "results/report/exam_report.h"
#include "results/report/handouts.h"
#include "results/score_table.h"
#include "tests/results/pdf_text.h"
#include "tests/results/test_book.h"
#include "ui/i18n/language.h"

namespace quorvel::results::report {
namespace {

using testing::PdfPages;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A black picture the size of a small sheet, as a record keeps it.
std::vector<unsigned char> BlackPng() {
  QImage image(100, 140, QImage::Format_Grayscale8);
  image.fill(0);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

class Handouts : public testing::BookTest {
 protected:
  // The exam "Quiz" with key A, BD, C (one point each) and three students; 1002 graded twice.
  void SetUp() override {
    BookTest::SetUp();
    book_ = OpenBook();
    ASSERT_TRUE(book_);
    std::string error;
    ASSERT_TRUE(OpenExam(*book_, "Quiz", "quiz.jpg.dat", "fnv1a64:5", exam_, &error)) << error;
    ASSERT_TRUE(RecordKey(*book_, exam_.id, testing::Key({"A", "BD", "C"}), key_, &error)) << error;
    struct Student {
      const char* number;
      const char* name;
      std::vector<std::string> marks;
    };
    for (const Student& s :
         {Student{"1001", "张三", {"A", "BD", "C"}}, Student{"1002", "Li Si", {"B", "B", "-"}},
          Student{"1002", "Li Si", {"A", "B", "C"}},
          Student{"1003", "Wang Wu", {"C", "BD", "-"}}}) {
      SheetRecord record = testing::Graded(exam_, key_, s.number, s.marks);
      record.studentName = s.name;
      if (std::string(s.number) == "1001") record.png = BlackPng();
      Add(*book_, record);
    }
    ASSERT_TRUE(LoadScoreTable(*book_, exam_, table_, &error)) << error;
  }
  std::string Path(const std::string& name) const { return (Dir() / name).string(); }

  std::unique_ptr<Book> book_;
  Exam exam_;
  ExamKey key_;
  ScoreTable table_;
};

// The words of the slips and the key in each language the program speaks, and words of the
// other language that must not stand on its pages.
struct PageWords {
  Language language;
  const char* slip;
  const char* number;  // "1001" follows
  const char* heads;
  const char* keyTitle;
  const char* keyHeads;
  const char* other;  // of the other language
};

const PageWords kPageWords[] = {
    {Language::kChinese, "成绩条", "学号 ", "题 作答 答案 得分", "答案：Quiz", "题 答案 全对 部分",
     "Answer"},
    {Language::kEnglish, "Result slip", "Number ", "Q Answer Key Points", "Answer key: Quiz",
     "Q Key Full Part", "学号"},
};

class LanguageRestorer {
 public:
  ~LanguageRestorer() { UseLanguage(Language::kChinese); }
};

TEST_F(Handouts, SlipsAndKeyAreInTheChosenLanguage) {
  LanguageRestorer restore;
  for (const PageWords& words : kPageWords) {
    SCOPED_TRACE(words.slip);
    ASSERT_TRUE(UseLanguage(words.language));
    SlipsInput input{table_, {}, "2025-06-01 10:00"};
    std::string error;
    ASSERT_TRUE(WriteSlipsPdf(input, QString::fromStdString(Path("slips.pdf")), &error)) << error;
    const std::vector<std::string> slips = PdfPages(Path("slips.pdf"));
    ASSERT_EQ(slips.size(), 3u);
    SCOPED_TRACE(slips[0]);
    EXPECT_TRUE(Has(slips[0], words.slip));
    EXPECT_TRUE(Has(slips[0], std::string(words.number) + "1001"));
    EXPECT_TRUE(Has(slips[0], words.heads));
    EXPECT_FALSE(Has(slips[0], words.other));
    ASSERT_TRUE(WriteKeyPdf(table_, "today", QString::fromStdString(Path("key.pdf")), &error))
        << error;
    const std::vector<std::string> key = PdfPages(Path("key.pdf"));
    ASSERT_EQ(key.size(), 1u);
    EXPECT_TRUE(Has(key[0], words.keyTitle)) << key[0];
    EXPECT_TRUE(Has(key[0], words.keyHeads)) << "key page: " << key[0];
    EXPECT_FALSE(Has(key[0], words.other)) << key[0];
  }
}

TEST_F(Handouts, OneSlipPerStudentWithNameNumberScoreAndEveryQuestion) {
  SlipsInput input{table_, {}, "2025-06-01 10:00"};
  std::string error;
  ASSERT_TRUE(LoadSlipPictures(*book_, table_, input.pictures, &error)) << error;
  ASSERT_TRUE(WriteSlipsPdf(input, QString::fromStdString(Path("slips.pdf")), &error)) << error;
  const std::vector<std::string> pages = PdfPages(Path("slips.pdf"));
  ASSERT_EQ(pages.size(), 3u) << "one page per student, the regraded one once";
  struct Expect {
    const char* name;
    const char* number;
    const char* score;
    const char* notOn;  // another student's name, not on this page
  };
  const Expect expected[] = {{"张三", "1001", "3.0 / 3.0", "Li Si"},
                             {"Li Si", "1002", "2.0 / 3.0", "Wang Wu"},
                             {"Wang Wu", "1003", "1.0 / 3.0", "张三"}};
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1) + ":\n" + pages[p]);
    EXPECT_TRUE(Has(pages[p], expected[p].name));
    EXPECT_TRUE(Has(pages[p], expected[p].number));
    EXPECT_TRUE(Has(pages[p], expected[p].score));
    EXPECT_FALSE(Has(pages[p], expected[p].notOn));
    EXPECT_TRUE(Has(pages[p], "Quiz"));
  }
  // Li Si's answers beside the key: B under A, B under BD, nothing under C.
  EXPECT_TRUE(Has(pages[1], "BD")) << pages[1];

  // The stored picture is on the slip of the student whose sheet it is, and only there.
  constexpr double kDotsPerMm = 60.0 / 25.4;
  auto darkShare = [&](int row) {
    QImage page(static_cast<int>(210 * kDotsPerMm), static_cast<int>(297 * kDotsPerMm),
                QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    DrawSlipPage(painter, input, row, kDotsPerMm);
    painter.end();
    // The middle of the room right of the questions.
    int dark = 0;
    int all = 0;
    for (int y = static_cast<int>(100 * kDotsPerMm); y < static_cast<int>(140 * kDotsPerMm); ++y) {
      for (int x = static_cast<int>(110 * kDotsPerMm); x < static_cast<int>(150 * kDotsPerMm);
           ++x) {
        dark += qGray(page.pixel(x, y)) < 64;
        ++all;
      }
    }
    return static_cast<double>(dark) / all;
  };
  EXPECT_GT(darkShare(0), 0.95) << "the sheet's picture is missing";
  EXPECT_LT(darkShare(1), 0.05) << "a picture where the sheet has none";
}

// A student of form B (questions 1 and 2 of Quiz swapped) gets a slip in the order of form B,
// with the form named and no word of an earlier key.
TEST_F(Handouts, SlipOfAnotherFormFollowsThatFormsQuestions) {
  std::vector<KeyQuestion> b = testing::Key({"BD", "A", "C"});
  b[0].baseQuestion = 1;
  b[1].baseQuestion = 0;
  b[2].baseQuestion = 2;
  ExamKey keyB;
  std::string error;
  ASSERT_TRUE(RecordFormKey(*book_, exam_.id, 1, b, keyB, &error)) << error;
  SheetRecord record = testing::Graded(exam_, keyB, "1004", {"BD", "C", "C"});
  record.form = 1;
  record.studentName = "Zhao Liu";
  Add(*book_, record);
  ASSERT_TRUE(LoadScoreTable(*book_, exam_, table_, &error)) << error;
  SlipsInput input{table_, {}, "2025-06-01 10:00"};
  ASSERT_TRUE(WriteSlipsPdf(input, QString::fromStdString(Path("slips.pdf")), &error)) << error;
  const std::vector<std::string> pages = PdfPages(Path("slips.pdf"));
  ASSERT_EQ(pages.size(), 4u);
  const std::string& slip = pages[3];
  EXPECT_TRUE(Has(slip, "Zhao Liu")) << slip;
  EXPECT_TRUE(Has(slip, "卷型 B")) << slip;
  EXPECT_TRUE(Has(slip, "2.0 / 3.0")) << slip;
  EXPECT_TRUE(Has(slip, "1 BD BD 1.0 2 C A 0.0 3 C C 1.0")) << slip;
  EXPECT_FALSE(Has(slip, "earlier key")) << slip;
  EXPECT_FALSE(Has(pages[0], "卷型")) << pages[0];  // read without a form mark

  // The report's class list names the form beside the class.
  const ItemAnalysis analysis = AnalyseItems(ItemInputOf(table_));
  ASSERT_TRUE(
      WriteReportPdf({table_, analysis, "today"}, QString::fromStdString(Path("r.pdf")), &error))
      << error;
  std::string report;
  for (const std::string& page : PdfPages(Path("r.pdf"))) report += page;
  EXPECT_TRUE(Has(report, "1004 Zhao Liu 卷型 B 2.0")) << report;
  EXPECT_TRUE(Has(report, "1001 张三 3.0")) << report;
}

TEST_F(Handouts, KeyPageListsEveryQuestionsLettersAndPoints) {
  LanguageRestorer restore;
  ASSERT_TRUE(UseLanguage(Language::kEnglish));
  std::string error;
  ASSERT_TRUE(WriteKeyPdf(table_, "today", QString::fromStdString(Path("key.pdf")), &error))
      << error;
  const std::vector<std::string> pages = PdfPages(Path("key.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  SCOPED_TRACE(pages[0]);
  EXPECT_TRUE(Has(pages[0], "Answer key: Quiz"));
  for (const char* row : {"1 A 1.0 0.0 0.0", "2 BD 1.0 0.0 0.0", "3 C 1.0 0.0 0.0"}) {
    EXPECT_TRUE(Has(pages[0], row)) << row;
  }

  // A long key runs over pages, every question once.
  table_.key.questions = testing::Key(std::vector<std::string>(300, "D"));
  table_.key.questions[249].keyMask = testing::Mask("AB");
  ASSERT_TRUE(WriteKeyPdf(table_, "today", QString::fromStdString(Path("long.pdf")), &error))
      << error;
  const std::vector<std::string> longPages = PdfPages(Path("long.pdf"));
  ASSERT_EQ(static_cast<int>(longPages.size()), KeyPageCount(table_));
  ASSERT_GE(longPages.size(), 3u);
  std::string all;
  for (const std::string& page : longPages) all += page;
  EXPECT_TRUE(Has(all, "250 AB ")) << all;
  EXPECT_TRUE(Has(all, "300 D ")) << all;
}

}  // namespace
}  // namespace quorvel::results::report
