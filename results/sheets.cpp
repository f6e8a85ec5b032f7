#include "results/sheets.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "engine/bubble_grading.h"
#include "results/internal/book_impl.h"
#include "results/internal/keys.h"
#include "results/internal/local_time.h"
#include "results/internal/sheet_rows.h"

namespace quorvel::results {

namespace {

using internal::DamagedBook;
using internal::Guarded;

constexpr const char* kSheetColumns =
    "SELECT id, exam_id, key_id, replaces, graded_at, source, student_number, number_read, "
    "student_name, score, review, picture_id, form FROM sheet";

SheetRecord SheetFrom(SQLite::Statement& s) {
  SheetRecord r;
  r.id = s.getColumn(0).getInt64();
  r.examId = s.getColumn(1).getInt64();
  r.keyId = s.getColumn(2).getInt64();
  r.replaces = s.getColumn(3).getInt64();  // NULL reads as 0
  r.gradedAt = s.getColumn(4).getString();
  r.source = s.getColumn(5).getString();
  r.studentNumber = s.getColumn(6).getString();
  r.numberRead = s.getColumn(7).getString();
  r.studentName = s.getColumn(8).getString();
  const double score = s.getColumn(9).getDouble();
  const int64_t review = s.getColumn(10).getInt64();
  if (!std::isfinite(score) || std::fabs(score) > std::numeric_limits<float>::max() ||
      review < static_cast<int64_t>(Review::kAsRead) ||
      review > static_cast<int64_t>(Review::kCorrected)) {
    throw DamagedBook("sheet " + std::to_string(r.id) + " has an impossible score or review");
  }
  r.score = static_cast<float>(score);
  r.review = static_cast<Review>(review);
  r.pictureId = s.getColumn(11).getInt64();
  const int64_t form = s.getColumn(12).isNull() ? kNoForm : s.getColumn(12).getInt64();
  if (form < kNoForm || form >= kMaxKeyForms) {
    throw DamagedBook("sheet " + std::to_string(r.id) + " names no form");
  }
  r.form = static_cast<int>(form);
  return r;
}

// Appends one answer row to its sheet's answers; the rows of a sheet come in question order.
void AddAnswer(SheetRecord& sheet, SQLite::Statement& a, int first) {
  const int64_t question = a.getColumn(first).getInt64();
  const int64_t marked = a.getColumn(first + 1).getInt64();
  const double points = a.getColumn(first + 2).getDouble();
  const int64_t uncertain = a.getColumn(first + 3).getInt64();
  const int64_t read = a.getColumn(first + 4).getInt64();
  auto isMask = [](int64_t m) {
    return m >= std::numeric_limits<int32_t>::min() && m <= std::numeric_limits<int32_t>::max();
  };
  if (question != static_cast<int64_t>(sheet.answers.size()) || question >= kMaxQuestions ||
      !isMask(marked) || !isMask(read) || !std::isfinite(points) ||
      std::fabs(points) > std::numeric_limits<float>::max() || (uncertain != 0 && uncertain != 1)) {
    throw DamagedBook("sheet " + std::to_string(sheet.id) + " has an impossible answer " +
                      std::to_string(question + 1));
  }
  sheet.answers.push_back({static_cast<int32_t>(marked), static_cast<float>(points), uncertain == 1,
                           static_cast<int32_t>(read)});
}

void ReadPicture(SQLite::Database& db, SheetRecord& sheet) {
  sheet.png.clear();
  if (sheet.pictureId == 0) return;
  SQLite::Statement p(db, "SELECT png FROM picture WHERE id = ?");
  p.bind(1, sheet.pictureId);
  if (!p.executeStep()) {
    throw DamagedBook("the picture of sheet " + std::to_string(sheet.id) + " is missing");
  }
  const auto* bytes = static_cast<const unsigned char*>(p.getColumn(0).getBlob());
  sheet.png.assign(bytes, bytes + p.getColumn(0).getBytes());
}

bool ReadSheetIn(SQLite::Database& db, int64_t sheetId, SheetRecord& sheet,
                 Pictures pictures = Pictures::kWith) {
  SQLite::Statement s(db, std::string(kSheetColumns) + " WHERE id = ?");
  s.bind(1, sheetId);
  if (!s.executeStep()) return false;
  sheet = SheetFrom(s);
  SQLite::Statement a(db,
                      "SELECT question, marked_mask, points, uncertain, read_mask FROM "
                      "sheet_answer WHERE sheet_id = ? ORDER BY question");
  a.bind(1, sheetId);
  while (a.executeStep()) AddAnswer(sheet, a, 0);
  if (pictures == Pictures::kWith) ReadPicture(db, sheet);
  return true;
}

std::string RosterName(SQLite::Database& db, const std::string& number) {
  SQLite::Statement s(db, "SELECT name FROM roster WHERE number = ?");
  s.bind(1, number);
  return s.executeStep() ? s.getColumn(0).getString() : std::string();
}

// Writes the record; the caller holds the transaction.
void InsertSheet(SQLite::Database& db, SheetRecord& r) {
  if (r.gradedAt.empty()) r.gradedAt = internal::NowText();
  if (r.numberRead.empty()) r.numberRead = r.studentNumber;
  if (r.studentName.empty() && IsKnownNumber(r.studentNumber)) {
    r.studentName = RosterName(db, r.studentNumber);
  }
  if (!r.png.empty()) {
    SQLite::Statement p(db, "INSERT INTO picture (png) VALUES (?)");
    p.bind(1, r.png.data(), static_cast<int>(r.png.size()));
    p.exec();
    r.pictureId = db.getLastInsertRowid();
  }
  SQLite::Statement s(db,
                      "INSERT INTO sheet (exam_id, key_id, replaces, graded_at, source, "
                      "student_number, number_read, student_name, score, review, picture_id, "
                      "form) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.bind(1, r.examId);
  s.bind(2, r.keyId);
  if (r.replaces != 0) s.bind(3, r.replaces);
  s.bind(4, r.gradedAt);
  s.bind(5, r.source);
  s.bind(6, r.studentNumber);
  s.bind(7, r.numberRead);
  s.bind(8, r.studentName);
  s.bind(9, static_cast<double>(r.score));
  s.bind(10, static_cast<int>(r.review));
  if (r.pictureId != 0) s.bind(11, r.pictureId);
  if (r.form != kNoForm) s.bind(12, r.form);
  s.exec();
  r.id = db.getLastInsertRowid();
  SQLite::Statement a(db,
                      "INSERT INTO sheet_answer (sheet_id, question, marked_mask, points, "
                      "uncertain, read_mask) VALUES (?, ?, ?, ?, ?, ?)");
  for (size_t q = 0; q < r.answers.size(); ++q) {
    const AnswerRecord& answer = r.answers[q];
    a.bind(1, r.id);
    a.bind(2, static_cast<int64_t>(q));
    a.bind(3, answer.markedMask);
    a.bind(4, static_cast<double>(answer.points));
    a.bind(5, answer.uncertain ? 1 : 0);
    a.bind(6, answer.readMask);
    a.exec();
    a.reset();
  }
}

// Works out the points of every answer and the score again with `key`, as grading does.
void Rescore(SheetRecord& r, const ExamKey& key) {
  float total = 0.0f;
  for (size_t q = 0; q < r.answers.size(); ++q) {
    r.answers[q].points = PointsFor(key.questions[q], r.answers[q].markedMask);
    total += r.answers[q].points;
  }
  r.score = total;
  r.keyId = key.id;
}

bool ListSheetsIn(SQLite::Database& db, int64_t examId, Pictures pictures,
                  std::vector<SheetRecord>& sheets) {
  sheets.clear();
  SQLite::Statement s(db, std::string(kSheetColumns) + " WHERE exam_id = ? ORDER BY id");
  s.bind(1, examId);
  std::map<int64_t, size_t> position;
  while (s.executeStep()) {
    sheets.push_back(SheetFrom(s));
    position[sheets.back().id] = sheets.size() - 1;
  }
  SQLite::Statement a(db,
                      "SELECT a.sheet_id, a.question, a.marked_mask, a.points, a.uncertain, "
                      "a.read_mask FROM sheet_answer a JOIN sheet s ON s.id = a.sheet_id "
                      "WHERE s.exam_id = ? ORDER BY a.sheet_id, a.question");
  a.bind(1, examId);
  while (a.executeStep()) {
    const auto it = position.find(a.getColumn(0).getInt64());
    if (it == position.end()) continue;
    AddAnswer(sheets[it->second], a, 1);
  }
  if (pictures == Pictures::kWith) {
    for (SheetRecord& r : sheets) ReadPicture(db, r);
  }
  return true;
}

}  // namespace

namespace internal {

bool ReadSheetIn(SQLite::Database& db, int64_t sheetId, Pictures pictures, SheetRecord& sheet) {
  return results::ReadSheetIn(db, sheetId, sheet, pictures);
}

bool AddSheetIn(SQLite::Database& db, const std::string& path, SheetRecord& r, std::string* error) {
  if (!std::isfinite(r.score)) {
    SetError(error, "the sheet's score is not a number; it was not saved");
    return false;
  }
  for (const AnswerRecord& a : r.answers) {
    if (!std::isfinite(a.points)) {
      SetError(error, "a question's points are not a number; the sheet was not saved");
      return false;
    }
  }
  ExamKey key;
  if (!ReadKeyIn(db, r.keyId, key) || key.examId != r.examId) {
    SetError(error, path + ": the sheet names an answer key (" + std::to_string(r.keyId) +
                        ") that is not one of its exam's; it was not saved");
    return false;
  }
  if (r.form < kNoForm || r.form >= kMaxKeyForms || KeyFormFor(r.form) != key.form) {
    SetError(
        error,
        path + ": the sheet of form " +
            (r.form == kNoForm ? std::string("(none)") : std::string(1, KeyFormLetter(r.form))) +
            " names the answer key of form " + KeyFormLetter(key.form) + "; it was not saved");
    return false;
  }
  if (r.answers.size() != key.questions.size()) {
    SetError(error, path + ": the sheet has " + std::to_string(r.answers.size()) +
                        " answers for a key of " + std::to_string(key.questions.size()) +
                        " questions; it was not saved");
    return false;
  }
  InsertSheet(db, r);
  return true;
}

int64_t CountedIdOf(SQLite::Database& db, int64_t examId, SheetKey by, const std::string& value) {
  SQLite::Statement s(db, std::string("SELECT id FROM sheet s WHERE exam_id = ? AND ") +
                              (by == SheetKey::kNumber ? "student_number" : "source") +
                              " = ? AND NOT EXISTS (SELECT 1 FROM sheet r WHERE r.replaces = "
                              "s.id) ORDER BY id DESC LIMIT 1");
  s.bind(1, examId);
  s.bind(2, value);
  return s.executeStep() ? s.getColumn(0).getInt64() : 0;
}

}  // namespace internal

float PointsFor(const KeyQuestion& key, int32_t markedMask) {
  QuestionItem item;
  item.keyMask = key.keyMask;
  item.fullScore = key.fullPoints;
  item.partialScore = key.partialPoints;
  item.markedMask = markedMask;
  return ScoreQuestion(item);
}

bool IsKnownNumber(const std::string& studentNumber) {
  return !studentNumber.empty() && studentNumber.find('?') == std::string::npos;
}

bool AddSheet(Book& book, SheetRecord& record, std::string* error) {
  SheetRecord r = record;
  const bool ok = Guarded(book, {BookTask::kSavingSheet}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (!internal::AddSheetIn(db, book.path(), r, error)) return false;
    t.commit();
    return true;
  });
  if (ok) record = std::move(r);
  return ok;
}

bool RemoveSheet(Book& book, int64_t sheetId, std::string* error) {
  const BookWork removing{BookTask::kRemovingSheet, {}, sheetId};
  return Guarded(book, removing, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement find(db, "SELECT picture_id FROM sheet WHERE id = ?");
    find.bind(1, sheetId);
    if (!find.executeStep()) {
      return internal::Refuse(book, removing, BookProblem::kNoSuchSheet, error, sheetId);
    }
    const bool hasPicture = !find.getColumn(0).isNull();
    const int64_t pictureId = find.getColumn(0).getInt64();
    SQLite::Statement later(db, "SELECT id FROM sheet WHERE replaces = ? LIMIT 1");
    later.bind(1, sheetId);
    if (later.executeStep()) {
      BookFailure replaced =
          internal::FailureOf(BookProblem::kSheetReplaced, removing, book.path());
      replaced.sheet = sheetId;
      replaced.other = later.getColumn(0).getInt64();
      return internal::Fail(book, std::move(replaced), error);
    }
    for (const char* sql :
         {"DELETE FROM sheet_answer WHERE sheet_id = ?", "DELETE FROM sheet WHERE id = ?"}) {
      SQLite::Statement remove(db, sql);
      remove.bind(1, sheetId);
      remove.exec();
    }
    if (hasPicture) {
      SQLite::Statement orphan(db,
                               "DELETE FROM picture WHERE id = ? AND NOT EXISTS "
                               "(SELECT 1 FROM sheet WHERE picture_id = ?)");
      orphan.bind(1, pictureId);
      orphan.bind(2, pictureId);
      orphan.exec();
    }
    t.commit();
    return true;
  });
}

