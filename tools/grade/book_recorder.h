// Recording graded pictures into the results book: the exam (made on first use with the
// template's name and fingerprint), the answer key as graded, and one sheet record per picture
// (the same picture file or PDF page graded again in the same exam is the same sheet, and a
// number that has a record with other answers waits for the teacher's look in the book).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/form_reading.h"
#include "engine/frame_pipeline.h"
#include "engine/number_reading.h"
#include "engine/reading_confidence.h"
#include "recording/sheet_recorder.h"
#include "results/book.h"
#include "template/answer_key_forms.h"
#include "template/question_list.h"

namespace quorvel {

// What a graded picture leaves for its record; made on the grading thread, since the sheet's
// pixels are gone once the thread grades its next picture.
struct SheetForBook {
  std::vector<unsigned char> png;  // the sheet's review picture
  SheetReading reading;            // marks, confidence and student number
};

// Fills `out` from a located pass: the picture (its review picture) as the book keeps it, the marks
// with their confidence and the student number read.
// With `form` (the template has a form block), the form read goes with the reading.
bool PrepareSheetForBook(const cv::Mat& sheet, const QuestionList& graded,
                         const FrameOutcome& outcome, const NumberReading& number,
                         const FormReading* form, SheetForBook& out, std::string* error);

// One open book with the exam and key of this run. Calls must not overlap.
class BookRecorder {
 public:
  // Opens (or makes) the book, the exam `examName` for this template and records the key of
  // `questions` (form A) and, for an exam in several forms, the keys of the other forms in
  // `forms`: each sheet is then recorded with the key of the form read on it. nullptr with the
  // reason in error when the book cannot be opened or written, is damaged, or holds an exam of this
  // name for another template.
  static std::unique_ptr<BookRecorder> Open(const std::string& bookPath,
                                            const std::string& examName,
                                            const std::string& templatePath,
                                            const QuestionList& questions, const ExamKeys& forms,
                                            std::string* error);

  // Adds one graded sheet (source: the picture's name, "file.pdf#2" for a page) as a record of
  // its own; kAlreadyRecorded when the book holds it (the same source, or its number's record
  // with the same answers), kWaits when it waits for a look (results/record_rules.h; error then
  // says why, for the teacher).
  recording::RecordResult Record(const std::string& source, SheetForBook sheet, std::string* error);

  // What to tell about how the book was opened (a new book made), or empty.
  const std::string& BookNote() const { return book_->note(); }

 private:
  std::unique_ptr<results::Book> book_;
  std::unique_ptr<recording::SheetRecorder> recorder_;
};

}  // namespace quorvel
