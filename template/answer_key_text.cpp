#include "template/answer_key_text.h"

#include "template/answer_key.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorvel::sheet {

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

std::string FormatPoints(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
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
    if (entry == "-") continue;
    for (char c : entry) {
      const int k = (c >= 'a' && c <= 'z') ? c - 'a' : c - 'A';
      if (k < 0 || k >= options) {
        if (error) {
          *error = "question " + std::to_string(i + 1) + ": \"" + entry +
                   "\" is not made of the letters A to " + std::string(1, 'A' + options - 1);
        }
        return false;
      }
      masks[i] |= 1 << k;
    }
  }
  return true;
}

bool ParsePoints(const std::string& text, Points& points, std::string* error) {
  const std::vector<std::string> parts = SplitAt(text, ',');
  if (parts.size() > 3) {
    if (error) *error = "points are FULL[,PARTIAL[,WRONG]]";
    return false;
  }
  double* targets[] = {&points.full, &points.partial, &points.wrong};
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string part = Trim(parts[i]);
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    if (part.empty() || *end != '\0' || !std::isfinite(v) || v < 0.0) {
      if (error) *error = "\"" + part + "\" is not a number of points";
      return false;
    }
    *targets[i] = v;
  }
  return true;
}

std::string AnswerKeyText(const std::vector<int>& masks, const Points& points) {
  std::string text =
      "# Answer key: one line per question in template order.\n"
      "# answer letters (- for none), full points, partial points, wrong points\n";
  const std::string tail = " " + FormatPoints(points.full) + " " + FormatPoints(points.partial) +
                           " " + FormatPoints(points.wrong) + "\n";
  for (int mask : masks) text += MaskLetters(mask) + tail;
  return text;
}

}  // namespace quorvel::sheet
