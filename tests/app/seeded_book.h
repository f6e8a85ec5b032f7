// A results book that is not fresh: other exams with several keys each, so that in a test's own
// exam neither the exam's number nor its key's number is 1, and a key number taken from the
// wrong place (the exam's number, another exam's key) shows.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "results/book.h"
#include "results/exams.h"

// Makes the book at path (when missing) with two other exams, "other-a" with three keys and
// "other-b" with two. False when the book refused.
inline bool SeedOtherExams(const QString& path) {
  namespace results = quorvel::results;
  std::string error;
  std::unique_ptr<results::Book> book =
      results::Book::Open(path.toStdString(), results::BookMode::kWrite, &error);
  if (!book) return false;
  const char* const names[] = {"other-a", "other-b"};
  const int keys[] = {3, 2};
  for (int e = 0; e < 2; ++e) {
    results::Exam exam;
    const std::string hash = "fnv1a64:000000000000000" + std::to_string(e + 1);
    if (!results::OpenExam(*book, names[e], std::string(names[e]) + ".jpg.dat", hash, exam,
                           &error)) {
      return false;
    }
    for (int k = 0; k < keys[e]; ++k) {
      // Keys that differ, so that each is kept as a key of its own.
      std::vector<results::KeyQuestion> key(5, results::KeyQuestion{1, 1.0f, 0.0f, 0.0f, 4});
      key[0].keyMask = 1 << k;
      results::ExamKey kept;
      if (!results::RecordKey(*book, exam.id, key, kept, &error)) return false;
    }
  }
  return true;
}

// The record's key is a key of the record's exam with exactly these questions.
inline bool RecordHasKey(const QString& path, const quorvel::results::SheetRecord& record,
                         const quorvel::QuestionList& questions) {
  namespace results = quorvel::results;
  std::string error;
  std::unique_ptr<results::Book> book =
      results::Book::Open(path.toStdString(), results::BookMode::kRead, &error);
  results::ExamKey key;
  return book && results::ReadKey(*book, record.keyId, key, &error) &&
         key.examId == record.examId && key.questions == results::KeyOf(questions);
}
