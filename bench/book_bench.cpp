// Recording graded sheets into the results book: a class of 178 sheets into an empty book and
// into one whose exam already holds 100 000 records. A record's look-up (is this sheet already
// there?) and its insert go through indexes, so the two should cost about the same. The books
// live in /dev/shm where there is one, so that the figures are the book's work, not the disk's
// syncs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <SQLiteCpp/SQLiteCpp.h>

#include "results/book.h"
#include "results/exams.h"
#include "results/record_rules.h"
#include "results/sheets.h"

namespace quorvel::results {
namespace {

namespace fs = std::filesystem;

constexpr int kClass = 178;
constexpr int kQuestions = 30;
constexpr size_t kPictureBytes = 8 << 10;

fs::path BenchFolder() {
  std::error_code ec;
  const fs::path base =
      fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
  return base / ("quorvel_book_bench_" + std::to_string(::getpid()));
}

std::vector<KeyQuestion> KeyOfQuestions() {
  std::vector<KeyQuestion> key;
  for (int q = 0; q < kQuestions; ++q) key.push_back({1 << (q % 4), 1.0f, 0.0f, 0.0f, 4});
  return key;
}

// `records` earlier sheets of the exam, numbered apart from the class's, written in one go.
void FillExam(const std::string& path, int64_t examId, int64_t keyId, int records) {
  SQLite::Database db(path, SQLite::OPEN_READWRITE);
  SQLite::Transaction t(db);
  SQLite::Statement sheets(db,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i < ?) INSERT INTO sheet (exam_id, key_id, graded_at, source, "
                           "student_number, number_read, student_name, score) SELECT ?, ?, "
                           "'2026-01-01T08:00:00+00:00', 'filler', 'f' || i, 'f' || i, '', 0 "
                           "FROM n");
  sheets.bind(1, records);
  sheets.bind(2, examId);
  sheets.bind(3, keyId);
  sheets.exec();
  SQLite::Statement answers(db,
                            "WITH RECURSIVE q(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM q "
                            "WHERE i < ?) INSERT INTO sheet_answer (sheet_id, question, "
                            "marked_mask, points, uncertain, read_mask) SELECT s.id, q.i, 1, 0, "
                            "0, 1 FROM sheet s, q WHERE s.source = 'filler'");
  answers.bind(1, kQuestions - 1);
  answers.exec();
  t.commit();
}

// Records the class (new numbers on every pass) into a book whose exam holds `state.range(0)`
// records before the first pass.
void BM_RecordClass(benchmark::State& state) {
  const fs::path folder = BenchFolder();
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = (folder / "results.sqlite").string();
  std::string error;
  Exam exam;
  ExamKey key;
  {
    std::unique_ptr<Book> book = Book::Open(path, BookMode::kWrite, &error);
    if (!book || !OpenExam(*book, "Exam", "exam.jpg.dat", "fnv1a64:1", exam, &error) ||
        !RecordKey(*book, exam.id, KeyOfQuestions(), key, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  if (state.range(0) > 0) FillExam(path, exam.id, key.id, static_cast<int>(state.range(0)));
  std::unique_ptr<Book> book = Book::Open(path, BookMode::kWrite, &error);
  if (!book) {
    state.SkipWithError(error.c_str());
    return;
  }
  int pass = 0;
  for (auto _ : state) {
    for (int i = 0; i < kClass; ++i) {
      SheetRecord r;
      r.examId = exam.id;
      r.keyId = key.id;
      r.source = "camera";
      r.studentNumber = std::to_string(pass) + "-" + std::to_string(240000 + i);
      for (int q = 0; q < kQuestions; ++q) {
        const int32_t marked = 1 << ((q + i) % 4);
        const float points = PointsFor(key.questions[q], marked);
        r.answers.push_back({marked, points, false, marked});
        r.score += points;
      }
      r.png.assign(kPictureBytes, static_cast<unsigned char>(i));
      RecordVerdict verdict;
      if (!RecordReading(*book, r, SheetIdentity::kByNumber, {}, verdict, &error) ||
          verdict.outcome != RecordOutcome::kRecorded) {
        state.SkipWithError(error.c_str());
        break;
      }
    }
    ++pass;
  }
  state.counters["records_before"] = static_cast<double>(state.range(0));
  book.reset();
  fs::remove_all(folder);
}
BENCHMARK(BM_RecordClass)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace quorvel::results

BENCHMARK_MAIN();
