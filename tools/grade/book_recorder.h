// Recording graded pictures into the results book: the exam (made on first use with the
// template's name and fingerprint), the answer key as graded, and one sheet record per picture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/frame_pipeline.h"
#include "results/book.h"
#include "results/exams.h"
#include "template/question_list.h"

namespace quorvel {

// What a graded picture leaves for its record; made on the grading thread, since the sheet's
// pixels are gone once the thread grades its next picture.
struct SheetForBook {
  std::vector<unsigned char> png;  // the straightened sheet with grading's marks
  std::vector<bool> uncertain;     // per question: grading was not sure of its marks
};

// Fills `out` from a located pass: the picture as the book keeps it and the confidence flags.
bool PrepareSheetForBook(const cv::Mat& sheet, const QuestionList& graded,
                         const FrameOutcome& outcome, SheetForBook& out, std::string* error);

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

  // Adds one graded sheet (source: the picture's name) as a record of its own.
  bool Record(const std::string& source, const QuestionList& graded, float score,
              SheetForBook sheet, std::string* error);

 private:
  std::unique_ptr<results::Book> book_;
  results::Exam exam_;
  results::ExamKey key_;
};

}  // namespace quorvel
