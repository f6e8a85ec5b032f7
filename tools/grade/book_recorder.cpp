#include "tools/grade/book_recorder.h"

#include "results/picture/sheet_picture.h"

namespace quorvel {

bool PrepareSheetForBook(const cv::Mat& sheet, const QuestionList& graded,
                         const FrameOutcome& outcome, const NumberReading& number,
                         SheetForBook& out, std::string* error) {
  out.reading = ReadConfidence(graded, outcome);
  out.reading.number = number.number;
  out.reading.digitsUncertain = number.digitsUncertain;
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
  recorder->recorder_ =
      recording::SheetRecorder::Open(*recorder->book_, examName, templatePath, questions, error);
  if (!recorder->recorder_) return nullptr;
  return recorder;
}

recording::RecordResult BookRecorder::Record(const std::string& source, SheetForBook sheet,
                                             std::string* error) {
  results::SheetRecord record;
  return recorder_->RecordEncoded(sheet.reading, std::move(sheet.png), source,
                                  results::Review::kAsRead, record, error);
}

}  // namespace quorvel
