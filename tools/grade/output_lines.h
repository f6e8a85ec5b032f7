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

// The CSV file's first line for `questions` questions.
std::string CsvHeader(size_t questions, StudentColumn student, TurnColumn turn);

// The picture's status as its line and row give it ("unreadable" for a file that is no picture).
std::string StatusOf(const PictureResult& r);

// The picture's CSV row: file, [student,] status, score, letters and points per question[, turn].
std::string CsvRow(const PictureResult& r, size_t questions, StudentColumn student,
                   TurnColumn turn);

// The picture's output line: file, status, score and letters, tab-separated, with the student
// number and a quarter turn after them when there are any.
std::string OutputLine(const PictureResult& r, StudentColumn student);

}  // namespace quorvel
