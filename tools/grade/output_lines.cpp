#include "tools/grade/output_lines.h"

#include "engine/frame_pipeline.h"
#include "results/csv_export.h"
#include "template/answer_letters.h"

namespace quorvel {

std::string CsvHeader(size_t questions, StudentColumn student, TurnColumn turn, FormColumn form) {
  std::string line =
      student == StudentColumn::kWith ? "file,student,status,score" : "file,status,score";
  for (size_t i = 1; i <= questions; ++i) {
    line += ",q" + std::to_string(i) + ",q" + std::to_string(i) + "_points";
  }
  if (turn == TurnColumn::kWith) line += ",turn";
  if (form == FormColumn::kWith) line += ",form";
  return line + ",uncertain\n";
}

std::string StatusOf(const PictureResult& r) {
  return r.readable ? r.outcome.statusText : "unreadable";
}

std::string CsvRow(const PictureResult& r, size_t questions, StudentColumn student, TurnColumn turn,
                   FormColumn form) {
  // A file or a number that starts like a formula stays text in a spreadsheet.
  std::string line = results::CsvTextField(r.file) + ",";
  if (student == StudentColumn::kWith) line += results::CsvTextField(r.number.number) + ",";
  line += results::CsvField(StatusOf(r)) + ",";
  if (r.outcome.located) line += r.outcome.scoreText;
  for (size_t i = 0; i < questions; ++i) {
    line += ",";
    if (r.outcome.located && i < r.graded.size()) {
      line +=
          MaskToLettersOrDash(r.graded[i].markedMask) + "," + FormatScore(r.graded[i].gainedScore);
    } else {
      line += ",";
    }
  }
  if (turn == TurnColumn::kWith) {
    line += ",";
    if (r.outcome.located) line += std::to_string(TurnDegrees(r));
  }
  if (form == FormColumn::kWith) {
    line += ",";
    if (r.outcome.located) line += results::CsvField(FormText(r.form));
  }
  return line + "," + UncertainText(r) + "\n";
}

std::string UncertainText(const PictureResult& r) {
  std::string text;
  auto add = [&text](const std::string& item) { text += (text.empty() ? "" : " ") + item; };
  for (const int q : r.uncertainQuestions) add(std::to_string(q + 1));
  for (const int d : r.uncertainDigits) add("d" + std::to_string(d + 1));
  if (r.formNeedsLook) add("form");
  return text;
}

std::string SummaryLine(const RunCounts& c, bool csv) {
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string line =
      count(c.pictures, "picture", "pictures") + ": " + std::to_string(c.graded) + " graded";
  if (c.uncertain > 0) {
    line += ", " + std::to_string(c.uncertain) + " of them uncertain (check " +
            (c.uncertain == 1 ? "it" : "them") + " by hand: " +
            (csv ? "the CSV file's uncertain column names" : "the lines above name") +
            " the questions)";
  }
  if (c.notLocated > 0) line += "; " + std::to_string(c.notLocated) + " without a sheet graded";
  if (c.unread > 0) line += "; " + std::to_string(c.unread) + " with an error";
  return line;
}

std::string UncertainNote(const PictureResult& r) {
  if (!r.outcome.located || !r.Uncertain()) return "";
  std::string where;
  if (!r.uncertainQuestions.empty()) {
    where = r.uncertainQuestions.size() == 1 ? "question" : "questions";
    for (size_t i = 0; i < r.uncertainQuestions.size(); ++i) {
      where += (i == 0 ? " " : ", ") + std::to_string(r.uncertainQuestions[i] + 1);
    }
  }
  if (!r.uncertainDigits.empty()) {
    where += where.empty() ? "" : " and ";
    where += r.uncertainDigits.size() == 1 ? "student-number digit" : "student-number digits";
    for (size_t i = 0; i < r.uncertainDigits.size(); ++i) {
      where += (i == 0 ? " " : ", ") + std::to_string(r.uncertainDigits[i] + 1);
    }
  }
  std::string note;
  if (!where.empty()) {
    note = "uncertain reading at " + where + " (a mark near the fill threshold)";
  }
  if (r.formNeedsLook) {
    note += note.empty() ? "the form" : "; the form";
    note += r.form.mark == FormMark::kBlank     ? " is not filled in"
            : r.form.mark == FormMark::kSeveral ? " has two or more bubbles filled"
                                                : " has a mark near the fill threshold";
  }
  return note + ": check the sheet by hand";
}

std::string OutputLine(const PictureResult& r, StudentColumn student) {
  std::string line = r.file + "\t" + StatusOf(r);
  if (r.outcome.located) {
    line += "\t" + r.outcome.scoreText + "\t";
    for (size_t i = 0; i < r.graded.size(); ++i) {
      if (i > 0) line += ' ';
      line += MaskToLettersOrDash(r.graded[i].markedMask);
    }
    if (student == StudentColumn::kWith) {
      line += "\tstudent " + (r.number.number.empty() ? std::string("-") : r.number.number);
    }
    // A quarter turn is named on the line; the half turn only in the note, as it always was.
    if (r.quarterTurn != 0) line += "\tturned " + std::to_string(r.quarterTurn);
    if (r.formBlock) line += "\tform=" + FormText(r.form);
  }
  return line + "\n";
}

}  // namespace quorvel
