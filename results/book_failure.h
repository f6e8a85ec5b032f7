// What went wrong with a results book, as values: what was being done and what stopped it (a
// busy, full, read-only or damaged book, a newer one, a file that is no book ...). The command-line
// tools print its English sentence; the window words the same values in its own language.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::results {

// What a call was doing on the book when it failed.
enum class BookTask {
  kOpening,           // opening the book
  kChecking,          // the whole integrity check
  kCopying,           // copying the book to `subject`
  kSavingSheet,       // recording a sheet
  kKeepingForLook,    // keeping a sheet to wait for a look
  kRemovingSheet,     // removing the sheet `id`
  kReadingSheets,     // listing an exam's sheets
  kReadingSheet,      // reading the sheet `id`
  kSavingCorrection,  // a teacher's correction of a sheet
  kRegrading,         // grading an exam's sheets again
  kReadingExamKeys,   // the keys behind an exam's score table
  kImportingRoster,   // importing a roster
  kReadingRoster,     // listing the roster
  kReadingWaiting,    // listing the sheets waiting for a look
  kChangingWaiting,   // changing a waiting sheet
  kDroppingWaiting,   // dropping a waiting sheet
  kLookingUpRecord,   // looking up a student's record
  kOpeningExam,       // opening (or making) the exam `subject`
  kRenamingExam,      // renaming an exam to `subject`
  kLookingUpExam,     // looking up the exam `subject`
  kListingExams,      // listing the exams
  kSavingKey,         // recording an answer key
  kReadingKey,        // reading an answer key
  kReadingKeys,       // reading an exam's answer keys
};

struct BookWork {
  BookTask task = BookTask::kOpening;
  std::string subject = {};  // kCopying: the copy's file; the exam tasks: the exam's name
  int64_t id = 0;            // kRemovingSheet, kReadingSheet: the sheet
};

// What stopped the work.
enum class BookProblem {
  kNone,              // nothing recorded
  kNoRoom,            // no room left on the disk, or over the file size limit; nothing was saved
  kReadOnly,          // the file or its disk cannot be written
  kBusy,              // another program held the book longer than the wait
  kDamaged,           // the file is damaged (`detail` says what was found)
  kNotABook,          // the file is no results book (another program's database, no database)
  kCannotOpen,        // SQLite cannot open the file (`systemErrno`)
  kDiskFailed,        // a read or write of the disk failed (`systemErrno`)
  kNoMemory,          // out of memory
  kOther,             // anything else (`detail`: what the database said)
  kNewerBook,         // written by a newer version (`version`)
  kNeedsUpgrade,      // of an earlier version, which cannot be upgraded through a read-only file
  kNoBookNamed,       // no path given and no HOME for the default book
  kNoBookHere,        // opening for reading a book that does not exist
  kIsFolder,          // the path is a folder
  kNoFolder,          // the book's folder (`subject`) does not exist
  kCannotMakeFolder,  // the default book's folder (`subject`) cannot be made (`systemErrno`)
  // What the book holds refuses the work (another program may have changed it meanwhile):
  kNoSuchSheet,       // there is no sheet `sheet`
  kSheetReplaced,     // the sheet `sheet` was replaced by the sheet `other`: that one goes first
  kWaitingSheetGone,  // the waiting sheet `sheet` was recorded or dropped elsewhere
  kNoKeyToRegrade,    // the exam has no answer key
  kRegradeMismatch,   // the sheet `sheet` has `other` questions, the new key `count`
  kOtherTemplate,     // the exam `subject` was graded with the template `detail` of another content
  kNoExamKey,         // the exam has no answer key of form `form` yet
};

struct BookFailure {
  BookProblem problem = BookProblem::kNone;
  BookWork work;
  std::string path;     // the book
  std::string subject;  // kNoFolder, kCannotMakeFolder: the folder
  int version = 0;      // kNewerBook: the book's version
  int64_t sheet = 0;    // the refusals: the sheet concerned
  int64_t other = 0;    // kSheetReplaced: the later sheet; kRegradeMismatch: its questions
  int64_t count = 0;    // kRegradeMismatch: the key's questions
  int form = 0;         // kNoExamKey: 0 for form A, 1 for B ...
  int systemErrno = 0;  // kCannotOpen, kDiskFailed, kCannotMakeFolder; 0 when not known
  std::string detail;   // kDamaged, kNotABook, kOther: in English, as SQLite or the check put it
};

// How long a writer waits for another program that is writing the same book.
inline constexpr int kBusyTimeoutMs = 5000;

// What the work was, in English: "saving the sheet", "removing sheet 12" ...
std::string BookWorkText(const BookWork& work);

// The English message of a failure, which names the book and says what to do.
std::string BookFailureText(const BookFailure& failure);

}  // namespace quorvel::results
