#include "app/stored_key.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "recording/sheet_recorder.h"
#include "results/book.h"
#include "results/exams.h"

bool TakeStoredKey(const std::string& bookPath, const std::string& templatePicture,
                   quorvel::QuestionList& questions, std::string& examName) {
  namespace results = quorvel::results;
  std::error_code fileError;
  // Looking for a key never makes a book.
  if (bookPath.empty() || !std::filesystem::is_regular_file(bookPath, fileError)) return false;
  std::string error;
  std::unique_ptr<results::Book> book =
      results::Book::Open(bookPath, results::BookMode::kRead, &error);
  if (!book) return false;
  examName = quorvel::recording::ExamNameFor(templatePicture);
  results::Exam exam;
  // FindExam also takes a number for a name: only the exam of exactly this name counts.
  if (results::FindExam(*book, examName, exam, &error) != results::Found::kYes ||
      exam.name != examName) {
    return false;
  }
  std::string hash;
  if (!results::TemplateFingerprint(templatePicture + ".dat", hash, &error) ||
      hash != exam.templateHash) {
    return false;
  }
  results::ExamKey key;
  if (!results::LatestKey(*book, exam.id, key, &error)) return false;
  if (key.questions.size() != questions.size() ||
      std::none_of(key.questions.begin(), key.questions.end(),
                   [](const results::KeyQuestion& q) { return q.keyMask != 0; })) {
    return false;
  }
  for (size_t i = 0; i < questions.size(); ++i) {
    questions[i].keyMask = key.questions[i].keyMask;
    questions[i].fullScore = key.questions[i].fullPoints;
    questions[i].partialScore = key.questions[i].partialPoints;
    questions[i].wrongScore = key.questions[i].wrongPoints;
  }
  return true;
}
