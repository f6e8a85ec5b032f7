#include "results/exams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "results/internal/book_impl.h"
#include "results/internal/keys.h"
#include "results/internal/local_time.h"

namespace quorvel::results {

namespace {

using internal::DamagedBook;
using internal::Guarded;
using internal::LatestKeyIn;
using internal::ReadKeyIn;

constexpr int kMaxKeyMask = 0xf;     // A to D
constexpr int kMaxOptions = 32;      // one bit per option in a mask
constexpr size_t kMaxIdDigits = 18;  // fits an int64_t
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

bool PointsOk(double p) {
  return std::isfinite(p) && p >= 0.0;
}

Exam ExamFrom(SQLite::Statement& s) {
  Exam e;
  e.id = s.getColumn(0).getInt64();
  e.name = s.getColumn(1).getString();
  e.templateFile = s.getColumn(2).getString();
  e.templateHash = s.getColumn(3).getString();
  e.created = s.getColumn(4).getString();
  return e;
}

// Whether a key's map and option orders are ones the book keeps: form A keeps every number and
// every order, another form names each question of form A once (or keeps every number).
bool FormsFit(int form, const std::vector<KeyQuestion>& questions, std::string& why) {
  const size_t n = questions.size();
  std::vector<bool> named(n, false);
  bool mapped = false;
  for (size_t i = 0; i < n; ++i) {
    const KeyQuestion& q = questions[i];
    const std::string which = "question " + std::to_string(i + 1);
    if (!IsOptionOrder(q.optionOrder) || (form == 0 && !q.optionOrder.empty())) {
      why = which + " has an order of options '" + q.optionOrder + "' the key cannot have";
      return false;
    }
    if (q.baseQuestion == -1) continue;
    mapped = true;
    if (form == 0 || q.baseQuestion < 0 || static_cast<size_t>(q.baseQuestion) >= n ||
        named[q.baseQuestion]) {
      why = which + " is mapped onto a question of form A that it cannot be";
      return false;
    }
    named[q.baseQuestion] = true;
  }
  if (mapped && std::find(named.begin(), named.end(), false) != named.end()) {
    why = "its map leaves out questions of form A";
    return false;
  }
  return true;
}

constexpr const char* kExamColumns =
    "SELECT id, name, template_file, template_hash, created FROM exam";

}  // namespace

namespace internal {

bool ReadKeyIn(SQLite::Database& db, int64_t keyId, ExamKey& key) {
  SQLite::Statement head(db, "SELECT exam_id, created, form FROM exam_key WHERE id = ?");
  head.bind(1, keyId);
  if (!head.executeStep()) return false;
  key.id = keyId;
  key.examId = head.getColumn(0).getInt64();
  key.created = head.getColumn(1).getString();
  const int64_t form = head.getColumn(2).getInt64();
  if (form < 0 || form >= kMaxKeyForms) {
    throw DamagedBook("answer key " + std::to_string(keyId) + " names no form");
  }
  key.form = static_cast<int>(form);
  key.questions.clear();
  SQLite::Statement q(db,
                      "SELECT question, key_mask, full_points, partial_points, wrong_points, "
                      "option_count, base_question, option_order FROM exam_key_question "
                      "WHERE key_id = ? ORDER BY question");
  q.bind(1, keyId);
  while (q.executeStep()) {
    const int64_t index = q.getColumn(0).getInt64();
    KeyQuestion k;
    const int64_t mask = q.getColumn(1).getInt64();
    const double full = q.getColumn(2).getDouble();
    const double partial = q.getColumn(3).getDouble();
    const double wrong = q.getColumn(4).getDouble();
    const int64_t options = q.getColumn(5).getInt64();
    if (index != static_cast<int64_t>(key.questions.size()) || index >= kMaxQuestions || mask < 0 ||
        mask > kMaxKeyMask || options < 0 || options > kMaxOptions || !PointsOk(full) ||
        !PointsOk(partial) || !PointsOk(wrong)) {
      throw DamagedBook("answer key " + std::to_string(keyId) + " has an impossible question " +
                        std::to_string(index + 1));
    }
    k.keyMask = static_cast<int32_t>(mask);
    k.fullPoints = static_cast<float>(full);
    k.partialPoints = static_cast<float>(partial);
    k.wrongPoints = static_cast<float>(wrong);
    k.optionCount = static_cast<int32_t>(options);
    const int64_t base = q.getColumn(6).isNull() ? -1 : q.getColumn(6).getInt64();
    k.baseQuestion = base >= -1 && base < kMaxQuestions ? static_cast<int32_t>(base) : -2;
    k.optionOrder = q.getColumn(7).getString();
    key.questions.push_back(std::move(k));
  }
  std::string why;
  if (!FormsFit(key.form, key.questions, why)) {
    throw DamagedBook("answer key " + std::to_string(keyId) + ": " + why);
  }
  return true;
}

bool LatestKeyIn(SQLite::Database& db, int64_t examId, ExamKey& key, int form) {
  SQLite::Statement s(db, "SELECT max(id) FROM exam_key WHERE exam_id = ? AND form = ?");
  s.bind(1, examId);
  s.bind(2, form);
  if (!s.executeStep() || s.getColumn(0).isNull()) return false;
  return ReadKeyIn(db, s.getColumn(0).getInt64(), key);
}

std::vector<ExamKey> LatestKeysIn(SQLite::Database& db, int64_t examId) {
  std::vector<ExamKey> keys;
  SQLite::Statement s(db,
                      "SELECT max(id) FROM exam_key WHERE exam_id = ? GROUP BY form ORDER BY form");
  s.bind(1, examId);
  while (s.executeStep()) {
    ExamKey key;
    if (ReadKeyIn(db, s.getColumn(0).getInt64(), key)) keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace internal

std::vector<KeyQuestion> KeyOf(const QuestionList& questions) {
  std::vector<KeyQuestion> key;
  key.reserve(questions.size());
  for (const QuestionItem& q : questions) {
    key.push_back({q.keyMask, q.fullScore, q.partialScore, q.wrongScore, q.optionCount});
  }
  return key;
}

std::vector<KeyQuestion> KeyOfForm(const ExamKeys& keys, size_t f, const QuestionList& questions) {
  std::vector<KeyQuestion> key;
  if (f >= keys.forms.size()) return key;
  const FormKey& form = keys.forms[f];
  const std::vector<AnswerKeyEntry> entries = FormEntries(keys, f);
  for (size_t i = 0; i < entries.size(); ++i) {
    const AnswerKeyEntry& e = entries[i];
    const int q = static_cast<int>(i);
    key.push_back({e.keyMask, e.fullScore, e.partialScore, e.wrongScore,
                   i < questions.size() ? questions[i].optionCount : 0,
                   form.questionMap.empty() ? -1 : BaseQuestion(form, q),
                   std::string(OptionLettersOf(form, q))});
  }
  return key;
}

int BaseQuestionOf(const ExamKey& key, size_t q) {
  const int base = q < key.questions.size() ? key.questions[q].baseQuestion : -1;
  return base >= 0 ? base : static_cast<int>(q);
}

int32_t MarksOnFormA(const ExamKey& key, size_t q, int32_t markedMask) {
  return q < key.questions.size() ? MaskOnFormA(markedMask, key.questions[q].optionOrder)
                                  : markedMask;
}

bool TemplateFingerprint(const std::string& path, std::string& hash, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    internal::SetError(error, path + ": cannot read the template file to fingerprint it");
    return false;
  }
  uint64_t h = kFnvOffset;
  char buffer[1 << 14];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      h = (h ^ static_cast<unsigned char>(buffer[i])) * kFnvPrime;
    }
  }
  if (in.bad()) {
    internal::SetError(error, path + ": reading the template file failed");
    return false;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  hash = std::string("fnv1a64:") + hex;
  return true;
}

bool OpenExam(Book& book, const std::string& name, const std::string& templateFile,
              const std::string& templateHash, Exam& exam, std::string* error) {
  if (name.empty()) {
    internal::SetError(error, "an exam needs a name");
    return false;
  }
  return Guarded(book, {BookTask::kOpeningExam, name}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement find(db, std::string(kExamColumns) + " WHERE name = ?");
    find.bind(1, name);
    if (find.executeStep()) {
      exam = ExamFrom(find);
      if (exam.templateHash != templateHash) {
        BookFailure f = internal::FailureOf(BookProblem::kOtherTemplate,
                                            {BookTask::kOpeningExam, name}, book.path());
        f.subject = name;
        f.detail = exam.templateFile;
        return internal::Fail(book, std::move(f), error);
      }
      return true;
    }
    SQLite::Statement add(db,
                          "INSERT INTO exam (name, template_file, template_hash, created) "
                          "VALUES (?, ?, ?, ?)");
    exam = Exam{0, name, templateFile, templateHash, internal::NowText()};
    add.bind(1, exam.name);
    add.bind(2, exam.templateFile);
    add.bind(3, exam.templateHash);
    add.bind(4, exam.created);
    add.exec();
    exam.id = db.getLastInsertRowid();
    t.commit();
    return true;
  });
}

Renamed RenameExam(Book& book, int64_t examId, const std::string& name, std::string* error) {
  if (name.empty()) {
    internal::SetError(error, "an exam needs a name");
    return Renamed::kFailed;
  }
  Renamed result = Renamed::kYes;
  const bool ok = Guarded(book, {BookTask::kRenamingExam, name}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement taken(db, "SELECT id FROM exam WHERE name = ?");
    taken.bind(1, name);
    if (taken.executeStep() && taken.getColumn(0).getInt64() != examId) {
      internal::SetError(error, "another exam is named '" + name + "'");
      result = Renamed::kNameInUse;
      return true;
    }
    SQLite::Statement rename(db, "UPDATE exam SET name = ? WHERE id = ?");
    rename.bind(1, name);
    rename.bind(2, examId);
    if (rename.exec() == 0) {
      internal::SetError(error, "there is no exam #" + std::to_string(examId));
      result = Renamed::kNoExam;
      return true;
    }
    t.commit();
    return true;
  });
  return ok ? result : Renamed::kFailed;
}

