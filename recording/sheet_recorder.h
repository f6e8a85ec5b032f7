// Keeps the sheets a reading run confirms in the results book: one record per confirmed sheet,
// under the exam of the loaded template and with the key as it was when the sheet was read. A
// sheet is not recorded a second time, and one that would silently replace or double a record
// waits for the teacher's look instead (results/record_rules.h).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/reading_confidence.h"
#include "results/book.h"
#include "results/exams.h"
#include "results/record_rules.h"
#include "results/sheets.h"
#include "template/question_list.h"

namespace quorvel::recording {

// The exam a template's sheets go to unless the teacher names another: the template picture's
// file name without folder and extension ("exams/math.jpg" gives "math").
std::string ExamNameFor(const std::string& templatePicturePath);

enum class RecordResult {
  kRecorded,         // a new record is in the book
  kAlreadyRecorded,  // the book holds this sheet already (its number's record has these answers)
  kWaits,            // kept in the book for the teacher's look; nothing was recorded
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
  // For kWaits, `record` is the record the sheet would double or replace (or empty).
  // `review` says whether the teacher looked at the sheet before it was recorded.
  RecordResult Record(const SheetReading& reading, const cv::Mat& picture,
                      const std::string& source, results::Review review,
                      results::SheetRecord& record, std::string* error);
  // The same, with everything the book decided in `verdict`.
  RecordResult Record(const SheetReading& reading, const cv::Mat& picture,
                      const std::string& source, results::Review review,
                      results::RecordVerdict& verdict, std::string* error);
  // The same with the picture already encoded (EncodeSheetPicture), for callers that encode it
  // where the sheet was graded; `verdict` tells everything the book decided.
  RecordResult RecordEncoded(const SheetReading& reading, std::vector<unsigned char> png,
                             const std::string& source, results::Review review,
                             results::RecordVerdict& verdict, std::string* error);
  RecordResult RecordEncoded(const SheetReading& reading, std::vector<unsigned char> png,
                             const std::string& source, results::Review review,
                             results::SheetRecord& record, std::string* error);

  // An exam handed out in several forms: keeps the keys of forms B and on (keys.forms[0], form A,
  // is the key of `questions` given to Open) with their maps onto form A. A sheet read with a form
  // mark is then recorded with its form's key; one whose form cannot be read, or has no key,
  // waits for a look (WaitReason::kFormUnread) and is not graded. Without this, every sheet is
  // recorded with form A's key, as for an exam of one form.
  bool SetFormKeys(const ExamKeys& keys, const QuestionList& questions, std::string* error);
  // The key of form `form` (0 "A"); form A's for a form without one.
  const results::ExamKey& KeyOfForm(int form) const;

  // How a sheet is known again (default: by its number, as from a camera).
  void SetIdentity(results::SheetIdentity identity) { identity_ = identity; }

  const results::Exam& exam() const { return exam_; }
  const results::ExamKey& key() const { return key_; }
  // Per question, the box around its bubbles on the straightened sheet.
  const std::vector<results::QuestionBox>& boxes() const { return boxes_; }

 private:
  SheetRecorder(results::Book& book, results::Exam exam, results::ExamKey key,
                std::vector<results::QuestionBox> boxes);

  results::Book& book_;
  results::Exam exam_;
  results::ExamKey key_;
  std::map<int, results::ExamKey> formKeys_;  // forms B and on, by form
  std::vector<results::QuestionBox> boxes_;
  results::SheetIdentity identity_ = results::SheetIdentity::kByNumber;
};

// The box around a question's bubble windows, in the straightened picture's pixels.
results::QuestionBox BoxOf(const QuestionItem& question);

}  // namespace quorvel::recording
