// How quorvel-grade writes a graded picture: its line on standard output and its CSV row.
#pragma once

#include <cstddef>
#include <string>

#include "tools/grade/picture_file.h"

namespace quorvel {

// Templates with student-number digits add a `student` column after the file and a
// "student NUMBER" field at the end of the output line; others keep the plain form.
enum class StudentColumn { kWithout, kWith };
// Templates with an orientation mark add a last column, `turn`: the degrees a graded picture was
// turned clockwise to show its sheet as printed (0, 90, 180 or 270).
enum class TurnColumn { kWithout, kWith };
// Templates with a form block add a column `form` after it: the form read (FormText: "B", "B?"
// near the threshold, "-" for none, "?" for two or more).
enum class FormColumn { kWithout, kWith };

// The CSV file's first line for `questions` questions.
std::string CsvHeader(size_t questions, StudentColumn student, TurnColumn turn,
                      FormColumn form = FormColumn::kWithout);

// The picture's status as its line and row give it ("unreadable" for a file that is no picture).
std::string StatusOf(const PictureResult& r);

// The picture's CSV row: file, [student,] status, score, letters and points per question[, turn]
// [, form], and last the uncertain column (UncertainText).
std::string CsvRow(const PictureResult& r, size_t questions, StudentColumn student, TurnColumn turn,
                   FormColumn form = FormColumn::kWithout);

// What a graded sheet was read unsure of, as its uncertain column gives it: the questions by
// number and the student-number digits as d1, d2, ... ("3 17 d2"); empty for a sure reading.
std::string UncertainText(const PictureResult& r);

// What a run did, for its summary line.
struct RunCounts {
  size_t pictures = 0;    // pictures and PDF pages given
  size_t graded = 0;      // a sheet found and graded
  size_t uncertain = 0;   // of those, read unsure somewhere (UncertainText not empty)
  size_t notLocated = 0;  // read, but no sheet graded (not found, portrait, covered, ...)
  size_t unread = 0;      // not read at all, or with an error (unreadable, not recorded, ...)
};

// The run's summary for standard error, without the program's name and the line end:
// "9 pictures: 6 graded, 2 of them uncertain (...); 3 without a sheet".
std::string SummaryLine(const RunCounts& counts, bool csv);

// The line on standard error for a sheet read unsure, without the program's name and line end;
// empty for a sure reading.
std::string UncertainNote(const PictureResult& r);

// The picture's output line: file, status, score and letters, tab-separated, with the student
// number and a quarter turn after them when there are any, and last "form=B" (FormText) when the
// template has a form block.
std::string OutputLine(const PictureResult& r, StudentColumn student);

}  // namespace quorvel
