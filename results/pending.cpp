#include "results/pending.h"

#include <algorithm>
#include <limits>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "results/internal/book_impl.h"
#include "results/internal/local_time.h"
#include "results/internal/sheet_rows.h"

namespace quorvel::results {

namespace {

using internal::DamagedBook;
using internal::Guarded;

constexpr const char* kPendingColumns =
    "SELECT id, exam_id, key_id, student_number, source, reason, other_sheet_id, picture, created, "
    "form FROM pending_sheet";

PendingSheet PendingFrom(SQLite::Statement& s) {
  PendingSheet p;
  p.id = s.getColumn(0).getInt64();
  p.examId = s.getColumn(1).getInt64();
  p.keyId = s.getColumn(2).getInt64();
  p.studentNumber = s.getColumn(3).getString();
  p.source = s.getColumn(4).getString();
  const int64_t reason = s.getColumn(5).getInt64();
  if (reason < static_cast<int64_t>(WaitReason::kUnsure) ||
      reason > static_cast<int64_t>(WaitReason::kFormUnread)) {
    throw DamagedBook("waiting sheet " + std::to_string(p.id) + " has an impossible reason");
  }
  p.reason = static_cast<WaitReason>(reason);
  p.otherSheetId = s.getColumn(6).getInt64();  // NULL reads as 0
  const SQLite::Column picture = s.getColumn(7);
  const auto* bytes = static_cast<const unsigned char*>(picture.getBlob());
  if (bytes) p.png.assign(bytes, bytes + picture.getBytes());
  p.created = s.getColumn(8).getString();
  const int64_t form = s.getColumn(9).isNull() ? kNoForm : s.getColumn(9).getInt64();
  if (form < kNoForm || form >= kMaxKeyForms) {
    throw DamagedBook("waiting sheet " + std::to_string(p.id) + " names no form");
  }
  p.form = static_cast<int>(form);
  return p;
}

// The per-question rows of a waiting sheet: what was read, whether it is unclear, its box.
void ReadAnswers(SQLite::Database& db, PendingSheet& p) {
  p.readMasks.clear();
  p.uncertain.clear();
  p.boxes.clear();
  SQLite::Statement a(db,
                      "SELECT question, read_mask, uncertain, box_x, box_y, box_width, box_height "
                      "FROM pending_answer WHERE pending_id = ? ORDER BY question");
  a.bind(1, p.id);
  bool boxed = true;
  while (a.executeStep()) {
    const int64_t question = a.getColumn(0).getInt64();
    const int64_t mask = a.getColumn(1).getInt64();
    if (question != static_cast<int64_t>(p.readMasks.size()) || question >= kMaxQuestions ||
        mask < std::numeric_limits<int32_t>::min() || mask > std::numeric_limits<int32_t>::max()) {
      throw DamagedBook("waiting sheet " + std::to_string(p.id) + " has an impossible answer " +
                        std::to_string(question + 1));
    }
    p.readMasks.push_back(static_cast<int32_t>(mask));
    if (a.getColumn(2).getInt64() != 0) p.uncertain.push_back(static_cast<int>(question));
    boxed = boxed && !a.getColumn(3).isNull();
    if (boxed) {
      p.boxes.push_back({a.getColumn(3).getInt(), a.getColumn(4).getInt(), a.getColumn(5).getInt(),
                         a.getColumn(6).getInt()});
    }
  }
  if (!boxed) p.boxes.clear();
}

void WriteAnswers(SQLite::Database& db, const PendingSheet& p) {
  SQLite::Statement clear(db, "DELETE FROM pending_answer WHERE pending_id = ?");
  clear.bind(1, p.id);
  clear.exec();
  const bool boxed = p.boxes.size() == p.readMasks.size();
  SQLite::Statement a(db,
                      "INSERT INTO pending_answer (pending_id, question, read_mask, uncertain, "
                      "box_x, box_y, box_width, box_height) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (size_t q = 0; q < p.readMasks.size(); ++q) {
    a.bind(1, p.id);
    a.bind(2, static_cast<int64_t>(q));
    a.bind(3, p.readMasks[q]);
    a.bind(4,
           std::binary_search(p.uncertain.begin(), p.uncertain.end(), static_cast<int>(q)) ? 1 : 0);
    if (boxed) {
      a.bind(5, p.boxes[q].x);
      a.bind(6, p.boxes[q].y);
      a.bind(7, p.boxes[q].width);
      a.bind(8, p.boxes[q].height);
    }
    a.exec();
    a.reset();
    a.clearBindings();
  }
}

void BindPicture(SQLite::Statement& s, int at, const std::vector<unsigned char>& png) {
  if (!png.empty()) s.bind(at, png.data(), static_cast<int>(png.size()));
}

// Removes the waiting sheet; false with a message when it is gone (recorded or dropped by
// another window or program meanwhile).
bool TakePendingIn(SQLite::Database& db, Book& book, const BookWork& work, int64_t id,
                   std::string* error) {
  int removed = 0;
  for (const char* sql : {"DELETE FROM pending_answer WHERE pending_id = ?",
                          "DELETE FROM pending_sheet WHERE id = ?"}) {
    SQLite::Statement remove(db, sql);
    remove.bind(1, id);
    removed = remove.exec();
  }
  return removed != 0 || internal::Refuse(book, work, BookProblem::kWaitingSheetGone, error, id);
}

}  // namespace

namespace internal {

bool FindPendingIn(SQLite::Database& db, const PendingSheet& like, PendingSheet& waiting) {
  SQLite::Statement same(
      db, std::string(kPendingColumns) + " WHERE exam_id = ? AND student_number = ? ORDER BY id");
  same.bind(1, like.examId);
  same.bind(2, like.studentNumber);
  while (same.executeStep()) {
    waiting = PendingFrom(same);
    ReadAnswers(db, waiting);
    if (waiting.readMasks == like.readMasks) return true;
  }
  return false;
}

void KeepPendingIn(SQLite::Database& db, PendingSheet& sheet, bool* merged) {
  std::sort(sheet.uncertain.begin(), sheet.uncertain.end());
  sheet.uncertain.erase(std::unique(sheet.uncertain.begin(), sheet.uncertain.end()),
                        sheet.uncertain.end());
  PendingSheet waiting;
  const bool found = FindPendingIn(db, sheet, waiting);
  if (merged) *merged = found;
  if (found) {
    // The sheet waits already: it takes the newer picture and keeps every question in doubt.
    std::vector<int> uncertain = waiting.uncertain;
    uncertain.insert(uncertain.end(), sheet.uncertain.begin(), sheet.uncertain.end());
    std::sort(uncertain.begin(), uncertain.end());
    uncertain.erase(std::unique(uncertain.begin(), uncertain.end()), uncertain.end());
    if (sheet.reason == WaitReason::kUnsure) {
      sheet.reason = waiting.reason;
      sheet.otherSheetId = waiting.otherSheetId;
    }
    if (sheet.png.empty()) sheet.png = std::move(waiting.png);
    if (sheet.boxes.size() != sheet.readMasks.size()) sheet.boxes = std::move(waiting.boxes);
    sheet.uncertain = std::move(uncertain);
    sheet.id = waiting.id;
    sheet.created = waiting.created;
  } else {
    sheet.id = 0;
    sheet.created = NowText();
  }
  // One statement for both: a new row, or the waiting sheet's row with this sheet's reading.
  SQLite::Statement keep(
      db,
      "INSERT INTO pending_sheet (id, exam_id, key_id, student_number, source, "
      "reason, other_sheet_id, picture, created, form) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
      "key_id = excluded.key_id, source = excluded.source, form = excluded.form, "
      "reason = excluded.reason, other_sheet_id = excluded.other_sheet_id, "
      "picture = excluded.picture");
  if (sheet.id != 0) keep.bind(1, sheet.id);
  keep.bind(2, sheet.examId);
  keep.bind(3, sheet.keyId);
  keep.bind(4, sheet.studentNumber);
  keep.bind(5, sheet.source);
  keep.bind(6, static_cast<int>(sheet.reason));
  if (sheet.otherSheetId != 0) keep.bind(7, sheet.otherSheetId);
  BindPicture(keep, 8, sheet.png);
  keep.bind(9, sheet.created);
  if (sheet.form != kNoForm) keep.bind(10, sheet.form);
  keep.exec();
  if (sheet.id == 0) sheet.id = db.getLastInsertRowid();
  WriteAnswers(db, sheet);
}

}  // namespace internal

bool KeepPending(Book& book, PendingSheet& sheet, bool* merged, std::string* error) {
  if (sheet.readMasks.size() > static_cast<size_t>(kMaxQuestions)) {
    internal::SetError(error, "a sheet of " + std::to_string(sheet.readMasks.size()) +
                                  " questions is more than a book keeps");
    return false;
  }
  PendingSheet p = sheet;
  bool was = false;
  const bool ok = Guarded(book, {BookTask::kKeepingForLook}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    internal::KeepPendingIn(db, p, &was);
    t.commit();
    return true;
  });
  if (!ok) return false;
  sheet = std::move(p);
  if (merged) *merged = was;
  return true;
}

