#include "template/template_writer.h"

#include "template/template_file.h"

namespace quorvel {
namespace {

// Calls fn(line, lineNo) for every line of text split at LF, a CR before the LF dropped.
template <typename Fn>
void ForEachLine(const std::string& text, Fn fn) {
  size_t start = 0;
  int64_t lineNo = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    std::string line(text, start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fn(std::move(line), ++lineNo);
    start = end + 1;
  }
}

}  // namespace

std::optional<std::string> FormatQuestionLine(const QuestionItem& item) {
  if (item.name.find_first_of(",\"\r\n") != std::string::npos) return std::nullopt;
  auto q = [](const std::string& s) { return "\"" + s + "\""; };
  auto n = [&](int64_t v) { return q(std::to_string(v)); };
  std::string line = q(item.name) + "," + n(item.optionCount) + "," + n(item.boxHeight) + "," +
                     n(item.boxWidth) + "," + n(item.extraValue);
  for (const BubbleSpot& b : item.bubbles) {
    line += "," + n(int64_t{b.y} + 2) + "," + n(int64_t{b.x} + 2);
  }
  return line;
}

ScrambleResult ScrambleTemplateText(const std::string& plain) {
  ScrambleResult result;
  result.ok = true;
  ForEachLine(plain, [&](std::string line, int64_t lineNo) {
    if (!result.ok) return;
    std::string scrambled = XorScramble(std::move(line), TemplateKey());
    size_t bad = scrambled.find('\n');
    if (bad == std::string::npos && !scrambled.empty() && scrambled.back() == '\r') {
      bad = scrambled.size() - 1;
    }
    if (bad != std::string::npos) {
      result = ScrambleResult{false,
                              {},
                              {lineNo, static_cast<int64_t>(bad) + 1,
                               "this byte scrambles to a line end and cannot be stored; change "
                               "the text there"}};
      return;
    }
    result.data += scrambled;
    result.data += '\n';
  });
  if (!result.ok) result.data.clear();
  return result;
}

std::string UnscrambleTemplateText(const std::string& data) {
  std::string out;
  ForEachLine(data, [&](std::string line, int64_t) {
    out += XorScramble(std::move(line), TemplateKey());
    out += '\n';
  });
  return out;
}

}  // namespace quorvel
