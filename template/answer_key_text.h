// Answer lists as a teacher types them ("A,C,BD,-" or "ACBD") and the answer-key file written from
// them for the batch grader: one line per question in template order, the answer letters ("-" for
// none), then the full, partial and wrong points; "#" starts a comment.
#pragma once

#include <string>
#include <vector>

namespace quorvel {

// Reads an answer list: comma-separated entries (letters of one question each, either case, "-"
// or empty for no answer) or, without any comma, one letter per question. Exactly `questions`
// entries with letters among the first `options` are accepted; otherwise `error` says what is
// wrong.
bool ParseAnswerList(const std::string& text, int questions, int options, std::vector<int>& masks,
                     std::string* error);

// The points every question of a key gets.
struct QuestionPoints {
  float full = 1.0f;
  float partial = 0.0f;
  float wrong = 0.0f;
};

// Reads "FULL[,PARTIAL[,WRONG]]": non-negative numbers with "." as the decimal point in every
// locale, each as strtod reads one in the "C" locale (spaces around it, a sign, an exponent);
// missing values keep their defaults.
bool ParsePointsList(const std::string& text, QuestionPoints& points, std::string* error);

// The answer-key file's text for these keys, every question with the same points.
std::string AnswerKeyText(const std::vector<int>& masks, const QuestionPoints& points);

}  // namespace quorvel
