#include "tests/results/test_book.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

namespace quorvel::results::testing {

namespace fs = std::filesystem;

std::vector<KeyQuestion> Key(const std::vector<std::string>& letters, float full, float partial) {
  constexpr int32_t kOptions = 4;
  std::vector<KeyQuestion> key;
  for (const std::string& l : letters) key.push_back({Mask(l), full, partial, 0.0f, kOptions});
  return key;
}

int32_t Mask(const std::string& letters) {
  int32_t mask = 0;
  for (const char c : letters) {
    if (c >= 'A' && c <= 'Z') mask |= 1 << (c - 'A');
  }
  return mask;
}

SheetRecord Graded(const Exam& exam, const ExamKey& key, const std::string& number,
                   const std::vector<std::string>& marks) {
  SheetRecord r;
  r.examId = exam.id;
  r.keyId = key.id;
  r.source = "test camera";
  r.studentNumber = number;
  for (size_t q = 0; q < key.questions.size(); ++q) {
    const int32_t marked = q < marks.size() ? Mask(marks[q]) : 0;
    const float points = PointsFor(key.questions[q], marked);
    r.answers.push_back({marked, points, false, marked});
    r.score += points;
  }
  return r;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void BookTest::SetUp() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "quorvel_results_" + std::to_string(::getpid()) + "_" +
                     info->test_suite_name() + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';  // parameterised tests have it in their names
  }
  dir_ = fs::temp_directory_path() / name;
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

void BookTest::UseMemoryFolder() {
  const fs::path memory = "/dev/shm";
  std::error_code ec;
  if (fs::is_directory(memory, ec)) UseFolder(memory / dir_.filename());
}

void BookTest::UseFolder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  ASSERT_TRUE(fs::create_directories(folder, ec)) << folder << ": " << ec.message();
  fs::remove_all(dir_, ec);
  dir_ = folder;
}

void BookTest::TearDown() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::unique_ptr<Book> BookTest::OpenBook(BookMode mode) {
  std::string error;
  std::unique_ptr<Book> book = Book::Open(BookPath(), mode, &error);
  EXPECT_TRUE(book) << error;
  return book;
}

void BookTest::MakeExam(Book& book, const std::vector<KeyQuestion>& key, Exam& exam,
                        ExamKey& examKey) {
  std::string error;
  ASSERT_TRUE(OpenExam(book, "Exam", "sheet.jpg.dat", "fnv1a64:0000000000000001", exam, &error))
      << error;
  ASSERT_TRUE(RecordKey(book, exam.id, key, examKey, &error)) << error;
}

SheetRecord BookTest::Add(Book& book, SheetRecord record) {
  std::string error;
  EXPECT_TRUE(AddSheet(book, record, &error)) << error;
  return record;
}

}  // namespace quorvel::results::testing
