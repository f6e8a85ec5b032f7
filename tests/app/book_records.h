// Reading back what a window run wrote into its results book, for the app tests.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "results/book.h"
#include "results/exams.h"
#include "results/sheets.h"

// Every record of every exam in the book at path (the book opened for reading).
inline std::vector<quorvel::results::SheetRecord> RecordsIn(const QString& path) {
  std::vector<quorvel::results::SheetRecord> all;
  std::string error;
  auto book =
      quorvel::results::Book::Open(path.toStdString(), quorvel::results::BookMode::kRead, &error);
  if (!book) return all;
  std::vector<quorvel::results::ExamSummary> exams;
  quorvel::results::ListExams(*book, exams, &error);
  for (const auto& e : exams) {
    std::vector<quorvel::results::SheetRecord> sheets;
    quorvel::results::ListSheets(*book, e.exam.id, quorvel::results::Pictures::kWithout, sheets,
                                 &error);
    all.insert(all.end(), sheets.begin(), sheets.end());
  }
  return all;
}
