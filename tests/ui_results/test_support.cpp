#include "tests/ui_results/test_support.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QBuffer>
#include <QPainter>
#include <QTest>
#include "ui/widgets/message_box.h"

namespace quorvel::ui::testing {

QImage SheetPicture(const std::vector<int32_t>& marks) {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  for (int q = 0; q < 4; ++q) {
    for (int o = 0; o < 4; ++o) {
      const bool marked = q < static_cast<int>(marks.size()) && (marks[q] & (1 << o)) != 0;
      p.setBrush(marked ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
      p.drawRect(40 + o * 30, 40 + q * 50, 20, 20);
    }
  }
  return image;
}

std::vector<unsigned char> Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

int32_t Mask(const std::string& letters) {
  int32_t mask = 0;
  for (const char c : letters) {
    if (c >= 'A' && c <= 'D') mask |= 1 << (c - 'A');
  }
  return mask;
}

TestBook::TestBook(int questions) {
  std::string error;
  book_ = results::Book::Open(dir_.filePath("results.sqlite").toStdString(),
                              results::BookMode::kWrite, &error);
  if (!book_) qFatal("book: %s", error.c_str());
  // An earlier exam with two keys first, so that the exam's id and its key's id differ and a
  // mix-up of the two shows.
  results::Exam earlier;
  results::ExamKey earlierKey;
  if (!results::OpenExam(*book_, "上学期测验", "old.jpg.dat", "fnv1a64:0000000000000002", earlier,
                         &error) ||
      !results::RecordKey(*book_, earlier.id, {{1, 1.0f, 0.0f, 0.0f, 4, -1, ""}}, earlierKey,
                          &error) ||
      !results::RecordKey(*book_, earlier.id, {{2, 1.0f, 0.0f, 0.0f, 4, -1, ""}}, earlierKey,
                          &error)) {
    qFatal("earlier exam: %s", error.c_str());
  }
  if (!results::OpenExam(*book_, "期中测验", "sheet.jpg.dat", "fnv1a64:0000000000000001", exam_,
                         &error)) {
    qFatal("exam: %s", error.c_str());
  }
  std::vector<results::KeyQuestion> key;
  for (int q = 0; q < questions; ++q) {
    key.push_back(
        {Mask(std::string(1, static_cast<char>('A' + q % 4))), 1.0f, 0.0f, 0.0f, 4, -1, ""});
  }
  if (!results::RecordKey(*book_, exam_.id, key, key_, &error)) qFatal("key: %s", error.c_str());
}

results::Exam TestBook::AddExam(const std::string& name) {
  results::Exam exam;
  results::ExamKey key;
  std::string error;
  if (!results::OpenExam(*book_, name, "sheet.jpg.dat", "fnv1a64:0000000000000001", exam, &error) ||
      !results::RecordKey(*book_, exam.id, key_.questions, key, &error)) {
    qFatal("exam: %s", error.c_str());
  }
  return exam;
}

results::SheetRecord TestBook::Add(const std::string& number,
                                   const std::vector<std::string>& letters, int form) {
  results::ExamKey key = key_;
  std::string error;
  if (form > 0 && !results::LatestFormKey(*book_, exam_.id, form, key, &error)) {
    qFatal("key of form %d: %s", form, error.c_str());
  }
  results::SheetRecord r;
  r.examId = exam_.id;
  r.keyId = key.id;
  r.form = form;
  r.source = "test camera";
  r.studentNumber = number;
  for (size_t q = 0; q < key.questions.size(); ++q) {
    const int32_t marked = q < letters.size() ? Mask(letters[q]) : 0;
    const float points = results::PointsFor(key.questions[q], marked);
    r.answers.push_back({marked, points, false, marked});
    r.score += points;
  }
  std::vector<int32_t> marks;
  for (const results::AnswerRecord& a : r.answers) marks.push_back(a.markedMask);
  r.png = Png(SheetPicture(marks));
  if (!results::AddSheet(*book_, r, &error)) qFatal("sheet: %s", error.c_str());
  return r;
}

std::vector<results::SheetRecord> TestBook::Sheets() {
  std::vector<results::SheetRecord> sheets;
  std::string error;
  if (!results::ListSheets(*book_, exam_.id, results::Pictures::kWithout, sheets, &error)) {
    qFatal("list: %s", error.c_str());
  }
  return sheets;
}

void MessageCatchingTest::init() {
  messages_.clear();
  SetMessageSink([this](QWidget*, const QString& text) { messages_ << text; });
}

void MessageCatchingTest::cleanup() {
  SetMessageSink(nullptr);
}

bool RemoveRecordRows(const std::string& bookPath, int64_t sheetId, std::string* error) {
  try {
    SQLite::Database db(bookPath, SQLite::OPEN_READWRITE);
    SQLite::Transaction t(db);
    for (const char* sql :
         {"DELETE FROM sheet_answer WHERE sheet_id = ?", "DELETE FROM sheet WHERE id = ?"}) {
      SQLite::Statement s(db, sql);
      s.bind(1, static_cast<int64_t>(sheetId));
      s.exec();
    }
    t.commit();
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

ResultsHooks ScriptedHooks::Hooks() {
  ResultsHooks hooks;
  hooks.confirm = [this](QWidget*, const QString& question) {
    asked << question;
    return confirmAnswer;
  };
  hooks.openFile = [this](QWidget*, const QString& caption, const QString&) {
    asked << caption;
    return file;
  };
  hooks.saveFile = [this](QWidget*, const QString& caption, const QString&,
                          const QString& proposedName) {
    asked << caption;
    proposed << proposedName;
    return file;
  };
  hooks.askText = [this](QWidget*, const QString& question, const QString&) {
    asked << question;
    return typed;
  };
  hooks.removeSheet = [this](results::Book& book, int64_t id, std::string* error) {
    removed.push_back(id);
    return RemoveRecordRows(book.path(), id, error);
  };
  return hooks;
}

}  // namespace quorvel::ui::testing
