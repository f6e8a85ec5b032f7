// Recording graded pictures into the results book: the exam (made on first use with the
// template's name and fingerprint), the answer key as graded, and one sheet record per picture
// (a numbered sheet graded again with the same answers is not recorded twice).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/frame_pipeline.h"
#include "engine/number_reading.h"
#include "engine/reading_confidence.h"
#include "recording/sheet_recorder.h"
#include "results/book.h"
#include "template/question_list.h"

namespace quorvel {

// What a graded picture leaves for its record; made on the grading thread, since the sheet's
// pixels are gone once the thread grades its next picture.
struct SheetForBook {
  std::vector<unsigned char> png;  // the straightened sheet with grading's marks
  SheetReading reading;            // marks, confidence and student number
};

// Fills `out` from a located pass: the picture as the book keeps it, the marks with their
// confidence and the student number read.
bool PrepareSheetForBook(const cv::Mat& sheet, const QuestionList& graded,
                         const FrameOutcome& outcome, const NumberReading& number,
                         SheetForBook& out, std::string* error);

// One open book with the exam and key of this run. Calls must not overlap.
class BookRecorder {
 public:
  // Opens (or makes) the book, the exam `examName` for this template and records the key of
  // `questions`. nullptr with the reason in error when the book cannot be opened or written, is
  // damaged, or holds an exam of this name for another template.
  static std::unique_ptr<BookRecorder> Open(const std::string& bookPath,
                                            const std::string& examName,
                                            const std::string& templatePath,
                                            const QuestionList& questions, std::string* error);

  // Adds one graded sheet (source: the picture's name) as a record of its own; kAlreadyRecorded
  // when its number's latest record has the same answers.
  recording::RecordResult Record(const std::string& source, SheetForBook sheet, std::string* error);

 private:
  std::unique_ptr<results::Book> book_;
  std::unique_ptr<recording::SheetRecorder> recorder_;
};

}  // namespace quorvel
