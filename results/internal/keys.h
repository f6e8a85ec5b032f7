// Inside the results library only: reading answer keys within a caller's transaction.
#pragma once

#include <cstdint>

#include <SQLiteCpp/Database.h>

#include "results/exams.h"

namespace quorvel::results::internal {

// False when there is no such key; throws DamagedBook for a key that breaks the book's rules.
bool ReadKeyIn(SQLite::Database& db, int64_t keyId, ExamKey& key);

// The exam's newest key of this form; false when it has none.
bool LatestKeyIn(SQLite::Database& db, int64_t examId, ExamKey& key, int form = 0);

// The newest key of every form of the exam, form A first, by form.
std::vector<ExamKey> LatestKeysIn(SQLite::Database& db, int64_t examId);

}  // namespace quorvel::results::internal