Found FindExam(Book& book, const std::string& nameOrId, Exam& exam, std::string* error) {
  bool missing = false;
  const bool found =
      Guarded(book, {BookTask::kLookingUpExam, nameOrId}, error, [&](SQLite::Database& db) {
        SQLite::Statement byName(db, std::string(kExamColumns) + " WHERE name = ?");
        byName.bind(1, nameOrId);
        if (byName.executeStep()) {
          exam = ExamFrom(byName);
          return true;
        }
        const std::string digits =
            !nameOrId.empty() && nameOrId[0] == '#' ? nameOrId.substr(1) : nameOrId;
        if (!digits.empty() && digits.size() <= kMaxIdDigits &&
            digits.find_first_not_of("0123456789") == std::string::npos) {
          SQLite::Statement byId(db, std::string(kExamColumns) + " WHERE id = ?");
          byId.bind(1, static_cast<int64_t>(std::stoll(digits)));
          if (byId.executeStep()) {
            exam = ExamFrom(byId);
            return true;
          }
        }
        std::string known;
        SQLite::Statement all(db, "SELECT id, name FROM exam ORDER BY id");
        while (all.executeStep()) {
          known += (known.empty() ? "" : ", ") + std::string("#") + all.getColumn(0).getString() +
                   " '" + all.getColumn(1).getString() + "'";
        }
        internal::SetError(
            error, book.path() + ": no exam '" + nameOrId + "' (" +
                       (known.empty() ? "the book holds no exam yet" : "its exams: " + known) +
                       ")");
        missing = true;
        return false;
      });
  return found ? Found::kYes : missing ? Found::kNo : Found::kFailed;
}

