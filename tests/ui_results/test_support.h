// Shared pieces of the results window tests: a real results book in a temporary folder with one
// exam of four one-point questions, sheets graded from letters, a sheet picture drawn here, and
// hooks that answer the window's dialogs.
#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "results/book.h"
#include "results/exams.h"
#include "results/sheets.h"
#include "ui/results/results_hooks.h"

namespace quorvel::ui::testing {

// Picture of a sheet: white, kPictureWidth x kPictureHeight, four question rows of four boxes,
// the boxes of `marks` (per question) filled.
inline constexpr int kPictureWidth = 200;
inline constexpr int kPictureHeight = 280;
QImage SheetPicture(const std::vector<int32_t>& marks = {});
std::vector<unsigned char> Png(const QImage& image);

class TestBook {
 public:
  // A book with the exam "期中测验" and the key A, B, C, D (one point each), repeated when it
  // has more questions; an earlier exam "上学期测验" with two keys comes before it.
  explicit TestBook(int questions = 4);

  results::Book& book() { return *book_; }
  const results::Exam& exam() const { return exam_; }
  const results::ExamKey& key() const { return key_; }
  QString Path(const QString& name) const { return dir_.filePath(name); }

  // Adds a sheet graded from letters ("A", "BC", "-"), with the picture; returns its record. A
  // sheet of form 1 (B) and on is graded with that form's latest key.
  results::SheetRecord Add(const std::string& number, const std::vector<std::string>& letters,
                           int form = results::kNoForm);
  // Every record of the exam, oldest first.
  std::vector<results::SheetRecord> Sheets();
  // Makes another exam with the same key.
  results::Exam AddExam(const std::string& name);

 private:
  QTemporaryDir dir_;
  std::unique_ptr<results::Book> book_;
  results::Exam exam_;
  results::ExamKey key_;
};

int32_t Mask(const std::string& letters);

// Hooks that answer `confirmAnswer`, give `file` for both file dialogs, record what they were
// asked in `asked` (and the names the save dialog was to start with in `proposed`), and remove
// a record by deleting its rows from the book's file.
struct ScriptedHooks {
  bool confirmAnswer = true;
  QString file;
  QStringList asked;
  QStringList proposed;
  QString typed;  // what the user types into a line asked for
  std::vector<int64_t> removed;
  ResultsHooks Hooks();
};

// A test class whose message boxes are caught into messages_ (cleared before each test).
class MessageCatchingTest : public QObject {
  Q_OBJECT

 protected:
  QStringList messages_;

 private slots:
  void init();
  void cleanup();
};

// Removes a record straight from the book's file with SQL (what the book cannot do yet).
bool RemoveRecordRows(const std::string& bookPath, int64_t sheetId, std::string* error);

}  // namespace quorvel::ui::testing
