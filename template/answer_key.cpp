#include "template/answer_key.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "template/answer_key_forms.h"
#include "template/answer_letters.h"
#include "template/points_text.h"

namespace quorvel {

std::vector<std::string_view> KeyLineItems(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

std::vector<KeyFileLine> KeyFileLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<KeyFileLine> lines;
  int64_t lineNumber = 0;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    ++lineNumber;
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    lines.push_back({lineNumber, line});
  }
  return lines;
}

namespace {

constexpr const char* kPointsColumns[] = {"full", "partial", "wrong"};

bool ParseLetters(std::string_view field, int32_t& mask, KeyFileError& error) {
  mask = 0;
  if (field == kNoLetters) return true;
  for (const char c : field) {
    const int option = LetterOption(c, LetterCase::kEither);
    if (option < 0 || option >= kKeyOptionCount) {
      error.problem = KeyFileProblem::kNotLetters;
      error.text = std::string(field);
      return false;
    }
    if (mask & (1 << option)) {
      error.problem = KeyFileProblem::kLetterTwice;
      error.text = std::string(field);
      error.letter = OptionLetter(option);
      return false;
    }
    mask |= 1 << option;
  }
  return true;
}

bool ParsePoints(std::string_view field, int column, float& value, KeyFileError& error) {
  const std::optional<float> points = ParsePointsText(field, PointsForm::kDecimal);
  if (!points || *points < 0.0f) {
    error.problem = points ? KeyFileProblem::kPointsNegative : KeyFileProblem::kPointsNotNumber;
    error.text = std::string(field);
    error.column = column;
    return false;
  }
  value = *points;
  return true;
}

}  // namespace

bool ParseAnswerKeyLine(std::string_view line, AnswerKeyEntry& entry, KeyFileError& error) {
  const std::vector<std::string_view> fields = KeyLineItems(line);
  if (!ParseLetters(fields[0], entry.keyMask, error)) return false;
  if (fields.size() == 1 && fields[0] == kNoLetters) return true;
  if (fields.size() != 4) {
    error.problem = KeyFileProblem::kFieldCount;
    error.count = static_cast<int64_t>(fields.size());
    return false;
  }
  return ParsePoints(fields[1], 0, entry.fullScore, error) &&
         ParsePoints(fields[2], 1, entry.partialScore, error) &&
         ParsePoints(fields[3], 2, entry.wrongScore, error);
}

namespace {

// The lines of a key file's text appended to entries; false at the first bad line.
bool ParseEntries(std::string_view text, std::vector<AnswerKeyEntry>& entries,
                  KeyFileError& error) {
  for (const KeyFileLine& line : KeyFileLines(text)) {
    AnswerKeyEntry entry;
    entry.line = line.number;
    if (!ParseAnswerKeyLine(line.text, entry, error)) {
      error.line = line.number;
      return false;
    }
    entries.push_back(entry);
  }
  return true;
}

}  // namespace

bool ReadKeyFileText(const std::string& path, std::string& text, KeyFileError& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error.problem = KeyFileProblem::kCannotOpen;
    error.systemCode = errno;
    error.systemError = std::strerror(error.systemCode);
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    error.problem = KeyFileProblem::kCannotRead;
    return false;
  }
  text = content.str();
  return true;
}

bool ParseAnswerKey(std::string_view text, std::vector<AnswerKeyEntry>& entries, LineError* error) {
  KeyFileError problem;
  if (ParseEntries(text, entries, problem)) return true;
  if (error) *error = LineError{problem.line, 0, KeyFileProblemText(problem)};
  return false;
}

bool ReadAnswerKeyFile(const std::string& path, std::vector<AnswerKeyEntry>& entries,
                       std::string* error) {
  ExamKeys keys;
  if (!ReadExamKeysFile(path, keys, error)) return false;
  entries = std::move(keys.forms[0].entries);
  return true;
}

