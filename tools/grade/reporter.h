// quorvel-grade's output side: takes graded pictures from the workers in any order and prints
// them in the order given, with the progress line, the CSV rows and the book's records.
#pragma once

#include <chrono>
#include <cstddef>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/grade/book_recorder.h"
#include "tools/grade/output_lines.h"
#include "tools/grade/picture_file.h"

namespace quorvel {

inline constexpr const char* kGradeProgram = "quorvel-grade";

// A graded picture on its way from a worker to the output.
struct Graded {
  PictureResult result;
  SheetForBook forBook;  // when sheets are recorded in the book and this one was located
};

// Prints results in the order of the pictures as they come in from the workers, keeps the
// progress line, writes the CSV rows and records the sheets in the book.
class Reporter {
 public:
  Reporter(size_t total, size_t questions, StudentColumn student, TurnColumn turn, FormColumn form,
           std::ofstream* csv, BookRecorder* book, bool progress)
      : results_(total),
        questions_(questions),
        student_(student),
        turn_(turn),
        form_(form),
        csv_(csv),
        book_(book),
        progress_(progress) {
    counts_.pictures = total;
  }

  // Takes picture `index` from a worker and prints every picture now next in order; a sheet read
  // unsure gets a line on standard error.
  void Add(size_t index, Graded graded);
  // Clears the progress line once every picture was added and gives the summary line on standard
  // error: always on a terminal (progress on), elsewhere when some sheet was read unsure.
  void Finish();
  bool inputErrors() const { return counts_.unread > 0; }
  bool notLocated() const { return counts_.notLocated > 0; }
  // A line could not be written to standard output (a full disk); the error was said.
  bool outputLost() const { return outputLost_; }

 private:
  // Called with mutex_ held.
  void ClearProgress();
  void ShowProgress();

  std::mutex mutex_;  // protects everything below, the output streams and the book
  std::vector<std::optional<Graded>> results_;
  size_t next_ = 0;  // the next picture to print
  size_t done_ = 0;  // pictures graded, printed or not
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  size_t questions_;
  StudentColumn student_;
  TurnColumn turn_;
  FormColumn form_;
  std::ofstream* csv_;
  BookRecorder* book_;
  bool progress_;
  bool shown_ = false;
  RunCounts counts_;
  bool outputLost_ = false;
};

}  // namespace quorvel
