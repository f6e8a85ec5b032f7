/*
 * Turns the values of a failed book operation into the English message a person reads.
 * BookWorkText words the task that was under way, and BookFailureText sets that phrase into a
 * sentence chosen by the problem, adding the path, numbers and system error the failure carries.
 * Nothing is stored here: the same values give the same sentence, and FailureBehind in book.cpp
 * relies on that when it words a failure again to see whether a message came from it.
 */
#include "results/book_failure.h"

#include <cstring>

#include "results/schema.h"
#include "template/answer_key_forms.h"

namespace quorvel::results {

namespace {

// Zero means that no system error number was recorded. strerror(0) would describe success, which
// would mislead inside a failure message.
std::string ErrnoText(int e) {
  return e != 0 ? std::strerror(e) : "unknown cause";
}

// The detail is SQLite's own message when SqliteFailure made the failure. It goes in the brackets
// with the task, so a problem met while opening reads "(..., found while opening it)".
std::string DamagedText(const BookFailure& f, const std::string& doing) {
  return f.path + ": the results book is damaged or is not a results book (" + f.detail +
         ", found while " + doing +
         "). It was left exactly as it is: keep a copy, and grade into a new book; "
         "'sqlite3 " +
         f.path + " .recover' can rescue what is still readable.";
}

}  // namespace

// Each phrase must read well both after "while" and before "failed", so it starts with an -ing
// verb and has no full stop.
std::string BookWorkText(const BookWork& work) {
  switch (work.task) {
    case BookTask::kOpening:
      return "opening it";
    case BookTask::kChecking:
      return "checking it";
    case BookTask::kCopying:
      // BackupBook passes the name as the caller gave it, not the resolved target.
      return "copying it to " + work.subject;
    case BookTask::kSavingSheet:
      return "saving the sheet";
    case BookTask::kKeepingForLook:
      return "keeping the sheet for a look";
    case BookTask::kRemovingSheet:
      return "removing sheet " + std::to_string(work.id);
    case BookTask::kReadingSheets:
      return "reading the sheets";
    case BookTask::kReadingSheet:
      return "reading sheet " + std::to_string(work.id);
    case BookTask::kSavingCorrection:
      return "saving the correction";
    case BookTask::kRegrading:
      return "re-grading the exam";
    case BookTask::kReadingExamKeys:
      return "reading the exam's keys";
    case BookTask::kImportingRoster:
      return "importing the roster";
    case BookTask::kReadingRoster:
      return "reading the roster";
    case BookTask::kReadingWaiting:
      return "reading the sheets waiting for a look";
    case BookTask::kChangingWaiting:
      return "changing the waiting sheet";
    case BookTask::kDroppingWaiting:
      return "dropping the waiting sheet";
    case BookTask::kLookingUpRecord:
      return "looking up the student's record";
    case BookTask::kOpeningExam:
      return "opening the exam '" + work.subject + "'";
    case BookTask::kRenamingExam:
      return "renaming the exam to '" + work.subject + "'";
    case BookTask::kLookingUpExam:
      return "looking up the exam '" + work.subject + "'";
    case BookTask::kListingExams:
      return "listing the exams";
    case BookTask::kSavingKey:
      return "saving the answer key";
    case BookTask::kReadingKey:
      return "reading the answer key";
    case BookTask::kReadingKeys:
      return "reading the answer keys";
  }
  // Reached when the task's value matches none of the cases, so the sentence around it still reads
  // whole.
  return "working on it";
}

// FailureBehind compares this text with a message in full, so a caller that adds words to it loses
// the match.
std::string BookFailureText(const BookFailure& f) {
  const std::string doing = BookWorkText(f.work);
  const std::string nothingSaved = "; nothing of it was saved";
  switch (f.problem) {
    // No problem was set, so this falls to the general sentence at the end. FailureBehind rules
    // out kNone before it compares texts.
    case BookProblem::kNone:
      break;
    // SqliteFailure also picks this for a plain I/O error when the disk has under 1 MiB free: with
    // 512 KiB left and no error number, it is reported here and not as a failed disk.
    case BookProblem::kNoRoom:
      return f.path + ": no room left on the disk (or over the file size limit) while " + doing +
             nothingSaved + ". Free some space, then do it again.";
    case BookProblem::kReadOnly:
      return f.path + ": the book is read-only (file permissions or a read-only disk) while " +
             doing + nothingSaved + ". Make the file and its folder writable, or use another book.";
    // The division drops the part of a second: a limit of 2500 ms would read as 2 s.
    case BookProblem::kBusy:
      return f.path + ": another program kept the book busy for more than " +
             std::to_string(kBusyTimeoutMs / 1000) + " s while " + doing + nothingSaved +
             ". Try again when it has finished.";
    case BookProblem::kDamaged:
    case BookProblem::kNotABook:
      return DamagedText(f, doing);
    // When the database cannot even be opened, Book::Open passes 0 as the error number, so the
    // brackets then say "unknown cause".
    case BookProblem::kCannotOpen:
      return f.path + ": cannot open the book while " + doing + " (" + ErrnoText(f.systemErrno) +
             "). Check the name and that its folder exists and can be read.";
    case BookProblem::kDiskFailed:
      return f.path + ": the disk failed while " + doing + " (" + ErrnoText(f.systemErrno) + ")" +
             nothingSaved + ".";
    case BookProblem::kNoMemory:
      return f.path + ": out of memory while " + doing + nothingSaved + ".";
    case BookProblem::kOther:
      return f.path + ": " + doing + " failed: " + f.detail;
    // CheckOpened fills in the version after reading it from the file's header, and stops there,
    // before any upgrade.
    case BookProblem::kNewerBook:
      return f.path + ": this results book was written by a newer Quorvel (book version " +
             std::to_string(f.version) + "). This Quorvel " + QUORVEL_VERSION +
             " reads books up to version " + std::to_string(kBookVersion) +
             "; open it with the Quorvel that wrote it, or a later one. The book was left exactly "
             "as it is.";
    case BookProblem::kNeedsUpgrade:
      return f.path + ": " + doing +
             " failed: it was made by an earlier version and must be upgraded, which needs write "
             "access; make it writable once, or work on a writable copy";
    // The path is empty in this case, so the message does not start with it.
    case BookProblem::kNoBookNamed:
      return "no results book named (and no HOME to put the default one in)";
    case BookProblem::kNoBookHere:
      return f.path +
             ": there is no results book here; it is made when the first sheet is graded into it "
             "(check the name given with --book)";
    case BookProblem::kIsFolder:
      return f.path + ": this is a folder; name the book's file";
    // The subject is the parent folder: for /a/b/c.sqlite it is /a/b.
    case BookProblem::kNoFolder:
      return f.path + ": there is no folder " + f.subject +
             "; check the name of the book (a new book is made only in a folder that exists)";
    case BookProblem::kNoSuchSheet:
      return f.path + ": no sheet " + std::to_string(f.sheet);
    // Here the other number is the sheet that took this one's place.
    case BookProblem::kSheetReplaced:
      return f.path + ": sheet " + std::to_string(f.sheet) + " was replaced by sheet " +
             std::to_string(f.other) + "; remove that one first. Nothing was removed";
    case BookProblem::kWaitingSheetGone:
      return f.path + ": the waiting sheet " + std::to_string(f.sheet) +
             " is no longer there (recorded or dropped elsewhere)";
    case BookProblem::kNoKeyToRegrade:
      return f.path + ": the exam has no answer key to re-grade with";
    // Here the other number is the sheet's count of questions, not a sheet, and the count is the
    // new key's.
    case BookProblem::kRegradeMismatch:
      return f.path + ": sheet " + std::to_string(f.sheet) + " has " + std::to_string(f.other) +
             " questions and the new key " + std::to_string(f.count) + "; nothing was re-graded";
    case BookProblem::kOtherTemplate:
      return f.path + ": the exam '" + f.subject + "' was graded with the template " + f.detail +
             " of another content; give these sheets another exam name, or grade with that "
             "template";
    // Form 0 leaves the form out: "the exam has no answer key yet".
    case BookProblem::kNoExamKey:
      return f.path + ": the exam has no answer key" +
             (f.form == 0 ? std::string() : std::string(" of form ") + KeyFormLetter(f.form)) +
             " yet";
    case BookProblem::kCannotMakeFolder:
      return f.subject + ": cannot make the folder for the results book (" +
             ErrnoText(f.systemErrno) + ")";
  }
  return f.path + ": " + doing + " failed";
}

}  // namespace quorvel::results
