// Helpers for the results tests: a folder of its own per test, a book with an exam and its key,
// graded sheets made from marks, and files read back whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "results/book.h"
#include "results/exams.h"
#include "results/sheets.h"

namespace quorvel::results::testing {

// A key of one-point questions with four options: "A", "B", "-", ... one entry per question.
std::vector<KeyQuestion> Key(const std::vector<std::string>& letters, float full = 1.0f,
                             float partial = 0.0f);

// Masks from letters: "AC" -> 0b101, "-" or "" -> 0.
int32_t Mask(const std::string& letters);

// A sheet of the exam graded with `key` from these marks (one letter group per question),
// points and score worked out as grading does.
SheetRecord Graded(const Exam& exam, const ExamKey& key, const std::string& number,
                   const std::vector<std::string>& marks);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

class BookTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string BookPath() const { return (dir_ / "results.sqlite").string(); }

  // Moves the test's folder to memory (/dev/shm) where there is one, for tests of many commits:
  // syncing costs nothing there, and a killed process loses nothing the page cache holds, so
  // what such a test checks stays the same.
  void UseMemoryFolder();
  // Moves the test's folder to `folder` (made here, removed at the end).
  void UseFolder(const std::filesystem::path& folder);
  std::filesystem::path Dir() const { return dir_; }

  // Opens (making) the book at BookPath(); fails the test when it cannot.
  std::unique_ptr<Book> OpenBook(BookMode mode = BookMode::kWrite);

  // Makes the exam "Exam" with the given key in `book`.
  void MakeExam(Book& book, const std::vector<KeyQuestion>& key, Exam& exam, ExamKey& examKey);

  // Adds the sheet; fails the test when it cannot.
  SheetRecord Add(Book& book, SheetRecord record);

  std::filesystem::path dir_;
};

}  // namespace quorvel::results::testing
