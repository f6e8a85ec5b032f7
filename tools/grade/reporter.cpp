#include "tools/grade/reporter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "tools/grade/progress_line.h"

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
    std::cout << OutputLine(r, student_) << std::flush;
    if (csv_) *csv_ << CsvRow(r, questions_, student_, turn_);
    if (!r.readable || !r.error.empty()) inputErrors_ = true;
    if (r.readable && !r.outcome.located) notLocated_ = true;
    results_[next_].reset();  // nothing of it is needed any more
    ++next_;
  }
  ShowProgress();
}

void Reporter::Finish() {
  std::lock_guard lock(mutex_);
  ClearProgress();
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
