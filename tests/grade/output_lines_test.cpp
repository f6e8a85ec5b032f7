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

// With a form block the line ends in the form read, and a form that is not plainly one bubble
// makes the sheet uncertain: the column says "form", the note says what is wrong with it.
TEST(FormReading, TheLineEndsInTheFormAndAFormInDoubtIsNamed) {
  const std::string check = ": check the sheet by hand";
  const struct {
    const char* what;
    quorvel::FormReading form;
    std::string field;
    std::string column;
    std::string note;
  } cases[] = {
      {"form B", {quorvel::FormMark::kForm, 1, false, 0b10}, "form=B", "", ""},
      {"form A, light",
       {quorvel::FormMark::kForm, 0, true, 0b1},
       "form=A?",
       "form",
       "the form has a mark near the fill threshold" + check},
      {"none", {}, "form=-", "form", "the form is not filled in" + check},
      {"two",
       {quorvel::FormMark::kSeveral, -1, true, 0b11},
       "form=?",
       "form",
       "the form has two or more bubbles filled" + check},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PictureResult r = Graded({}, {});
    r.file = "a.png";
    r.outcome.scoreText = "1.0";
    r.graded.resize(2);
    r.graded[0].markedMask = 1;
    r.formBlock = quorvel::FormBlock{};
    r.form = c.form;
    r.formNeedsLook = quorvel::FormNeedsLook(c.form);
    EXPECT_EQ(quorvel::OutputLine(r, quorvel::StudentColumn::kWithout),
              "a.png\t" + quorvel::StatusOf(r) + "\t1.0\tA -\t" + c.field + "\n");
    EXPECT_EQ(quorvel::UncertainText(r), c.column);
    EXPECT_EQ(quorvel::UncertainNote(r), c.note);
    EXPECT_EQ(r.Uncertain(), !c.column.empty());
    // The CSV row gives the form in a column of its own, before the uncertain one.
    const std::string form = c.field.substr(c.field.find('=') + 1);
    EXPECT_EQ(quorvel::CsvRow(r, 2, quorvel::StudentColumn::kWithout, quorvel::TurnColumn::kWithout,
                              quorvel::FormColumn::kWith),
              "a.png," + quorvel::StatusOf(r) + ",1.0,A,0.0,-,0.0," + form + "," + c.column + "\n");
  }
  EXPECT_EQ(quorvel::CsvHeader(1, quorvel::StudentColumn::kWith, quorvel::TurnColumn::kWith,
                               quorvel::FormColumn::kWith),
            "file,student,status,score,q1,q1_points,turn,form,uncertain\n");
  // A doubtful question and the form together, in one note.
  PictureResult both = Graded({2}, {});
  both.formBlock = quorvel::FormBlock{};
  both.formNeedsLook = true;
  EXPECT_EQ(quorvel::UncertainText(both), "3 form");
  EXPECT_EQ(quorvel::UncertainNote(both),
            "uncertain reading at question 3 (a mark near the fill threshold); the form is not "
            "filled in" +
                check);
  // Without a form block nothing is added.
  PictureResult plain = Graded({}, {});
  plain.file = "p.png";
  EXPECT_EQ(quorvel::OutputLine(plain, quorvel::StudentColumn::kWithout).find("form="),
            std::string::npos);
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
