#include "results/csv_export.h"

#include "results/output_file.h"
#include "template/answer_key.h"
#include "template/answer_letters.h"

namespace quorvel::results {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string CsvTextField(std::string_view text) {
  constexpr std::string_view kFormulaStarts = "=+-@\t\r";
  if (!text.empty() && kFormulaStarts.find(text.front()) != std::string_view::npos) {
    return CsvField("'" + std::string(text));
  }
  return CsvField(text);
}

std::string ScoresCsv(const ScoreTable& table) {
  const size_t questions = table.key.questions.size();
  std::string csv(kUtf8Bom);
  const bool forms = HasForms(table);
  csv += forms ? "number,name,form,score" : "number,name,score";
  for (size_t q = 1; q <= questions; ++q) {
    csv += ",q" + std::to_string(q) + ",q" + std::to_string(q) + "_points";
  }
  csv += kLineEnd;
  for (const ScoreRow& row : table.rows) {
    csv += CsvTextField(row.number) + "," + CsvTextField(row.name) + "," +
           (forms ? FormText(row.form) + "," : "") + FormatGradebookPoints(row.score);
    for (size_t q = 0; q < questions; ++q) {
      csv += "," + MaskToLettersOrDash(row.marked[q]) + "," + FormatGradebookPoints(row.points[q]);
    }
    csv += kLineEnd;
  }
  return csv;
}

bool WriteScoresCsv(const ScoreTable& table, const std::string& path, std::string* error) {
  return WriteWholeFile(path, ScoresCsv(table), error);
}

}  // namespace quorvel::results
