#include "template/template_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

constexpr size_t kFixedFields = 5;  // name, option count, window height and width, extra value

// ParseQuestionLine with the reason for a malformed line, for the tools that explain one.
bool ParseQuestionFields(QuestionItem& item, std::vector<std::string> fields, std::string* why) {
  if (fields.size() < kFixedFields) {
    if (why) {
      *why = "it has " + std::to_string(fields.size()) +
             " field(s), but a question line needs at least five: name, option count, window "
             "height, window width and a fifth number";
    }
    return false;
  }
  item.name = fields[0];
  item.optionCount = ReadLenientInt(fields[1]);
  item.boxHeight = ReadLenientInt(fields[2]);
  item.boxWidth = ReadLenientInt(fields[3]);
  item.extraValue = ReadLenientInt(fields[4]);
  if (item.optionCount < 0) {
    if (why) *why = "the option count " + std::to_string(item.optionCount) + " is negative";
    return false;
  }
  // 64-bit arithmetic: 5 + 2 * optionCount overflows 32 bits for counts near the maximum.
  const int64_t needed = int64_t{kFixedFields} + 2 * int64_t{item.optionCount};
  if (static_cast<int64_t>(fields.size()) != needed) {
    if (why) {
      *why = std::to_string(item.optionCount) + " option(s) need 5 + 2 x " +
             std::to_string(item.optionCount) + " = " + std::to_string(needed) +
             " fields (a row and a column per option), but it has " + std::to_string(fields.size());
    }
    return false;
  }
  item.bubbles.clear();
  item.bubbles.reserve(static_cast<size_t>(item.optionCount));
  for (int32_t k = 0; k < item.optionCount; ++k) {
    const int64_t row = ReadLenientInt(fields[kFixedFields + 2 * static_cast<size_t>(k)]);
    const int64_t col = ReadLenientInt(fields[kFixedFields + 1 + 2 * static_cast<size_t>(k)]);
    item.bubbles.push_back(BubbleSpot{Saturate(col - 2), Saturate(row - 2), 0});
  }
  item.markedMask = 0;
  item.keyMask = 0;
  item.fullScore = item.partialScore = item.wrongScore = item.gainedScore = 0.0f;
  return true;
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
  return ParseQuestionFields(item, std::move(fields), nullptr) ? 1 : 0;
}

bool ReadTemplateFileExplained(QuestionList& list, const std::string& path,
                               const std::string& keyword, LineError* error) {
  // Binary mode: lines are split at LF here, and NUL or any other byte is just data.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) {
      *error = {0, 0, std::string("cannot open the template file: ") + std::strerror(errno)};
    }
    return false;
  }
  return ReadTemplateStream(list, in, keyword, error);
}

bool ReadTemplateStream(QuestionList& list, std::istream& in, const std::string& keyword,
                        LineError* error) {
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
    std::string why;
    if (!ParseQuestionFields(item, std::move(fields), error ? &why : nullptr)) {
      if (error) *error = {lineNo, 0, "malformed question line (" + why + "): " + plain};
      return false;
    }
    list.push_back(std::move(item));
  }
  if (in.bad()) {  // a read error is not a whole file
    if (error) *error = {0, 0, "cannot read the template file"};
    return false;
  }
  return true;
}

int ReadTemplateFile(QuestionList& list, const std::string& path, std::string keyword) {
  return ReadTemplateFileExplained(list, path, keyword, nullptr) ? 1 : 0;
}

}  // namespace quorvel
