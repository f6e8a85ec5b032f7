// Answer-key files for grading without the answer dialog (batch grader, demo mode): plain text,
// one line per question in template order with the answer letters ("-" for none) and the full,
// partial and wrong points, e.g. "AC 2.0 1.0 0.0"; "#" starts a comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "template/line_error.h"
#include "template/question_list.h"

namespace quorvel {

// One question's key as the file gives it.
struct AnswerKeyEntry {
  int32_t keyMask = 0;  // bit 0 "A" .. bit 3 "D"; 0 for "-"
  float fullScore = 0.0f;
  float partialScore = 0.0f;
  float wrongScore = 0.0f;
  int64_t line = 0;  // 1-based line of the file it came from
};

// Reads the text of an answer-key file into entries. Lines may end in LF or CR LF; a UTF-8 byte
// order mark is skipped; blank and comment-only lines are ignored. Each other line holds the
// letters (A to D, either case, each at most once, in any order) or "-", then three non-negative
// numbers with a '.' as decimal point, whatever the locale. "-" may stand alone, meaning no key and
// no points. Entries are appended. Stops at the first bad line with false and error set to its
// line and what is wrong; the entries of the lines before it stay appended.
bool ParseAnswerKey(std::string_view text, std::vector<AnswerKeyEntry>& entries, LineError* error);

// Reads and parses the file at path; a file with several forms (answer_key_forms.h) gives form A's
// entries. On failure returns false and sets error to a message that names the file and, for a bad
// line, its number ("key.txt:3: ...").
bool ReadAnswerKeyFile(const std::string& path, std::vector<AnswerKeyEntry>& entries,
                       std::string* error);

// Writes keyMask and the three points of entry i into question i. The key must have exactly one
// entry per question; otherwise nothing is changed and false is returned with a message.
bool ApplyAnswerKey(const std::vector<AnswerKeyEntry>& entries, QuestionList& list,
                    std::string* error);

// The file's text for these entries: the two comment lines that explain the columns, then one
// line per entry ("AC 2.0 1.0 0.0", "-" for no letter). ParseAnswerKey reads it back as it was.
std::string AnswerKeyFileText(const std::vector<AnswerKeyEntry>& entries);

// One entry as a line of the file, without the line end: "AC 2.0 1.0 0.0".
std::string AnswerKeyLineText(const AnswerKeyEntry& entry);

// The entries of a question list's key and points, in its order.
std::vector<AnswerKeyEntry> AnswerKeyOf(const QuestionList& list);

// What went wrong loading an answer-key file for a template, as a problem and its values, so
// that a window can word it in its own language; KeyFileProblemText gives the English.
enum class KeyFileProblem {
  kNone,
  kCannotOpen,       // the file cannot be opened (systemError says why)
  kCannotRead,       // reading it failed
  kNotLetters,       // `text` is not answer letters
  kLetterTwice,      // the letter `letter` stands twice in `text`
  kPointsNotNumber,  // the points `text` of column `column` (0 full, 1 partial, 2 wrong)
  kPointsNegative,   // the points `text` of column `column` are below 0
  kFieldCount,       // `count` items on the line instead of letters and three points
  kLineCount,        // `count` answer lines for a template of `questions` questions
  kForms,            // a form header, map or options line, or forms that do not fit: `forms`
                     // says what (answer_key_forms.h), `text` in English
};

// What only a key file of several forms can get wrong (KeyFileProblem::kForms), with the values
// of KeyFileError it names.
enum class FormsProblem {
  kNone,
  kBadHeader,           // a header not written as "[form B]" (`letter`: the last form's letter)
  kFormATwice,          // "[form A]" after lines that were form A already
  kFormANotFirst,       // "[form A]" after another form
  kFormTwice,           // form `letter` is given twice
  kOrderUnderFormA,     // a map or options line under form A
  kMapNotQuestion,      // `item` in a map is not a question number
  kOptionsLine,         // an options line that is not "options QUESTION LETTERS"
  kOptionsNotQuestion,  // `item` on an options line is not a question number
  kOptionsLetters,      // the options `item` are not the letters A to `letter` each once
  kOptionsTwice,        // `question` has its options given already, on line `otherLine`
  kFormAEmpty,          // form A has no key lines, and another form is given relative to it
  kLineCountOfForm,     // form `letter` has `count` key lines, form A `questions`
  kMapCount,            // the map of form `letter` names `count` questions, form A has `questions`
  kMapBeyond,           // the map of form `letter` names `question`, form A has `questions`
  kMapTwice,            // the map of form `letter` names `question` twice
  kOptionsBeyond,       // `question` is not one of the `questions` questions of form `letter`
};

struct KeyFileError {
  KeyFileProblem problem = KeyFileProblem::kNone;
  int64_t line = 0;  // 1-based; 0 for the whole file
  std::string text;
  char letter = 0;
  int column = 0;
  int64_t count = 0;
  int64_t questions = 0;
  std::string systemError;                   // kCannotOpen: the system's reason (strerror)
  int systemCode = 0;                        // kCannotOpen: its errno
  FormsProblem forms = FormsProblem::kNone;  // kForms: what
  std::string item = {};                     // kForms: the item of the line concerned
  int64_t question = 0;                      // kForms: a question number, 1-based
  int64_t otherLine = 0;                     // kForms: the line that gave it first
};

// The English message of a problem, without the file and line.
std::string KeyFileProblemText(const KeyFileError& error);

// Reads the file and writes its key (form A's, for a file of several forms) into list; on failure
// list is unchanged and error says why.
bool LoadAnswerKeyFile(const std::string& path, QuestionList& list, KeyFileError& error);

// ReadAnswerKeyFile, then ApplyAnswerKey; error names the file.
bool ApplyAnswerKeyFile(const std::string& path, QuestionList& list, std::string* error);

// The pieces the key readers share. A line of a key file without its comment and line end, with
// its 1-based number; blank and comment-only lines are left out, a UTF-8 byte order mark skipped.
struct KeyFileLine {
  int64_t number = 0;
  std::string_view text;
};
std::vector<KeyFileLine> KeyFileLines(std::string_view text);

// The items of a line, split at spaces and tabs.
std::vector<std::string_view> KeyLineItems(std::string_view line);

// One answer line ("AC 2.0 1.0 0.0", "-") into entry's mask and points; false with the problem
// (its line left for the caller).
bool ParseAnswerKeyLine(std::string_view line, AnswerKeyEntry& entry, KeyFileError& error);

// The whole file's bytes; false with kCannotOpen or kCannotRead.
bool ReadKeyFileText(const std::string& path, std::string& text, KeyFileError& error);

}  // namespace quorvel
