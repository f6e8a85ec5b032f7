// Exams in the results book: a name, the template the sheets were graded with, and the answer
// keys with their points as they stood when sheets were graded. A key that changes later is
// stored as a new key; the sheets graded before keep theirs until they are re-graded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "results/book.h"
#include "template/answer_key_forms.h"
#include "template/question_list.h"

namespace quorvel::results {

// Questions a key may hold: more than any sheet has; protects readers of a damaged book.
inline constexpr int kMaxQuestions = 1000;

struct Exam {
  int64_t id = 0;
  std::string name;
  std::string templateFile;  // the template file's name as it was loaded
  std::string templateHash;  // TemplateFingerprint of its content
  std::string created;       // local time, ISO 8601 with offset
};

// One question of an answer key as it was used for grading.
struct KeyQuestion {
  int32_t keyMask = 0;  // bit 0 "A" .. bit 3 "D"; 0: no key
  float fullPoints = 0.0f;
  float partialPoints = 0.0f;
  float wrongPoints = 0.0f;
  int32_t optionCount = 0;
  int32_t baseQuestion = -1;  // the question of form A this one is (0-based); -1: the same number
  std::string optionOrder;    // form A's options in this form's order (OptionOrder); "": the same
  bool operator==(const KeyQuestion&) const = default;
};

struct ExamKey {
  int64_t id = 0;
  int64_t examId = 0;
  std::string created;
  std::vector<KeyQuestion> questions;  // in template order, which is this form's order
  int form = 0;                        // 0 "A", 1 "B", ...
};

// The form A question that question q of a key is, and marks on it turned into form A's options.
int BaseQuestionOf(const ExamKey& key, size_t q);
int32_t MarksOnFormA(const ExamKey& key, size_t q, int32_t markedMask);

struct ExamSummary {
  Exam exam;
  int64_t sheets = 0;    // records of every kind
  int64_t students = 0;  // different student numbers read
};

// The key and points of a question list, in its order.
std::vector<KeyQuestion> KeyOf(const QuestionList& questions);

// The key of form position f of a key file for a template's questions (their option counts):
// the form's key, with its map onto form A and its option orders.
std::vector<KeyQuestion> KeyOfForm(const ExamKeys& keys, size_t f, const QuestionList& questions);

// The template's fingerprint: "fnv1a64:" and 16 hex digits of the file's bytes. False when the
// file cannot be read.
bool TemplateFingerprint(const std::string& path, std::string& hash, std::string* error);

// The exam of this name; made when missing. An existing exam of this name graded with a template
// of another content is refused (error says so), so that two sheets never share an exam by
// accident.
bool OpenExam(Book& book, const std::string& name, const std::string& templateFile,
              const std::string& templateHash, Exam& exam, std::string* error);

enum class Found { kYes, kNo, kFailed };

// The exam named `nameOrId`: its exact name first, else its number ("3" or "#3"). kNo with
// "no exam ..." and the known exams in error when there is none; kFailed when the book failed.
Found FindExam(Book& book, const std::string& nameOrId, Exam& exam, std::string* error);

enum class Renamed { kYes, kNameInUse, kNoExam, kFailed };

// Gives the exam another name (its records, keys and template stay). kNameInUse when another
// exam has that name: two exams never share one. kFailed for an empty name or a failed book; a
// refused rename changes nothing. The check and the change are one transaction, so that another
// program cannot take the name in between.
Renamed RenameExam(Book& book, int64_t examId, const std::string& name, std::string* error);

// Every exam, oldest first, with its counts.
bool ListExams(Book& book, std::vector<ExamSummary>& exams, std::string* error);

// Keeps this key for the exam's form A: the exam's latest key when it is the same, else a new one.
bool RecordKey(Book& book, int64_t examId, const std::vector<KeyQuestion>& questions, ExamKey& key,
               std::string* error);

// RecordKey for one form (0 "A" ... kMaxKeyForms - 1). A key of another form than A must map its
// questions onto form A's once each (or keep every number) and give option orders as OptionOrder
// does.
bool RecordFormKey(Book& book, int64_t examId, int form, const std::vector<KeyQuestion>& questions,
                   ExamKey& key, std::string* error);

// The exam's newest key of form A; false when the exam has none yet.
bool LatestKey(Book& book, int64_t examId, ExamKey& key, std::string* error);

// The exam's newest key of this form; false when the form has none yet.
bool LatestFormKey(Book& book, int64_t examId, int form, ExamKey& key, std::string* error);

// The exam's newest key of each form that has one, form A first, by form; empty when none.
bool LatestKeys(Book& book, int64_t examId, std::vector<ExamKey>& keys, std::string* error);

bool ReadKey(Book& book, int64_t keyId, ExamKey& key, std::string* error);

}  // namespace quorvel::results