bool ListExams(Book& book, std::vector<ExamSummary>& exams, std::string* error) {
  exams.clear();
  return Guarded(book, {BookTask::kListingExams}, error, [&](SQLite::Database& db) {
    SQLite::Statement s(db,
                        "SELECT e.id, e.name, e.template_file, e.template_hash, e.created, "
                        "(SELECT count(*) FROM sheet WHERE exam_id = e.id), "
                        "(SELECT count(DISTINCT student_number) FROM sheet WHERE exam_id = e.id "
                        " AND student_number <> '' AND instr(student_number, '?') = 0) "
                        "FROM exam e ORDER BY e.id");
    while (s.executeStep()) {
      ExamSummary summary;
      summary.exam = ExamFrom(s);
      summary.sheets = s.getColumn(5).getInt64();
      summary.students = s.getColumn(6).getInt64();
      exams.push_back(std::move(summary));
    }
    return true;
  });
}

bool RecordKey(Book& book, int64_t examId, const std::vector<KeyQuestion>& questions, ExamKey& key,
               std::string* error) {
  return RecordFormKey(book, examId, 0, questions, key, error);
}

bool RecordFormKey(Book& book, int64_t examId, int form, const std::vector<KeyQuestion>& questions,
                   ExamKey& key, std::string* error) {
  std::string why;
  if (form < 0 || form >= kMaxKeyForms) {
    internal::SetError(error, "an answer key belongs to one of the forms A to " +
                                  std::string(1, KeyFormLetter(kMaxKeyForms - 1)));
    return false;
  }
  if (!FormsFit(form, questions, why)) {
    internal::SetError(error,
                       std::string("the answer key of form ") + KeyFormLetter(form) + ": " + why);
    return false;
  }
  if (questions.size() > static_cast<size_t>(kMaxQuestions)) {
    internal::SetError(error, "an answer key of " + std::to_string(questions.size()) +
                                  " questions is more than a book keeps (" +
                                  std::to_string(kMaxQuestions) + ")");
    return false;
  }
  for (size_t i = 0; i < questions.size(); ++i) {
    const KeyQuestion& q = questions[i];
    if (q.keyMask < 0 || q.keyMask > kMaxKeyMask || q.optionCount < 0 ||
        q.optionCount > kMaxOptions || !PointsOk(q.fullPoints) || !PointsOk(q.partialPoints) ||
        !PointsOk(q.wrongPoints)) {
      internal::SetError(error, "question " + std::to_string(i + 1) +
                                    " of the answer key has a key or points a book cannot keep");
      return false;
    }
  }
  return Guarded(book, {BookTask::kSavingKey}, error, [&](SQLite::Database& db) {
    SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (LatestKeyIn(db, examId, key, form) && key.questions == questions) return true;
    key = ExamKey{0, examId, internal::NowText(), questions, form};
    SQLite::Statement add(db, "INSERT INTO exam_key (exam_id, created, form) VALUES (?, ?, ?)");
    add.bind(1, examId);
    add.bind(2, key.created);
    add.bind(3, form);
    add.exec();
    key.id = db.getLastInsertRowid();
    SQLite::Statement addQuestion(
        db,
        "INSERT INTO exam_key_question (key_id, question, key_mask, "
        "full_points, partial_points, wrong_points, option_count, "
        "base_question, option_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t i = 0; i < questions.size(); ++i) {
      const KeyQuestion& q = questions[i];
      addQuestion.bind(1, key.id);
      addQuestion.bind(2, static_cast<int64_t>(i));
      addQuestion.bind(3, q.keyMask);
      addQuestion.bind(4, static_cast<double>(q.fullPoints));
      addQuestion.bind(5, static_cast<double>(q.partialPoints));
      addQuestion.bind(6, static_cast<double>(q.wrongPoints));
      addQuestion.bind(7, q.optionCount);
      if (q.baseQuestion >= 0) {
        addQuestion.bind(8, q.baseQuestion);
      } else {
        addQuestion.bind(8);
      }
      addQuestion.bind(9, q.optionOrder);
      addQuestion.exec();
      addQuestion.reset();
    }
    t.commit();
    return true;
  });
}

