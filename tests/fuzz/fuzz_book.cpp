// Results books damaged on disk: the bytes become the book's file, which is then opened and read
// as quorvel-results reads it. Whatever the bytes, opening and reading must fail cleanly or
// give records within the book's rules, and never crash or hang.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "results/book.h"
#include "results/exams.h"
#include "results/item_analysis.h"
#include "results/roster.h"
#include "results/score_table.h"
#include "results/sheets.h"

namespace {

// In memory where there is a memory file system: syncing the book costs nothing there.
const std::string& BookPath() {
  static const std::string path =
      std::string(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") + "/fuzz_book_" +
      std::to_string(::getpid()) + ".sqlite";
  return path;
}

void RemoveBook() {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::remove((BookPath() + suffix).c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel::results;
  RemoveBook();
  {
    std::ofstream out(BookPath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  std::unique_ptr<Book> book = Book::Open(BookPath(), BookMode::kRead, &error);
  if (!book) {
    if (error.empty()) __builtin_trap();
    RemoveBook();
    return 0;
  }
  book->CheckIntegrity(&error);
  std::vector<ExamSummary> exams;
  if (ListExams(*book, exams, &error)) {
    for (const ExamSummary& e : exams) {
      std::vector<SheetRecord> sheets;
      if (ListSheets(*book, e.exam.id, Pictures::kWith, sheets, &error)) {
        for (const SheetRecord& s : sheets) {
          if (s.answers.size() > static_cast<size_t>(kMaxQuestions)) __builtin_trap();
        }
        for (const size_t i : CountedSheets(sheets)) {
          if (i >= sheets.size()) __builtin_trap();
        }
      }
      ScoreTable table;
      if (LoadScoreTable(*book, e.exam, table, &error)) {
        const ItemAnalysis analysis = AnalyseItems(ItemInputOf(table));
        if (analysis.questions.size() != table.key.questions.size()) __builtin_trap();
      }
    }
  }
  std::vector<RosterEntry> roster;
  ListRoster(*book, roster, &error);
  book.reset();
  RemoveBook();
  return 0;
}
