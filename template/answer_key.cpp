#include "template/answer_key.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quorvel {

namespace {

constexpr int kKeyLetters = 4;  // A to D

std::vector<std::string_view> SplitFields(std::string_view line) {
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

bool ParseLetters(std::string_view field, int32_t& mask, std::string& error) {
  mask = 0;
  if (field == "-") return true;
  for (const char c : field) {
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    const int bit = upper - 'A';
    if (bit < 0 || bit >= kKeyLetters) {
      error =
          "'" + std::string(field) + "' is not an answer: use the letters A to D, or - for none";
      return false;
    }
    if (mask & (1 << bit)) {
      error =
          std::string("the letter ") + upper + " is given twice in '" + std::string(field) + "'";
      return false;
    }
    mask |= 1 << bit;
  }
  return true;
}

bool ParsePoints(std::string_view field, const char* which, float& value, std::string& error) {
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data(), end, value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
    error = "the " + std::string(which) + " points '" + std::string(field) +
            "' are not a number such as 2, 1.5 or 0.0";
    return false;
  }
  if (value < 0.0f) {
    error = "the " + std::string(which) + " points '" + std::string(field) +
            "' are negative; use 0 or more";
    return false;
  }
  value += 0.0f;  // no -0
  return true;
}

bool ParseLine(std::string_view line, AnswerKeyEntry& entry, std::string& error) {
  const std::vector<std::string_view> fields = SplitFields(line);
  if (!ParseLetters(fields[0], entry.keyMask, error)) return false;
  if (fields.size() == 1 && fields[0] == "-") return true;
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

}  // namespace

AnswerKeyParse ParseAnswerKey(std::string_view text) {
  AnswerKeyParse result;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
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
    AnswerKeyEntry entry;
    entry.line = lineNumber;
    if (!ParseLine(line, entry, result.error)) {
      result.errorLine = lineNumber;
      return result;
    }
    result.entries.push_back(entry);
  }
  result.ok = true;
  return result;
}

bool ReadAnswerKeyFile(const std::string& path, std::vector<AnswerKeyEntry>& entries,
                       std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open the answer key: " + std::strerror(errno);
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    if (error) *error = path + ": cannot read the answer key";
    return false;
  }
  AnswerKeyParse parsed = ParseAnswerKey(content.str());
  if (!parsed.ok) {
    if (error) *error = path + ":" + std::to_string(parsed.errorLine) + ": " + parsed.error;
    return false;
  }
  entries = std::move(parsed.entries);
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
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

std::string MaskLetters(int32_t mask) {
  std::string letters;
  const uint32_t bits = static_cast<uint32_t>(mask);
  for (int k = 0; k < 32; ++k) {
    if (bits & (1u << k)) letters += k < 26 ? static_cast<char>('A' + k) : '?';
  }
  return letters.empty() ? "-" : letters;
}

}  // namespace quorvel
