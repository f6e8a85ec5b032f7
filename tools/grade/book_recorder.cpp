#include "tools/grade/book_recorder.h"

#include "results/picture/sheet_picture.h"

namespace quorvel {

bool PrepareSheetForBook(const cv::Mat& sheet, const QuestionList& graded,
                         const FrameOutcome& outcome, const NumberReading& number,
                         const FormReading* form, SheetForBook& out, std::string* error) {
  out.reading = ReadConfidence(graded, outcome);
  out.reading.number = number.number;
  out.reading.digitsUncertain = number.digitsUncertain;
  if (form) {
    out.reading.hasForm = true;
    out.reading.form = *form;
  }
  return results::EncodeSheetPicture(sheet, out.png, error);
}

std::unique_ptr<BookRecorder> BookRecorder::Open(const std::string& bookPath,
                                                 const std::string& examName,
                                                 const std::string& templatePath,
                                                 const QuestionList& questions,
                                                 const ExamKeys& forms, std::string* error) {
  auto recorder = std::unique_ptr<BookRecorder>(new BookRecorder);
  recorder->book_ = results::Book::Open(bookPath, results::BookMode::kWrite, error);
  if (!recorder->book_) return nullptr;
  recorder->recorder_ =
      recording::SheetRecorder::Open(*recorder->book_, examName, templatePath, questions, error);
  if (!recorder->recorder_) return nullptr;
  if (forms.forms.size() > 1 && !recorder->recorder_->SetFormKeys(forms, questions, error)) {
    return nullptr;
  }
  // A picture file (or a PDF's page) graded again is the same sheet: a rerun records it once.
  recorder->recorder_->SetIdentity(results::SheetIdentity::kBySource);
  return recorder;
}

recording::RecordResult BookRecorder::Record(const std::string& source, SheetForBook sheet,
                                             std::string* error) {
  results::RecordVerdict verdict;
  const recording::RecordResult result = recorder_->RecordEncoded(
      sheet.reading, std::move(sheet.png), source, results::Review::kAsRead, verdict, error);
  if (result == recording::RecordResult::kWaits && error) {
    const results::PendingSheet& waiting = verdict.waiting;
    switch (waiting.reason) {
      case results::WaitReason::kNumberTaken:
        *error = "number " + waiting.studentNumber +
                 " is already recorded with other answers; the sheet waits for a look in the "
                 "results window";
        break;
      case results::WaitReason::kFormUnread:
        *error =
            "the form mark could not be read (none, or more than one); the sheet was not graded "
            "and waits for a look in the results window";
        break;
      case results::WaitReason::kSameAnswers:
      case results::WaitReason::kUnsure:
        *error = "the sheet waits for a look in the results window";
        break;
    }
  }
  return result;
}

}  // namespace quorvel