bool ListPending(Book& book, std::vector<PendingSheet>& sheets, std::string* error) {
  sheets.clear();
  return Guarded(book, {BookTask::kReadingWaiting}, error, [&](SQLite::Database& db) {
    SQLite::Statement s(db, std::string(kPendingColumns) + " ORDER BY id");
    while (s.executeStep()) {
      sheets.push_back(PendingFrom(s));
      ReadAnswers(db, sheets.back());
    }
    return true;
  });
}

bool UpdatePending(Book& book, const PendingSheet& sheet, std::string* error) {
  return Guarded(book, {BookTask::kChangingWaiting}, error, [&](SQLite::Database& db) {
    SQLite::Statement update(db,
                             "UPDATE pending_sheet SET student_number = ?, reason = ?, "
                             "other_sheet_id = ? WHERE id = ?");
    update.bind(1, sheet.studentNumber);
    update.bind(2, static_cast<int>(sheet.reason));
    if (sheet.otherSheetId != 0) update.bind(3, sheet.otherSheetId);
    update.bind(4, sheet.id);
    if (update.exec() == 1) return true;
    return internal::Refuse(book, {BookTask::kChangingWaiting}, BookProblem::kWaitingSheetGone,
                            error, sheet.id);
  });
}

bool DropPending(Book& book, int64_t pendingId, std::string* error) {
  return Guarded(book, {BookTask::kDroppingWaiting}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (!TakePendingIn(db, book, {BookTask::kDroppingWaiting}, pendingId, error)) return false;
    t.commit();
    return true;
  });
}

bool RecordPending(Book& book, int64_t pendingId, SheetRecord& record, std::string* error) {
  SheetRecord r = record;
  const bool ok = Guarded(book, {BookTask::kSavingSheet}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (!TakePendingIn(db, book, {BookTask::kSavingSheet}, pendingId, error) ||
        !internal::AddSheetIn(db, book.path(), r, error)) {
      return false;
    }
    t.commit();
    return true;
  });
  if (ok) record = std::move(r);
  return ok;
}

bool CountedRecordOf(Book& book, int64_t examId, const std::string& studentNumber,
                     SheetRecord& record, bool& found, std::string* error) {
  found = false;
  if (!IsKnownNumber(studentNumber)) return true;  // a number with an unread digit names nobody
  return Guarded(book, {BookTask::kLookingUpRecord}, error, [&](SQLite::Database& db) {
    const int64_t id =
        internal::CountedIdOf(db, examId, internal::SheetKey::kNumber, studentNumber);
    found = id != 0 && internal::ReadSheetIn(db, id, Pictures::kWithout, record);
    return true;
  });
}

}  // namespace quorvel::results
