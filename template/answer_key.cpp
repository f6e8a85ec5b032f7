#include "template/answer_key.h"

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

namespace {

bool ParseLetters(std::string_view field, int32_t& mask, std::string& error) {
  mask = 0;
  if (field == kNoLetters) return true;
  for (const char c : field) {
    const int option = LetterOption(c, LetterCase::kEither);
    if (option < 0 || option >= kKeyOptionCount) {
      error = "'" + std::string(field) + "' is not an answer: use the letters A to " +
              OptionLetter(kKeyOptionCount - 1) + ", or " + kNoLetters + " for none";
      return false;
    }
    if (mask & (1 << option)) {
      error = std::string("the letter ") + OptionLetter(option) + " is given twice in '" +
              std::string(field) + "'";
      return false;
    }
    mask |= 1 << option;
  }
  return true;
}

bool ParsePoints(std::string_view field, const char* which, float& value, std::string& error) {
  const std::optional<float> points = ParsePointsText(field, PointsForm::kDecimal);
  if (!points) {
    error = "the " + std::string(which) + " points '" + std::string(field) +
            "' are not a number such as 2, 1.5 or 0.0";
    return false;
  }
  if (*points < 0.0f) {
    error = "the " + std::string(which) + " points '" + std::string(field) +
            "' are negative; use 0 or more";
    return false;
  }
  value = *points;
  return true;
}

}  // namespace

bool ParseAnswerKeyLine(std::string_view line, AnswerKeyEntry& entry, std::string& error) {
  const std::vector<std::string_view> fields = KeyLineItems(line);
  if (!ParseLetters(fields[0], entry.keyMask, error)) return false;
  if (fields.size() == 1 && fields[0] == kNoLetters) return true;
  if (fields.size() != 4) {
    error =
        "expected the answer letters and three points (full, partial, wrong), as in "
        "\"AC 2.0 1.0 0.0\", but found " +
        std::to_string(fields.size()) + " item(s)";
    return false;
  }
  return ParsePoints(fields[1], "full", entry.fullScore, error) &&
         ParsePoints(fields[2], "partial", entry.partialScore, error) &&
         ParsePoints(fields[3], "wrong", entry.wrongScore, error);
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

bool ParseAnswerKey(std::string_view text, std::vector<AnswerKeyEntry>& entries, LineError* error) {
  for (const KeyFileLine& line : KeyFileLines(text)) {
    AnswerKeyEntry entry;
    entry.line = line.number;
    std::string why;
    if (!ParseAnswerKeyLine(line.text, entry, why)) {
      if (error) *error = LineError{line.number, 0, std::move(why)};
      return false;
    }
    entries.push_back(entry);
  }
  return true;
}

bool ReadAnswerKeyFile(const std::string& path, std::vector<AnswerKeyEntry>& entries,
                       std::string* error) {
  ExamKeys keys;
  if (!ReadExamKeysFile(path, keys, error)) return false;
  entries = keys.forms.empty() ? std::vector<AnswerKeyEntry>() : std::move(keys.forms[0].entries);
  return true;
}

bool ApplyAnswerKey(const std::vector<AnswerKeyEntry>& entries, QuestionList& list,
                    std::string* error) {
  if (entries.size() != list.size()) {
    if (error) {
      *error = "the answer key has " + std::to_string(entries.size()) +
               " answer line(s) but the template has " + std::to_string(list.size()) +
               " question(s); give one line per question, in template order";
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

}  // namespace quorvel