bool ListSheets(Book& book, int64_t examId, Pictures pictures, std::vector<SheetRecord>& sheets,
                std::string* error) {
  return Guarded(book, {BookTask::kReadingSheets}, error,
                 [&](SQLite::Database& db) { return ListSheetsIn(db, examId, pictures, sheets); });
}

bool ReadSheet(Book& book, int64_t sheetId, SheetRecord& sheet, std::string* error) {
  const BookWork reading{BookTask::kReadingSheet, {}, sheetId};
  return Guarded(book, reading, error, [&](SQLite::Database& db) {
    if (ReadSheetIn(db, sheetId, sheet)) return true;
    return internal::Refuse(book, reading, BookProblem::kNoSuchSheet, error, sheetId);
  });
}

bool CorrectSheet(Book& book, int64_t sheetId, const SheetCorrection& correction,
                  SheetRecord& corrected, std::string* error) {
  return Guarded(book, {BookTask::kSavingCorrection}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    SheetRecord original;
    if (!ReadSheetIn(db, sheetId, original)) {
      return internal::Refuse(book, {BookTask::kSavingCorrection}, BookProblem::kNoSuchSheet, error,
                              sheetId);
    }
    if (correction.markedMasks.size() != original.answers.size()) {
      internal::SetError(error, "the correction gives " +
                                    std::to_string(correction.markedMasks.size()) +
                                    " answers for a sheet of " +
                                    std::to_string(original.answers.size()) + " questions");
      return false;
    }
    ExamKey key;
    if (!internal::ReadKeyIn(db, original.keyId, key) ||
        key.questions.size() != original.answers.size()) {
      throw DamagedBook("sheet " + std::to_string(sheetId) + " does not match its answer key");
    }
    SheetRecord r = original;
    r.id = 0;
    r.replaces = original.id;
    r.gradedAt.clear();
    r.png.clear();  // the new record shares the original's picture
    r.studentNumber = correction.studentNumber;
    r.studentName = correction.studentNumber == original.studentNumber ? original.studentName : "";
    bool changed = correction.studentNumber != original.studentNumber;
    for (size_t q = 0; q < r.answers.size(); ++q) {
      changed = changed || correction.markedMasks[q] != original.answers[q].markedMask;
      r.answers[q].markedMask = correction.markedMasks[q];
    }
    r.review = changed ? Review::kCorrected : Review::kConfirmed;
    Rescore(r, key);
    InsertSheet(db, r);
    t.commit();
    corrected = std::move(r);
    return true;
  });
}