bool LatestKey(Book& book, int64_t examId, ExamKey& key, std::string* error) {
  return LatestFormKey(book, examId, 0, key, error);
}

bool LatestFormKey(Book& book, int64_t examId, int form, ExamKey& key, std::string* error) {
  return Guarded(book, {BookTask::kReadingKey}, error, [&](SQLite::Database& db) {
    if (LatestKeyIn(db, examId, key, form)) return true;
    BookFailure f =
        internal::FailureOf(BookProblem::kNoExamKey, {BookTask::kReadingKey}, book.path());
    f.form = form;
    return internal::Fail(book, std::move(f), error);
  });
}

bool LatestKeys(Book& book, int64_t examId, std::vector<ExamKey>& keys, std::string* error) {
  keys.clear();
  return Guarded(book, {BookTask::kReadingKeys}, error, [&](SQLite::Database& db) {
    keys = internal::LatestKeysIn(db, examId);
    return true;
  });
}

bool ReadKey(Book& book, int64_t keyId, ExamKey& key, std::string* error) {
  return Guarded(book, {BookTask::kReadingKey}, error, [&](SQLite::Database& db) {
    if (ReadKeyIn(db, keyId, key)) return true;
    throw DamagedBook("answer key " + std::to_string(keyId) + " is missing");
  });
}

}  // namespace quorvel::results
