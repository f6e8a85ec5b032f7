// Inside the results library only: reading and writing sheet records within a caller's
// transaction, for the rules that decide what a new record doubles or replaces.
#pragma once

#include <cstdint>
#include <string>

#include <SQLiteCpp/Database.h>

#include "results/pending.h"
#include "results/sheets.h"

namespace quorvel::results::internal {

// False when there is no such record; throws DamagedBook for one that breaks the book's rules.
bool ReadSheetIn(SQLite::Database& db, int64_t sheetId, Pictures pictures, SheetRecord& sheet);

// AddSheet's checks (finite points, a key of the record's exam with as many questions), then
// the record written as AddSheet writes it (id, pictureId, gradedAt, numberRead and studentName
// filled in); false with the reason in error (path names the book).
bool AddSheetIn(SQLite::Database& db, const std::string& path, SheetRecord& record,
                std::string* error);

// What a sheet is looked up by; each has an index with the exam.
enum class SheetKey { kNumber, kSource };

// The latest record of the exam with this student number (or source) that no later record
// replaces; 0 when there is none. One look-up in the index.
int64_t CountedIdOf(SQLite::Database& db, int64_t examId, SheetKey by, const std::string& value);

// The waiting sheet of like's exam with its number and read marks, with its answers.
bool FindPendingIn(SQLite::Database& db, const PendingSheet& like, PendingSheet& waiting);

// Keeps the sheet waiting, as KeepPending does.
void KeepPendingIn(SQLite::Database& db, PendingSheet& sheet, bool* merged);

}  // namespace quorvel::results::internal
