#include "template/answer_key_text.h"

#include "template/answer_key.h"
#include "template/answer_letters.h"
#include "template/points_text.h"

namespace quorvel {

namespace {

std::vector<std::string> SplitAt(const std::string& text, char sep) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == sep) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

bool ParseAnswerList(const std::string& text, int questions, int options, std::vector<int>& masks,
                     std::string* error) {
  std::vector<std::string> entries;
  if (text.find(',') != std::string::npos) {
    entries = SplitAt(text, ',');
  } else {
    for (char c : text) entries.emplace_back(1, c);
  }
  if (static_cast<int>(entries.size()) != questions) {
    if (error) {
      *error = "the answer list has " + std::to_string(entries.size()) + " entries for " +
               std::to_string(questions) + " questions";
    }
    return false;
  }
  masks.assign(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string entry = Trim(entries[i]);
    if (entry == kNoLetters) continue;
    for (char c : entry) {
      const int k = LetterOption(c, LetterCase::kEither);
      if (k < 0 || k >= options) {
        if (error) {
          *error = "question " + std::to_string(i + 1) + ": \"" + entry +
                   "\" is not made of the letters A to " + OptionLetter(options - 1);
        }
        return false;
      }
      masks[i] |= 1 << k;
    }
  }
  return true;
}

bool ParsePointsList(const std::string& text, QuestionPoints& points, std::string* error) {
  const std::vector<std::string> parts = SplitAt(text, ',');
  if (parts.size() > 3) {
    if (error) *error = "points are FULL[,PARTIAL[,WRONG]]";
    return false;
  }
  float* targets[] = {&points.full, &points.partial, &points.wrong};
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string part = Trim(parts[i]);
    const std::optional<float> value = ParsePointsText(part, PointsForm::kCNumber);
    if (!value || *value < 0.0f) {
      if (error) *error = "\"" + part + "\" is not a number of points";
      return false;
    }
    *targets[i] = *value;
  }
  return true;
}

std::string AnswerKeyText(const std::vector<int>& masks, const QuestionPoints& points) {
  std::vector<AnswerKeyEntry> entries;
  entries.reserve(masks.size());
  for (int mask : masks) entries.push_back({mask, points.full, points.partial, points.wrong, 0});
  return AnswerKeyFileText(entries);
}

}  // namespace quorvel
