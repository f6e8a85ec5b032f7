// Sheets that wait in the results book for the teacher's look: grading was not sure of some
// questions or of the number, or the sheet would have replaced or doubled a record. They stay in
// the book, with their reading and picture, until the teacher records or drops them, so neither
// closing the program nor a crash loses one. A sheet waits once: the same exam and the same
// reading (number and marks) are the same waiting sheet, which takes the newer picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/book.h"
#include "results/sheets.h"

namespace quorvel::results {

// Where a question's boxes are on the sheet's picture, in the picture's pixels.
struct QuestionBox {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const QuestionBox&) const = default;
};

// Why a sheet waits.
enum class WaitReason {
  kUnsure = 0,       // grading was not sure of some questions or digits
  kSameAnswers = 1,  // no number, and the answers of a numberless record of the exam
  kNumberTaken = 2,  // its number has a record with other answers
  kFormUnread = 3,   // the form mark is not plainly one bubble (or names a form without a key)
};

struct PendingSheet {
  int64_t id = 0;  // given by the book
  int64_t examId = 0;
  int64_t keyId = 0;               // the key it was graded with (RecordKey)
  std::string studentNumber;       // as read; may be empty or hold '?'
  std::string source;              // camera name or picture file
  std::vector<int32_t> readMasks;  // per question, the options read (bit 0 "A")
  std::vector<int> uncertain;      // 0-based questions whose reading is unclear, ascending
  std::vector<unsigned char> png;  // the straightened sheet with grading's marks (may be empty)
  std::vector<QuestionBox> boxes;  // per question; may be empty (nothing is framed then)
  WaitReason reason = WaitReason::kUnsure;
  int64_t otherSheetId = 0;  // kSameAnswers, kNumberTaken: the record it would double or replace
  std::string created;       // local time, ISO 8601; the book fills it in
  int form = kNoForm;        // the form read on the sheet, as SheetRecord::form
};

// Keeps the sheet waiting. When the exam already has a waiting sheet with the same number and
// marks, that one is the sheet: it takes this picture, source, unclear questions and reason, and
// `sheet.id` is its id (`merged` true). Fills in id and created.
bool KeepPending(Book& book, PendingSheet& sheet, bool* merged, std::string* error);

// Sets the number, reason and other record of the waiting sheet `sheet.id` (the teacher gave
// another number, or it was found to meet a record); false when it is no longer there.
bool UpdatePending(Book& book, const PendingSheet& sheet, std::string* error);

// Every waiting sheet of every exam, oldest first, with pictures.
bool ListPending(Book& book, std::vector<PendingSheet>& sheets, std::string* error);

// Drops a waiting sheet (false when there is none of that id).
bool DropPending(Book& book, int64_t pendingId, std::string* error);

// Records the teacher's verdict on a waiting sheet and removes it from the waiting ones in the
// same transaction (AddSheet's rules apply to the record). A waiting sheet already gone (taken
// by another window) records nothing: false, and error says so.
bool RecordPending(Book& book, int64_t pendingId, SheetRecord& record, std::string* error);

// The record of the exam that counts for this known student number (the latest one no later
// record replaces); false in `found` when there is none. One indexed look-up.
bool CountedRecordOf(Book& book, int64_t examId, const std::string& studentNumber,
                     SheetRecord& record, bool& found, std::string* error);

}  // namespace quorvel::results
