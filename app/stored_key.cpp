#include "app/stored_key.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "recording/sheet_recorder.h"
#include "results/book.h"
#include "results/exams.h"

namespace {

// A key of the book as the key file's form of it: letters and points, the map and the orders.
quorvel::FormKey FormKeyOf(const quorvel::results::ExamKey& key) {
  quorvel::FormKey form;
  form.form = key.form;
  for (size_t i = 0; i < key.questions.size(); ++i) {
    const quorvel::results::KeyQuestion& q = key.questions[i];
    form.entries.push_back({q.keyMask, q.fullPoints, q.partialPoints, q.wrongPoints, 0});
    if (q.baseQuestion >= 0) form.questionMap.push_back(q.baseQuestion);
    if (!q.optionOrder.empty()) form.optionOrders.push_back({static_cast<int>(i), q.optionOrder});
  }
  if (form.questionMap.size() != key.questions.size()) form.questionMap.clear();
  return form;
}

}  // namespace

bool TakeStoredKey(const std::string& bookPath, const std::string& templatePicture,
                   quorvel::QuestionList& questions, std::string& examName,
                   quorvel::ExamKeys* forms) {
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
  if (forms) {
    forms->forms = {FormKeyOf(key)};
    std::vector<results::ExamKey> keys;
    if (results::LatestKeys(*book, exam.id, keys, &error)) {
      for (const results::ExamKey& k : keys) {
        if (k.form > 0 && k.questions.size() == questions.size()) {
          forms->forms.push_back(FormKeyOf(k));
        }
      }
    }
  }
  return true;
}
