#include "tools/grade/reporter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "tools/grade/progress_line.h"
#include "tools/output/standard_output.h"

namespace quorvel {

namespace {

constexpr int kDefaultColumns = 80;

// The terminal's width for the progress line.
int TerminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

}  // namespace

void Reporter::Add(size_t index, Graded graded) {
  std::lock_guard lock(mutex_);
  results_[index] = std::move(graded);
  ++done_;
  ClearProgress();
  while (next_ < results_.size() && results_[next_]) {
    Graded& g = *results_[next_];
    PictureResult& r = g.result;
    if (book_ && r.outcome.located && r.error.empty()) {
      std::string error;
      switch (book_->Record(r.file, std::move(g.forBook), &error)) {
        case recording::RecordResult::kFailed:
          r.error = "not recorded in the results book: " + error;
          break;
        case recording::RecordResult::kWaits:
          r.note += (r.note.empty() ? "" : "; ") + error;
          break;
        case recording::RecordResult::kRecorded:
        case recording::RecordResult::kAlreadyRecorded:
          break;
      }
    }
    if (!r.error.empty()) std::cerr << kGradeProgram << ": " << r.file << ": " << r.error << "\n";
    if (!r.note.empty()) std::cerr << kGradeProgram << ": " << r.file << ": " << r.note << "\n";
    if (const std::string unsure = UncertainNote(r); !unsure.empty()) {
      std::cerr << kGradeProgram << ": " << r.file << ": " << unsure << "\n";
    }
    if (!outputLost_) {
      std::cout << OutputLine(r, student_);
      // Flushed line by line; said once, at the first line lost. Grading and recording go on.
      outputLost_ = tools::StandardOutputLost(kGradeProgram);
    }
    if (csv_) *csv_ << CsvRow(r, questions_, student_, turn_, form_);
    if (!r.readable || !r.error.empty()) ++counts_.unread;
    if (r.readable && !r.outcome.located) ++counts_.notLocated;
    if (r.readable && r.outcome.located) {
      ++counts_.graded;
      if (r.Uncertain()) ++counts_.uncertain;
    }
    results_[next_].reset();  // nothing of it is needed any more
    ++next_;
  }
  ShowProgress();
}

void Reporter::Finish() {
  std::lock_guard lock(mutex_);
  ClearProgress();
  // On a terminal the summary takes the progress line's place; elsewhere it is said only when
  // some sheet needs a look, which a script reading the lines might miss.
  if (progress_ || counts_.uncertain > 0) {
    std::cerr << kGradeProgram << ": " << SummaryLine(counts_, csv_ != nullptr) << "\n";
  }
}

void Reporter::ClearProgress() {
  if (progress_ && shown_) std::cerr << "\r\033[K" << std::flush;
  shown_ = false;
}

void Reporter::ShowProgress() {
  if (!progress_ || done_ >= results_.size()) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  std::cerr << ProgressLine(done_, results_.size(), elapsed.count(), TerminalColumns())
            << std::flush;
  shown_ = true;
}

}  // namespace quorvel
