// Answer keys of an exam handed out in several forms (A, B, ...), the questions or their options in
// another order on each. One key file holds them all: the lines before any "[form X]" header are
// form A, as in a file of one form; each further form may give its own key lines, a "map" line
// (question i of this form is question N of form A) and "options" lines (the order of a
// question's options). A form given only as a map takes form A's key through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "template/answer_key.h"
#include "template/line_error.h"
#include "template/question_list.h"

namespace quorvel {

// Forms are numbered from 0 ("A"); a file names at most this many (A to H).
inline constexpr int kMaxKeyForms = 8;

// 'A' for form 0 ... 'H' for 7; '?' for any other number.
char KeyFormLetter(int form);

// The form a letter names (either case); -1 for a byte that names none.
int KeyFormOf(char letter);

// The order of one question's options on a form: letters[k] is the option of form A that this
// form prints as its k-th option ("BADC": this form's A is form A's B, its B is A's A, ...).
// Options beyond the letters keep their place.
struct OptionOrder {
  int question = 0;     // 0-based, in this form's order
  std::string letters;  // a permutation of the first letters.size() letters
  int64_t line = 0;     // 1-based line of the file it came from
  bool operator==(const OptionOrder& o) const {
    return question == o.question && letters == o.letters;
  }
};

struct FormKey {
  int form = 0;                           // 0 "A", 1 "B", ...
  std::vector<AnswerKeyEntry> entries;    // this form's own key; empty: form A's through the map
  std::vector<int> questionMap;           // 0-based: question i is question questionMap[i] of form
                                          // A; empty: the same numbers
  std::vector<OptionOrder> optionOrders;  // questions whose options are in another order
  int64_t line = 0;                       // the header's line; 0 for form A without one
};

// Every form's key; forms[0] is form A, the others follow in the file's order.
struct ExamKeys {
  std::vector<FormKey> forms;
};

// Reads a key file's text (the grammar of ParseAnswerKey, plus "[form B]" headers, "map 3 1 2"
// and "options 2 BADC" lines) into keys. Checks that the forms fit together: form A comes first
// and has its own key lines and neither map nor options, every form at most once, a map is a
// permutation of form A's question numbers, a form's key lines are as many as form A's, an options
// line names a question of the form once. False with the line and what is wrong otherwise.
bool ParseExamKeys(std::string_view text, ExamKeys& keys, LineError* error);
// The same with the problem as a value (KeyFileProblem::kForms for what only forms can get wrong).
bool ParseExamKeys(std::string_view text, ExamKeys& keys, KeyFileError& error);

// The English of a forms problem (KeyFileProblem::kForms), from its values.
std::string FormsProblemText(const KeyFileError& error);

// Reads and parses the file at path; errors name the file and the line ("key.txt:3: ...").
bool ReadExamKeysFile(const std::string& path, ExamKeys& keys, std::string* error);
bool ReadExamKeysFile(const std::string& path, ExamKeys& keys, KeyFileError& error);

// The file's text: form A as AnswerKeyFileText writes it, then every other form under its header
// with its map, options and key lines. ParseExamKeys reads it back equal.
std::string ExamKeysFileText(const ExamKeys& keys);

// The form's position in keys.forms, or -1 when the keys have no such form.
int FindFormKey(const ExamKeys& keys, int form);

// The question of form A that question `question` of this form is.
int BaseQuestion(const FormKey& key, int question);

// The option letters of form A for question `question` of this form ("" when in the same order).
std::string_view OptionLettersOf(const FormKey& key, int question);

// Whether letters are an option order OptionOrder keeps: "" (the same order) or the capital letters
// of the first letters.size() options, each once, at least two.
bool IsOptionOrder(std::string_view letters);

// Marks in one form's options turned into form A's options, and back, by an option order as
// OptionOrder holds it ("" is the same order).
int32_t MaskOnFormA(int32_t mask, std::string_view letters);
int32_t MaskFromFormA(int32_t mask, std::string_view letters);

// The key entries of form position f, in that form's question order: its own lines, or form A's
// through its map and option orders.
std::vector<AnswerKeyEntry> FormEntries(const ExamKeys& keys, size_t f);

// The template's questions with each form's key and points, by form number (0 "A"): lists[f] is
// empty for a form the keys do not give. False with a message when a form's key has another number
// of questions than the template.
bool FormQuestionLists(const ExamKeys& keys, const QuestionList& questions,
                       std::vector<QuestionList>& lists, std::string* error);

}  // namespace quorvel
