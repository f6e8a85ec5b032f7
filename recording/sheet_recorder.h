// Keeps the sheets a reading run confirms in the results book: one record per confirmed sheet,
// under the exam of the loaded template and with the key as it was when the sheet was read. A
// numbered sheet shown again with the same answers is not recorded a second time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/reading_confidence.h"
#include "results/book.h"
#include "results/exams.h"
#include "results/sheets.h"
#include "template/question_list.h"

namespace quorvel::recording {

// The exam a template's sheets go to unless the teacher names another: the template picture's
// file name without folder and extension ("exams/math.jpg" gives "math").
std::string ExamNameFor(const std::string& templatePicturePath);

enum class RecordResult {
  kRecorded,         // a new record is in the book
  kAlreadyRecorded,  // the latest record of this student number has the same answers
  kFailed,           // nothing was saved; the error says why
};

class SheetRecorder {
 public:
  // Opens the exam `examName` (made on first use) for the template file at templatePath and keeps
  // the key and points of `questions` for it. nullptr with the reason in error when the book
  // refuses (another template under that name, a full disk, ...). The book must outlive the
  // recorder; calls on it must not overlap with other users of the same Book object.
  static std::unique_ptr<SheetRecorder> Open(results::Book& book, const std::string& examName,
                                             const std::string& templatePath,
                                             const QuestionList& questions, std::string* error);

  // Records a confirmed sheet: its marks, the points they earn with the exam's key, which
  // questions were uncertain, its number and the straightened picture (may be empty). `record`
  // receives what was saved, or for kAlreadyRecorded the record that already holds the sheet.
  // `review` says whether the teacher looked at the sheet before it was recorded.
  RecordResult Record(const SheetReading& reading, const cv::Mat& picture,
                      const std::string& source, results::Review review,
                      results::SheetRecord& record, std::string* error);
  // The same with the picture already encoded (EncodeSheetPicture), for callers that encode it
  // where the sheet was graded.
  RecordResult RecordEncoded(const SheetReading& reading, std::vector<unsigned char> png,
                             const std::string& source, results::Review review,
                             results::SheetRecord& record, std::string* error);

  const results::Exam& exam() const { return exam_; }
  const results::ExamKey& key() const { return key_; }

 private:
  SheetRecorder(results::Book& book, results::Exam exam, results::ExamKey key);

  results::Book& book_;
  results::Exam exam_;
  results::ExamKey key_;
};

}  // namespace quorvel::recording