bool RegradeExam(Book& book, int64_t examId, int& regraded, std::string* error) {
  regraded = 0;
  int made = 0;
  const bool ok = Guarded(book, {BookTask::kRegrading}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    std::map<int, ExamKey> latest;  // by form
    for (ExamKey& k : internal::LatestKeysIn(db, examId)) latest[k.form] = std::move(k);
    if (latest.empty()) {
      return internal::Refuse(book, {BookTask::kRegrading}, BookProblem::kNoKeyToRegrade, error);
    }
    std::vector<SheetRecord> sheets;
    ListSheetsIn(db, examId, Pictures::kWithout, sheets);
    for (const size_t i : CountedSheets(sheets)) {
      const auto found = latest.find(KeyFormFor(sheets[i].form));
      if (found == latest.end()) {
        throw DamagedBook("sheet " + std::to_string(sheets[i].id) + " has no key of its form");
      }
      const ExamKey& key = found->second;
      if (sheets[i].keyId == key.id) continue;
      if (sheets[i].answers.size() != key.questions.size()) {
        BookFailure f =
            internal::FailureOf(BookProblem::kRegradeMismatch, {BookTask::kRegrading}, book.path());
        f.sheet = sheets[i].id;
        f.other = static_cast<int64_t>(sheets[i].answers.size());
        f.count = static_cast<int64_t>(key.questions.size());
        return internal::Fail(book, std::move(f), error);
      }
      SheetRecord r = sheets[i];
      r.id = 0;
      r.replaces = sheets[i].id;
      r.gradedAt.clear();
      r.source = "re-graded #" + std::to_string(sheets[i].id) + " (" + sheets[i].source + ")";
      Rescore(r, key);
      InsertSheet(db, r);
      ++made;
    }
    t.commit();
    return true;
  });
  if (ok) regraded = made;
  return ok;
}

std::vector<size_t> CountedSheets(const std::vector<SheetRecord>& sheets) {
  std::set<int64_t> replaced;
  for (const SheetRecord& r : sheets) {
    if (r.replaces != 0) replaced.insert(r.replaces);
  }
  std::map<std::string, size_t> latest;  // known number -> position of its latest record
  std::vector<bool> counts(sheets.size(), false);
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (replaced.count(sheets[i].id)) continue;
    if (!IsKnownNumber(sheets[i].studentNumber)) {
      counts[i] = true;
      continue;
    }
    const auto [it, added] = latest.emplace(sheets[i].studentNumber, i);
    if (!added && sheets[i].id > sheets[it->second].id) {
      counts[it->second] = false;
      it->second = i;
    }
    counts[it->second] = true;
  }
  std::vector<size_t> positions;
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (counts[i]) positions.push_back(i);
  }
  return positions;
}

}  // namespace quorvel::results
