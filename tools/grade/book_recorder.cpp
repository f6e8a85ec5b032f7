#include "tools/grade/book_recorder.h"

#include <filesystem>

#include "engine/reading_confidence.h"
#include "results/picture/sheet_picture.h"
#include "results/sheets.h"

namespace quorvel {

bool PrepareSheetForBook(const cv::Mat& sheet, const QuestionList& graded,
                         const FrameOutcome& outcome, SheetForBook& out, std::string* error) {
  out.uncertain.clear();
  for (const QuestionReading& q : ReadConfidence(graded, outcome).questions) {
    out.uncertain.push_back(q.uncertain);
  }
  return results::EncodeSheetPicture(sheet, out.png, error);
}

std::unique_ptr<BookRecorder> BookRecorder::Open(const std::string& bookPath,
                                                 const std::string& examName,
                                                 const std::string& templatePath,
                                                 const QuestionList& questions,
                                                 std::string* error) {
  auto recorder = std::unique_ptr<BookRecorder>(new BookRecorder);
  recorder->book_ = results::Book::Open(bookPath, results::BookMode::kWrite, error);
  if (!recorder->book_) return nullptr;
  std::string hash;
  if (!results::TemplateFingerprint(templatePath, hash, error) ||
      !results::OpenExam(*recorder->book_, examName,
                         std::filesystem::path(templatePath).filename().string(), hash,
                         recorder->exam_, error) ||
      !results::RecordKey(*recorder->book_, recorder->exam_.id, results::KeyOf(questions),
                          recorder->key_, error)) {
    return nullptr;
  }
  return recorder;
}

bool BookRecorder::Record(const std::string& source, const QuestionList& graded, float score,
                          SheetForBook sheet, std::string* error) {
  results::SheetRecord record = results::RecordOfGrading(exam_, key_, graded, score, source);
  for (size_t i = 0; i < record.answers.size() && i < sheet.uncertain.size(); ++i) {
    record.answers[i].uncertain = sheet.uncertain[i];
  }
  record.png = std::move(sheet.png);
  return results::AddSheet(*book_, record, error);
}

}  // namespace quorvel