std::string KeyFileProblemText(const KeyFileError& e) {
  switch (e.problem) {
    case KeyFileProblem::kNone:
      return {};
    case KeyFileProblem::kCannotOpen:
      return "cannot open the answer key: " + e.systemError;
    case KeyFileProblem::kCannotRead:
      return "cannot read the answer key";
    case KeyFileProblem::kNotLetters:
      return "'" + e.text + "' is not an answer: use the letters A to " +
             OptionLetter(kKeyOptionCount - 1) + ", or " + kNoLetters + " for none";
    case KeyFileProblem::kLetterTwice:
      return std::string("the letter ") + e.letter + " is given twice in '" + e.text + "'";
    case KeyFileProblem::kPointsNotNumber:
      return std::string("the ") + kPointsColumns[e.column] + " points '" + e.text +
             "' are not a number such as 2, 1.5 or 0.0";
    case KeyFileProblem::kPointsNegative:
      return std::string("the ") + kPointsColumns[e.column] + " points '" + e.text +
             "' are negative; use 0 or more";
    case KeyFileProblem::kFieldCount:
      return "expected the answer letters and three points (full, partial, wrong), as in "
             "\"AC 2.0 1.0 0.0\", but found " +
             std::to_string(e.count) + " item(s)";
    case KeyFileProblem::kForms:
      return e.text;
    case KeyFileProblem::kLineCount:
      return "the answer key has " + std::to_string(e.count) +
             " answer line(s) but the template has " + std::to_string(e.questions) +
             " question(s); give one line per question, in template order";
  }
  return {};
}

bool ApplyAnswerKey(const std::vector<AnswerKeyEntry>& entries, QuestionList& list,
                    std::string* error) {
  if (entries.size() != list.size()) {
    if (error) {
      KeyFileError e;
      e.problem = KeyFileProblem::kLineCount;
      e.count = static_cast<int64_t>(entries.size());
      e.questions = static_cast<int64_t>(list.size());
      *error = KeyFileProblemText(e);
    }
    return false;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    list[i].keyMask = entries[i].keyMask;
    list[i].fullScore = entries[i].fullScore;
    list[i].partialScore = entries[i].partialScore;
    list[i].wrongScore = entries[i].wrongScore;
  }
  return true;
}

bool ApplyAnswerKeyFile(const std::string& path, QuestionList& list, std::string* error) {
  std::vector<AnswerKeyEntry> entries;
  if (!ReadAnswerKeyFile(path, entries, error)) return false;
  std::string why;
  if (!ApplyAnswerKey(entries, list, &why)) {
    if (error) *error = FormatLineError(path, {0, 0, why});
    return false;
  }
  return true;
}

std::string AnswerKeyFileText(const std::vector<AnswerKeyEntry>& entries) {
  std::string text =
      "# Answer key: one line per question in template order.\n"
      "# answer letters (- for none), full points, partial points, wrong points\n";
  for (const AnswerKeyEntry& e : entries) text += AnswerKeyLineText(e) + "\n";
  return text;
}

std::string AnswerKeyLineText(const AnswerKeyEntry& e) {
  return MaskToLettersOrDash(e.keyMask) + " " + FormatPoints(e.fullScore) + " " +
         FormatPoints(e.partialScore) + " " + FormatPoints(e.wrongScore);
}

std::vector<AnswerKeyEntry> AnswerKeyOf(const QuestionList& list) {
  std::vector<AnswerKeyEntry> entries;
  entries.reserve(list.size());
  for (const QuestionItem& q : list) {
    entries.push_back({q.keyMask, q.fullScore, q.partialScore, q.wrongScore, 0});
  }
  return entries;
}

bool LoadAnswerKeyFile(const std::string& path, QuestionList& list, KeyFileError& error) {
  ExamKeys keys;
  if (!ReadExamKeysFile(path, keys, error)) return false;
  const std::vector<AnswerKeyEntry>& entries = keys.forms[0].entries;
  if (entries.size() != list.size()) {
    error.problem = KeyFileProblem::kLineCount;
    error.line = 0;
    error.count = static_cast<int64_t>(entries.size());
    error.questions = static_cast<int64_t>(list.size());
    return false;
  }
  return ApplyAnswerKey(entries, list, nullptr);
}

}  // namespace quorvel
