// Graded sheets in the results book. A record is never changed once made: grading a student
// again, correcting a sheet or re-grading it with a new key each make a new record, the earlier
// one stays visible, and the latest counts (see CountedSheets).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/book.h"
#include "results/exams.h"

namespace quorvel::results {

// The form of a sheet whose template has no form mark: graded with form A's key.
inline constexpr int kNoForm = -1;

// The form whose key grades a sheet of this form.
inline int KeyFormFor(int sheetForm) {
  return sheetForm < 0 ? 0 : sheetForm;
}

// One question of a graded sheet.
struct AnswerRecord {
  int32_t markedMask = 0;  // the options that count as marked (after a correction)
  float points = 0.0f;     // points earned with the sheet's key
  bool uncertain = false;  // grading was not sure of this question's marks
  int32_t readMask = 0;    // the options grading read, before any correction
  bool operator==(const AnswerRecord&) const = default;
};

enum class Review {
  kAsRead = 0,     // nobody looked at it
  kConfirmed = 1,  // the teacher checked it and left it as read
  kCorrected = 2,  // the teacher changed marks or the student number
};

struct SheetRecord {
  int64_t id = 0;             // given by the book
  int64_t examId = 0;         // the exam it belongs to
  int64_t keyId = 0;          // the answer key it was graded with
  int64_t replaces = 0;       // the record this one corrects or re-grades; 0 for a fresh grading
  std::string gradedAt;       // local time, ISO 8601; the book fills it in when empty
  std::string source;         // camera name or picture file
  std::string studentNumber;  // as read or corrected; may be empty or hold '?' for unread digits
  std::string numberRead;     // as grading read it; the book copies studentNumber when empty
  std::string studentName;    // from the roster; the book looks it up when empty
  float score = 0.0f;
  std::vector<AnswerRecord> answers;  // one per question of the key
  Review review = Review::kAsRead;
  std::vector<unsigned char> png;  // the straightened sheet with grading's marks (may be empty)
  int64_t pictureId = 0;           // given by the book; records of one sheet share the picture
  int form = kNoForm;  // the form read on the sheet (0 "A"); graded with that form's key
};

// Whether ListSheets fetches the pictures too.
enum class Pictures { kWithout, kWith };

// The points these marks earn on a question of this key, by grading's rule.
float PointsFor(const KeyQuestion& key, int32_t markedMask);

// A student number that names a student: not empty, no unread digit.
bool IsKnownNumber(const std::string& studentNumber);

// Adds the record as one transaction: it is in the book, whole, when the call returns true, and
// nothing of it when false. Fills in id, pictureId and, when empty, gradedAt, numberRead and
// studentName (from the roster). The record must have one answer per question of its key. A
// record without picture bytes may name an earlier record's pictureId to share its picture.
bool AddSheet(Book& book, SheetRecord& record, std::string* error);

// Every record of the exam, oldest first.
bool ListSheets(Book& book, int64_t examId, Pictures pictures, std::vector<SheetRecord>& sheets,
                std::string* error);

// One record with its picture.
bool ReadSheet(Book& book, int64_t sheetId, SheetRecord& sheet, std::string* error);

// The teacher's verdict on a sheet: the number and marks it should have.
struct SheetCorrection {
  std::string studentNumber;
  std::vector<int32_t> markedMasks;  // one per question
};

// Records a correction of sheet `sheetId` as a new record that replaces it: the new number and
// marks, points worked out again with the sheet's key, review kCorrected (kConfirmed when nothing
// changed), the marks and number read kept from the original.
bool CorrectSheet(Book& book, int64_t sheetId, const SheetCorrection& correction,
                  SheetRecord& corrected, std::string* error);

// Removes a record the teacher deletes: the record, its answers and, when no other record shows
// it, its picture, in one transaction. A record that a later one replaces is refused (the later
// one is removed first), so that no correction points at nothing. After removing a correction,
// the record it replaced counts again.
bool RemoveSheet(Book& book, int64_t sheetId, std::string* error);

// Re-grades with the exam's latest key of its form every counted record graded with an earlier
// one: a new record each, replacing it. `regraded` receives how many were made.
bool RegradeExam(Book& book, int64_t examId, int& regraded, std::string* error);

// The records that count, in the order of `sheets`: a record replaced by a later
// one never counts; of the rest, the latest (highest id) for each known student number, and every
// one whose number is not known. Returns positions into `sheets`.
std::vector<size_t> CountedSheets(const std::vector<SheetRecord>& sheets);

}  // namespace quorvel::results
