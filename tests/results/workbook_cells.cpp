#include "tests/results/workbook_cells.h"

#include <cctype>
#include <utility>
#include <vector>

namespace quorvel::results::testing {

namespace {

// The text between the element's start tag at `from` and its end tag; npos-safe.
std::string Inner(const std::string& xml, size_t from, const std::string& tag) {
  const size_t open = xml.find('>', from);
  const size_t close = xml.find("</" + tag + ">", from);
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  return xml.substr(open + 1, close - open - 1);
}

std::string Attribute(const std::string& startTag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = startTag.find(key);
  if (at == std::string::npos) return {};
  const size_t begin = at + key.size();
  return startTag.substr(begin, startTag.find('"', begin) - begin);
}

std::vector<std::string> SharedStrings(const std::map<std::string, std::string>& zip) {
  std::vector<std::string> strings;
  const auto it = zip.find("xl/sharedStrings.xml");
  if (it == zip.end()) return strings;
  const std::string& xml = it->second;
  for (size_t at = xml.find("<si>"); at != std::string::npos; at = xml.find("<si>", at + 1)) {
    const size_t t = xml.find("<t", at);
    strings.push_back(t == std::string::npos ? std::string() : Inner(xml, t, "t"));
  }
  return strings;
}

}  // namespace

std::map<std::string, std::string> WorksheetCells(const std::map<std::string, std::string>& zip,
                                                  const std::string& sheet) {
  std::map<std::string, std::string> cells;
  const auto it = zip.find(sheet);
  if (it == zip.end()) return cells;
  const std::vector<std::string> strings = SharedStrings(zip);
  const std::string& xml = it->second;
  for (size_t at = xml.find("<c "); at != std::string::npos; at = xml.find("<c ", at + 1)) {
    const size_t end = xml.find('>', at);
    const std::string startTag = xml.substr(at, end - at);
    if (startTag.back() == '/') continue;  // an empty, formatted cell
    const std::string value = Inner(xml, xml.find("<v", at), "v");
    if (Attribute(startTag, "t") == "s") {
      const size_t index = std::stoul(value);
      cells[Attribute(startTag, "r")] = index < strings.size() ? strings[index] : "?";
    } else {
      cells[Attribute(startTag, "r")] = value;
    }
  }
  return cells;
}

std::string CellWith(const std::map<std::string, std::string>& cells, const std::string& text) {
  std::pair<int, std::string> first{-1, {}};
  for (const auto& [ref, value] : cells) {
    if (value != text) continue;
    const size_t digits = ref.find_first_of("0123456789");
    const int row = std::stoi(ref.substr(digits));
    if (first.first < 0 || row < first.first) first = {row, ref};
  }
  return first.second;
}

std::string Below(const std::string& ref, int rows) {
  const size_t digits = ref.find_first_of("0123456789");
  return ref.substr(0, digits) + std::to_string(std::stoi(ref.substr(digits)) + rows);
}

}  // namespace quorvel::results::testing
