// Writes a sheet template (the drawn blank sheet as JPG and its scrambled .dat file) for the
// main window's tests, and draws sheets with a student-number block.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "template/form_block.h"
#include "template/number_columns.h"
#include "template/question_list.h"

// Returns the picture's path, dir + "/" + name. `extraLines` are added to the file as they are
// (plain text, scrambled with the rest): number lines, or broken lines.
QString WriteTemplate(const QString& dir, const quorvel::QuestionList& questions,
                      const char* name = "sheet.jpg",
                      const std::vector<std::string>& extraLines = {});

// The number lines of `columns`, ready for WriteTemplate.
std::vector<std::string> NumberLines(const quorvel::NumberColumns& columns);

// `digits` digit columns to the right of the questions of syn::MakeQuestions(n, 4, 2) on the
// 640 x 480 sheet: 8 x 8 windows like the answer bubbles.
quorvel::NumberColumns MakeNumberColumns(int digits);

// A form block of `forms` bubbles below the digit columns of MakeNumberColumns, 8 x 8 windows.
quorvel::FormBlock MakeFormBlock(int forms);

// Dots in the form bubbles whose bit is set in `filled` (bit f: form f), drawn into a sheet.
void DrawForms(cv::Mat& sheet, const quorvel::FormBlock& block, uint32_t filled);

// The straightened sheet with the answer marks `filled` and, in the number block, one dot per
// character of `number` (its digit in its column).
cv::Mat DrawNumberedSheet(const quorvel::QuestionList& questions,
                          const std::vector<uint32_t>& filled,
                          const quorvel::NumberColumns& columns, const std::string& number);
