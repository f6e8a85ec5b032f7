// What the teacher hands out after an exam: a result slip per student (name, number, score, per
// question the answer, the key and the points, and the sheet's stored picture), and the answer
// key as a page. PDF, A4; drawn with QPainter like the report, so they need a QGuiApplication.
#pragma once

#include <string>
#include <vector>

#include <QImage>
#include <QRectF>
#include <QString>

#include "results/book.h"
#include "results/score_table.h"

class QPainter;

namespace quorvel::results::report {

struct SlipsInput {
  const ScoreTable& table;
  std::vector<QImage> pictures;  // per row of the table, the sheet's picture (may be null)
  std::string printed;           // when the slips were made
};

// The stored picture of every row's sheet (a null picture where a sheet has none).
bool LoadSlipPictures(Book& book, const ScoreTable& table, std::vector<QImage>& pictures,
                      std::string* error);

// One table of questions set out in blocks side by side: the head of each block and the row of
// each question, in millimetres.
struct QuestionGrid {
  std::vector<QRectF> heads;  // per block
  std::vector<QRectF> rows;   // per question
};
// `count` questions in `blocks` blocks of `blockMm` width from the top-left of `area`, rows of
// at most `rowMm` and less when they would not fit the area's height.
QuestionGrid LayOutQuestionGrid(int count, const QRectF& area, int blocks, double blockMm,
                                double rowMm);

// The slip of row `row`: the page drawn at `dotsPerMm`.
void DrawSlipPage(QPainter& painter, const SlipsInput& input, int row, double dotsPerMm);

// One page per row of the table, whole or not at all.
bool WriteSlipsPdf(const SlipsInput& input, const QString& path, std::string* error);

// The pages of the key: questions with their key letters and points.
int KeyPageCount(const ScoreTable& table);
void DrawKeyPage(QPainter& painter, const ScoreTable& table, const std::string& printed, int page,
                 double dotsPerMm);
bool WriteKeyPdf(const ScoreTable& table, const std::string& printed, const QString& path,
                 std::string* error);

}  // namespace quorvel::results::report
