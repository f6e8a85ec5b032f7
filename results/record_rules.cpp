#include "results/record_rules.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "results/internal/book_impl.h"
#include "results/internal/sheet_rows.h"

namespace quorvel::results {

namespace {

using internal::Guarded;

std::vector<int32_t> MarkedMasks(const SheetRecord& r) {
  std::vector<int32_t> masks;
  masks.reserve(r.answers.size());
  for (const AnswerRecord& a : r.answers) masks.push_back(a.markedMask);
  return masks;
}

// Whether the record holds a sheet read with these marks: as grading read it, or as recorded.
bool HoldsReading(const SheetRecord& held, const std::vector<int32_t>& marks) {
  if (held.answers.size() != marks.size()) return false;
  bool asRead = true;
  bool asRecorded = true;
  for (size_t q = 0; q < marks.size(); ++q) {
    asRead = asRead && held.answers[q].readMask == marks[q];
    asRecorded = asRecorded && held.answers[q].markedMask == marks[q];
  }
  return asRead || asRecorded;
}

PendingSheet WaitingOf(const SheetRecord& reading, const std::vector<QuestionBox>& boxes) {
  PendingSheet p;
  p.examId = reading.examId;
  p.keyId = reading.keyId;
  p.studentNumber = reading.studentNumber;
  p.source = reading.source;
  p.readMasks = MarkedMasks(reading);
  for (size_t q = 0; q < reading.answers.size(); ++q) {
    if (reading.answers[q].uncertain) p.uncertain.push_back(static_cast<int>(q));
  }
  p.png = reading.png;
  p.boxes = boxes;
  return p;
}

// The latest counted record of the exam without a known number that holds these marks.
bool SameNumberless(SQLite::Database& db, int64_t examId, const std::vector<int32_t>& marks,
                    SheetRecord& same) {
  SQLite::Statement s(db,
                      "SELECT id FROM sheet s WHERE exam_id = ? AND (student_number = '' OR "
                      "instr(student_number, '?') > 0) AND NOT EXISTS "
                      "(SELECT 1 FROM sheet r WHERE r.replaces = s.id) ORDER BY id DESC");
  s.bind(1, examId);
  while (s.executeStep()) {
    if (internal::ReadSheetIn(db, s.getColumn(0).getInt64(), Pictures::kWithout, same) &&
        HoldsReading(same, marks)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool RecordReading(Book& book, const SheetRecord& reading, SheetIdentity identity,
                   const std::vector<QuestionBox>& boxes, RecordVerdict& verdict,
                   std::string* error) {
  RecordVerdict v;
  const bool ok = Guarded(book, {BookTask::kSavingSheet}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    const std::vector<int32_t> marks = MarkedMasks(reading);
    auto wait = [&](WaitReason reason, const SheetRecord* other) {
      v.outcome = RecordOutcome::kWaits;
      v.waiting = WaitingOf(reading, boxes);
      v.waiting.reason = reason;
      if (other) {
        v.waiting.otherSheetId = other->id;
        v.otherGradedAt = other->gradedAt;
        v.record = *other;
      }
      internal::KeepPendingIn(db, v.waiting, nullptr);
      t.commit();
      return true;
    };
    auto already = [&](SheetRecord held) {
      v.outcome = RecordOutcome::kAlreadyRecorded;
      v.record = std::move(held);
      return true;  // nothing to commit
    };
    auto record = [&](int64_t replaces) {
      SheetRecord r = reading;
      r.id = 0;
      r.replaces = replaces;
      if (!internal::AddSheetIn(db, book.path(), r, error)) return false;
      t.commit();
      v.outcome = RecordOutcome::kRecorded;
      v.record = std::move(r);
      return true;
    };

    // A sheet that waits for a look stays waiting, whatever a later reading says of it.
    PendingSheet like, waiting;
    like.examId = reading.examId;
    like.studentNumber = reading.studentNumber;
    like.readMasks = marks;
    SheetRecord old;
    if (internal::FindPendingIn(db, like, waiting)) {
      const bool other = waiting.otherSheetId != 0 &&
                         internal::ReadSheetIn(db, waiting.otherSheetId, Pictures::kWithout, old);
      return wait(WaitReason::kUnsure, other ? &old : nullptr);
    }
    if (identity == SheetIdentity::kBySource && !reading.source.empty()) {
      const int64_t id =
          internal::CountedIdOf(db, reading.examId, internal::SheetKey::kSource, reading.source);
      if (id != 0 && internal::ReadSheetIn(db, id, Pictures::kWithout, old)) {
        // The same picture graded again: the teacher's look stands; the same reading with the
        // same key is there already; anything else takes the record's place.
        if (old.review != Review::kAsRead) return already(std::move(old));
        if (old.keyId == reading.keyId && old.studentNumber == reading.studentNumber &&
            HoldsReading(old, marks)) {
          return already(std::move(old));
        }
        return record(old.id);
      }
    }
    if (IsKnownNumber(reading.studentNumber)) {
      const int64_t id = internal::CountedIdOf(db, reading.examId, internal::SheetKey::kNumber,
                                               reading.studentNumber);
      if (id != 0 && internal::ReadSheetIn(db, id, Pictures::kWithout, old)) {
        if (!HoldsReading(old, marks)) return wait(WaitReason::kNumberTaken, &old);
        // The student's sheet again: a reviewed record stands, one graded with the same key
        // holds it; with a new key it is graded again (the latest record counts).
        if (old.review != Review::kAsRead || old.keyId == reading.keyId) {
          return already(std::move(old));
        }
      }
    } else if (identity == SheetIdentity::kByNumber &&
               SameNumberless(db, reading.examId, marks, old)) {
      return wait(WaitReason::kSameAnswers, &old);
    }
    return record(0);
  });
  if (ok) verdict = std::move(v);
  return ok;
}

bool WaitForLook(Book& book, PendingSheet& sheet, RecordVerdict& verdict, std::string* error) {
  RecordVerdict v;
  const bool ok = Guarded(book, {BookTask::kKeepingForLook}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (IsKnownNumber(sheet.studentNumber)) {
      const int64_t id =
          internal::CountedIdOf(db, sheet.examId, internal::SheetKey::kNumber, sheet.studentNumber);
      SheetRecord old;
      if (id != 0 && internal::ReadSheetIn(db, id, Pictures::kWithout, old)) {
        if (HoldsReading(old, sheet.readMasks)) {
          v.outcome = RecordOutcome::kAlreadyRecorded;
          v.record = std::move(old);
          return true;
        }
        sheet.reason = WaitReason::kNumberTaken;
        sheet.otherSheetId = old.id;
        v.otherGradedAt = old.gradedAt;
        v.record = std::move(old);
      }
    }
    internal::KeepPendingIn(db, sheet, nullptr);
    t.commit();
    v.outcome = RecordOutcome::kWaits;
    v.waiting = sheet;
    return true;
  });
  if (ok) verdict = std::move(v);
  return ok;
}

}  // namespace quorvel::results
