// Answer lists as a teacher types them ("A,C,BD,-" or "ACBD") and the answer-key file that the
// batch grader reads: one line per question in template order, the answer letters ("-" for
// none), then the full, partial and wrong points; "#" starts a comment.
#pragma once

#include <string>
#include <vector>

namespace quorvel::sheet {

// Reads an answer list: comma-separated entries (letters of one question each, "-" or empty for
// no answer) or, without any comma, one letter per question. Exactly `questions` entries with
// letters among the first `options` are accepted; otherwise `error` says what is wrong.
bool ParseAnswerList(const std::string& text, int questions, int options, std::vector<int>& masks,
                     std::string* error);

struct Points {
  double full = 1.0;
  double partial = 0.0;
  double wrong = 0.0;
};

// Reads "FULL[,PARTIAL[,WRONG]]" with non-negative numbers; missing values keep their defaults.
bool ParsePoints(const std::string& text, Points& points, std::string* error);

// The answer-key file's text for these keys, every question with the same points.
std::string AnswerKeyText(const std::vector<int>& masks, const Points& points);

}  // namespace quorvel::sheet
