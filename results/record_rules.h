// What a new machine reading of a sheet does to the book: a new record, nothing (the book holds
// this sheet already), or a wait for the teacher's look when it would silently double or
// replace a record. The check and the change are one transaction, so two programs recording the
// same sheets at once cannot both add it.
//
// The rules, in order:
//  - a sheet that waits for a look (same exam, number and marks) stays waiting: it takes the
//    newer picture;
//  - a picture file (or PDF page) graded again in the same exam is the same sheet: the same
//    reading records nothing, another one replaces the record, unless the teacher reviewed it;
//  - a number whose record has the same marks (as read or as recorded) records nothing unless
//    the key changed since, and never replaces a record the teacher reviewed; a number whose
//    record has other marks waits ("number ... is already recorded with other answers");
//  - from a camera, a sheet without a readable number whose marks equal a numberless record of
//    the exam waits ("the same sheet again?"): two students may hand in the same answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/book.h"
#include "results/pending.h"
#include "results/sheets.h"

namespace quorvel::results {

// How a sheet is known when it is read again.
enum class SheetIdentity {
  kByNumber,  // a camera's sheet: by its number; without one, only the teacher can tell
  kBySource,  // a picture file or PDF page: the same source in the same exam is the same sheet
};

enum class RecordOutcome {
  kRecorded,         // a new record is in the book
  kAlreadyRecorded,  // the book holds this sheet already; nothing was written
  kWaits,            // kept for the teacher's look (results/pending.h)
};

struct RecordVerdict {
  RecordOutcome outcome = RecordOutcome::kRecorded;
  // kRecorded: the new record; kAlreadyRecorded: the one holding the sheet; kWaits: the record
  // it would double or replace, if any (without picture)
  SheetRecord record;
  PendingSheet waiting;       // kWaits: the waiting sheet as kept (its id, reason and other record)
  std::string otherGradedAt;  // kWaits with another record: when that one was graded
};

// Applies the rules above to `reading`, a machine reading not reviewed (marks as read in
// markedMask, number as read, score with its key). boxes: per question, for the waiting sheet's
// picture (may be empty). False with error when the book failed or refused the record.
bool RecordReading(Book& book, const SheetRecord& reading, SheetIdentity identity,
                   const std::vector<QuestionBox>& boxes, RecordVerdict& verdict,
                   std::string* error);

// A sheet grading was unsure of: waits, unless its number's record already holds this reading
// (kAlreadyRecorded: shown again after the teacher recorded it).
bool WaitForLook(Book& book, PendingSheet& sheet, RecordVerdict& verdict, std::string* error);

}  // namespace quorvel::results
