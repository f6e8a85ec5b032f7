// What the grader says of an uncertain reading: the CSV file's uncertain column, the line on
// standard error, and the summary line that counts such sheets.
#include <gtest/gtest.h>

#include "tools/grade/output_lines.h"

namespace {

using quorvel::PictureResult;

PictureResult Graded(std::vector<int> questions, std::vector<int> digits) {
  PictureResult r;
  r.readable = true;
  r.outcome.located = true;
  r.uncertainQuestions = std::move(questions);
  r.uncertainDigits = std::move(digits);
  return r;
}

TEST(UncertainReading, TheColumnAndTheLineNameQuestionsAndDigits) {
  struct Case {
    PictureResult result;
    std::string column;
    std::string note;
  };
  const std::string check = " (a mark near the fill threshold): check the sheet by hand";
  const Case cases[] = {
      {Graded({}, {}), "", ""},
      {Graded({2}, {}), "3", "uncertain reading at question 3" + check},
      {Graded({2, 16}, {}), "3 17", "uncertain reading at questions 3, 17" + check},
      {Graded({}, {1}), "d2", "uncertain reading at student-number digit 2" + check},
      {Graded({0}, {0, 5}), "1 d1 d6",
       "uncertain reading at question 1 and student-number digits 1, 6" + check},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quorvel::UncertainText(c.result), c.column);
    EXPECT_EQ(quorvel::UncertainNote(c.result), c.note) << c.column;
  }
  // The column is the row's last field, after the turn.
  const PictureResult r = Graded({4}, {2});
  EXPECT_EQ(quorvel::CsvRow(r, 0, quorvel::StudentColumn::kWith, quorvel::TurnColumn::kWith),
            ",,,,0,5 d3\n");
  EXPECT_EQ(quorvel::CsvHeader(1, quorvel::StudentColumn::kWithout, quorvel::TurnColumn::kWith),
            "file,status,score,q1,q1_points,turn,uncertain\n");
}

// A picture's file name or a number read that starts like a formula stays text in a spreadsheet;
// other fields are written as they are.
TEST(CsvRow, FormulaLikeFieldsStayText) {
  PictureResult r = Graded({}, {});
  r.file = "=HYPERLINK(\"http://x\",\"a\").jpg";
  r.number.number = "+2417";
  EXPECT_EQ(quorvel::CsvRow(r, 0, quorvel::StudentColumn::kWith, quorvel::TurnColumn::kWithout),
            "\"'=HYPERLINK(\"\"http://x\"\",\"\"a\"\").jpg\",'+2417,,,\n");
  r.file = "sheet-01.jpg";
  r.number.number = "2417";
  EXPECT_EQ(quorvel::CsvRow(r, 0, quorvel::StudentColumn::kWith, quorvel::TurnColumn::kWithout),
            "sheet-01.jpg,2417,,,\n");
}

TEST(UncertainReading, TheSummaryCountsTheSheets) {
  struct Case {
    quorvel::RunCounts counts;
    bool csv;
    std::string line;
  };
  const Case cases[] = {
      {{1, 1, 0, 0, 0}, false, "1 picture: 1 graded"},
      {{9, 6, 1, 2, 1},
       true,
       "9 pictures: 6 graded, 1 of them uncertain (check it by hand: the CSV file's uncertain "
       "column names the questions); 2 without a sheet graded; 1 with an error"},
      {{3, 3, 2, 0, 0},
       false,
       "3 pictures: 3 graded, 2 of them uncertain (check them by hand: the lines above name the "
       "questions)"},
  };
  for (const Case& c : cases) EXPECT_EQ(quorvel::SummaryLine(c.counts, c.csv), c.line);
}

}  // namespace
