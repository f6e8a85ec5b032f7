#include "template/template_file.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <limits>

#include "template/template_key.h"

namespace quorvel {
namespace {

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool IsSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

const std::string& TemplateKey() {
  static const std::string key = QUORVEL_TEMPLATE_KEY;
  return key;
}

std::string XorScramble(std::string text, std::string key) {
  if (key.empty()) return text;
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>(text[i] ^ key[i % key.size()]);
  return text;
}

int32_t ReadLenientInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulate in 64 bits and stop growing once past the 32-bit range, so any digit count is safe.
  int64_t value = 0;
  constexpr int64_t kCap = int64_t{1} << 32;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value < kCap) value = value * 10 + (text[i] - '0');
  }
  return Saturate(negative ? -value : value);
}

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    fields.emplace_back(line, start, comma - start);
  }
  if (start < line.size()) fields.emplace_back(line, start);
  return fields;
}

std::string UnwrapField(const std::string& field) {
  if (field.size() < 2) return {};
  return field.substr(1, field.size() - 2);
}

int ParseQuestionLine(QuestionItem& item, std::vector<std::string> fields) {
  if (fields.size() < 5) return 0;
  item.name = fields[0];
  item.optionCount = ReadLenientInt(fields[1]);
  item.boxHeight = ReadLenientInt(fields[2]);
  item.boxWidth = ReadLenientInt(fields[3]);
  item.extraValue = ReadLenientInt(fields[4]);
  // 64-bit arithmetic: 5 + 2 * optionCount overflows 32 bits for counts near the maximum.
  if (item.optionCount < 0 ||
      static_cast<int64_t>(fields.size()) != 5 + 2 * int64_t{item.optionCount}) {
    return 0;
  }
  item.bubbles.clear();
  item.bubbles.reserve(static_cast<size_t>(item.optionCount));
  for (int32_t k = 0; k < item.optionCount; ++k) {
    const int64_t row = ReadLenientInt(fields[5 + 2 * static_cast<size_t>(k)]);
    const int64_t col = ReadLenientInt(fields[6 + 2 * static_cast<size_t>(k)]);
    item.bubbles.push_back(BubbleSpot{Saturate(col - 2), Saturate(row - 2), 0});
  }
  item.markedMask = 0;
  item.keyMask = 0;
  item.fullScore = item.partialScore = item.wrongScore = item.gainedScore = 0.0f;
  return 1;
}

TemplateReadReport ReadTemplateFileReport(QuestionList& list, const std::string& path,
                                          const std::string& keyword) {
  // Binary mode: lines are split at LF here, and NUL or any other byte is just data.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return ReadTemplateStream(list, in, keyword);
}

TemplateReadReport ReadTemplateStream(QuestionList& list, std::istream& in,
                                      const std::string& keyword) {
  TemplateReadReport report;
  std::string line;
  int64_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // CR LF line end
    std::string plain = XorScramble(std::move(line), TemplateKey());
    if (plain.find(keyword) == std::string::npos) continue;
    std::vector<std::string> fields = SplitFields(plain);
    for (auto& f : fields) f = UnwrapField(f);
    QuestionItem item;
    if (!ParseQuestionLine(item, std::move(fields))) {
      report.badLine = lineNo;
      report.badLineText = std::move(plain);
      return report;
    }
    list.push_back(std::move(item));
  }
  if (in.bad()) return report;  // a read error is not a whole file
  report.result = 1;
  return report;
}

int ReadTemplateFile(QuestionList& list, const std::string& path, std::string keyword) {
  return ReadTemplateFileReport(list, path, keyword).result;
}

}  // namespace quorvel
