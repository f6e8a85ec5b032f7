#include "results/xlsx_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "results/internal/book_impl.h"
#include "results/output_file.h"
#include "template/answer_key.h"
#include "template/answer_letters.h"

namespace quorvel::results {

namespace {

constexpr double kNumberWidth = 12.0;
constexpr double kNameWidth = 16.0;
constexpr double kLabelWidth = 20.0;
constexpr double kShareWidth = 8.0;

struct Formats {
  lxw_format* header = nullptr;
  lxw_format* points = nullptr;
  lxw_format* share = nullptr;
  lxw_format* figure = nullptr;
  lxw_format* weak = nullptr;
};

std::string QuestionLabel(size_t q) {
  return "q" + std::to_string(q + 1);
}

std::string OptionLetter(int k) {
  return MaskToLettersOrDash(static_cast<int32_t>(1u << k));
}

int MaxOptions(const ScoreTable& table) {
  int most = 0;
  for (const KeyQuestion& q : table.key.questions) most = std::max(most, q.optionCount);
  return std::min(most, 32);
}

void WriteScores(lxw_workbook* book, const Formats& f, const ScoreTable& table,
                 const WorkbookTexts& words) {
  lxw_worksheet* ws = workbook_add_worksheet(book, words.scoresSheet.c_str());
  const size_t questions = table.key.questions.size();
  lxw_col_t col = 0;
  worksheet_write_string(ws, 0, col++, words.number.c_str(), f.header);
  worksheet_write_string(ws, 0, col++, words.name.c_str(), f.header);
  const bool forms = HasForms(table);
  if (forms) worksheet_write_string(ws, 0, col++, words.form.c_str(), f.header);
  worksheet_write_string(ws, 0, col++, words.score.c_str(), f.header);
  for (size_t q = 0; q < questions; ++q) {
    worksheet_write_string(ws, 0, col++, QuestionLabel(q).c_str(), f.header);
    worksheet_write_string(ws, 0, col++, (QuestionLabel(q) + "_points").c_str(), f.header);
  }
  worksheet_set_column(ws, 0, 0, kNumberWidth, nullptr);
  worksheet_set_column(ws, 1, 1, kNameWidth, nullptr);
  worksheet_freeze_panes(ws, 1, 0);
  lxw_row_t row = 1;
  for (const ScoreRow& r : table.rows) {
    col = 0;
    worksheet_write_string(ws, row, col++, r.number.c_str(), nullptr);
    worksheet_write_string(ws, row, col++, r.name.c_str(), nullptr);
    if (forms) worksheet_write_string(ws, row, col++, FormText(r.form).c_str(), nullptr);
    worksheet_write_number(ws, row, col++, r.score, f.points);
    for (size_t q = 0; q < questions; ++q) {
      worksheet_write_string(ws, row, col++, MaskToLettersOrDash(r.marked[q]).c_str(), nullptr);
      worksheet_write_number(ws, row, col++, r.points[q], f.points);
    }
    ++row;
  }
}

void WriteOptional(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, std::optional<double> v,
                   lxw_format* format) {
  if (v) {
    worksheet_write_number(ws, row, col, *v, format);
  } else {
    worksheet_write_string(ws, row, col, "-", nullptr);
  }
}

void WriteItems(lxw_workbook* book, const Formats& f, const ScoreTable& table,
                const ItemAnalysis& analysis, const WorkbookOptions& settings) {
  const WorkbookTexts& words = settings.texts;
  lxw_worksheet* ws = workbook_add_worksheet(book, words.itemSheet.c_str());
  worksheet_set_column(ws, 0, 0, kLabelWidth, nullptr);
  lxw_row_t row = 0;
  worksheet_write_string(ws, row, 0, words.exam.c_str(), f.header);
  worksheet_write_string(ws, row++, 1, table.exam.name.c_str(), nullptr);
  const std::vector<ExamFigure> figures = ExamFigures(analysis.exam);
  for (size_t i = 0; i < figures.size(); ++i) {
    const ExamFigure& figure = figures[i];
    const char* label = i < words.figureNames.size() ? words.figureNames[i].c_str() : figure.label;
    worksheet_write_string(ws, row, 0, label, f.header);
    WriteOptional(ws, row++, 1, figure.value, figure.decimals == 0 ? nullptr : f.figure);
  }
  ++row;
  const int options = MaxOptions(table);
  lxw_col_t col = 0;
  const lxw_row_t header = row;
  worksheet_write_string(ws, header, col++, words.question.c_str(), f.header);
  worksheet_write_string(ws, header, col++, words.key.c_str(), f.header);
  worksheet_write_string(ws, header, col++, words.right.c_str(), f.header);
  for (int k = 0; k < options; ++k) {
    worksheet_write_string(ws, header, col++, OptionLetter(k).c_str(), f.header);
  }
  worksheet_write_string(ws, header, col++, words.none.c_str(), f.header);
  worksheet_write_string(ws, header, col++, words.discrimination.c_str(), f.header);
  worksheet_write_string(ws, header, col++, words.pointBiserial.c_str(), f.header);
  worksheet_write_string(ws, header, col++, words.weak.c_str(), f.header);
  const bool shown = ItemFiguresShown(analysis.exam, settings.minimumSheets);
  worksheet_set_column(ws, 2, static_cast<lxw_col_t>(2 + options), kShareWidth, nullptr);
  for (size_t q = 0; q < analysis.questions.size(); ++q) {
    const QuestionStats& s = analysis.questions[q];
    row = header + 1 + static_cast<lxw_row_t>(q);
    col = 0;
    worksheet_write_string(ws, row, col++, QuestionLabel(q).c_str(), nullptr);
    worksheet_write_string(ws, row, col++,
                           MaskToLettersOrDash(table.key.questions[q].keyMask).c_str(), nullptr);
    WriteOptional(ws, row, col++, s.shareRight, f.share);
    for (int k = 0; k < options; ++k, ++col) {
      if (k < static_cast<int>(s.shareOption.size())) {
        worksheet_write_number(ws, row, col, s.shareOption[k], f.share);
      }
    }
    worksheet_write_number(ws, row, col++, s.shareNone, f.share);
    WriteOptional(ws, row, col++, shown ? s.discrimination : std::nullopt, f.figure);
    WriteOptional(ws, row, col++, shown ? s.pointBiserial : std::nullopt, f.figure);
    if (s.weak && shown) worksheet_write_string(ws, row, col, words.weak.c_str(), f.weak);
  }
  if (!shown) {
    const std::string note =
        !words.tooFew.empty()
            ? words.tooFew
            : "Only " + std::to_string(analysis.exam.count) +
                  " counted sheets: discrimination and point-biserial need " +
                  std::to_string(settings.minimumSheets) +
                  " or more to be reliable, so they are not shown and no question is marked "
                  "weak.";
    worksheet_write_string(ws, header + 2 + static_cast<lxw_row_t>(analysis.questions.size()), 0,
                           note.c_str(), f.weak);
  }
}

void WriteKey(lxw_workbook* book, const Formats& f, const ScoreTable& table,
              const WorkbookTexts& words) {
  lxw_worksheet* ws = workbook_add_worksheet(book, words.keySheet.c_str());
  const std::string* headers[] = {&words.question, &words.key,   &words.full,
                                  &words.partial,  &words.wrong, &words.options};
  for (lxw_col_t c = 0; c < std::size(headers); ++c) {
    worksheet_write_string(ws, 0, c, headers[c]->c_str(), f.header);
  }
  for (size_t q = 0; q < table.key.questions.size(); ++q) {
    const KeyQuestion& k = table.key.questions[q];
    const lxw_row_t row = static_cast<lxw_row_t>(q + 1);
    worksheet_write_string(ws, row, 0, QuestionLabel(q).c_str(), nullptr);
    worksheet_write_string(ws, row, 1, MaskToLettersOrDash(k.keyMask).c_str(), nullptr);
    worksheet_write_number(ws, row, 2, k.fullPoints, f.points);
    worksheet_write_number(ws, row, 3, k.partialPoints, f.points);
    worksheet_write_number(ws, row, 4, k.wrongPoints, f.points);
    worksheet_write_number(ws, row, 5, k.optionCount, nullptr);
  }
  const lxw_row_t after = static_cast<lxw_row_t>(table.key.questions.size() + 2);
  worksheet_write_string(ws, after, 0, words.recorded.c_str(), f.header);
  worksheet_write_string(ws, after, 1, table.key.created.c_str(), nullptr);
}

}  // namespace

bool WriteScoresXlsx(const ScoreTable& table, const ItemAnalysis& analysis,
                     const std::string& named, std::string* error, const WorkbookOptions& options) {
  std::string path;
  if (!OutputTarget(named, path, error)) return false;
  const std::string temporary = TemporaryNameFor(path);
  lxw_workbook* book = workbook_new(temporary.c_str());
  if (!book) {
    internal::SetError(error, path + ": cannot start the workbook (out of memory)");
    return false;
  }
  Formats f;
  f.header = workbook_add_format(book);
  format_set_bold(f.header);
  f.points = workbook_add_format(book);
  format_set_num_format(f.points, "0.0#");
  f.share = workbook_add_format(book);
  format_set_num_format(f.share, "0%");
  f.figure = workbook_add_format(book);
  format_set_num_format(f.figure, "0.00");
  f.weak = workbook_add_format(book);
  format_set_bold(f.weak);
  format_set_font_color(f.weak, LXW_COLOR_RED);

  WriteScores(book, f, table, options.texts);
  WriteItems(book, f, table, analysis, options);
  WriteKey(book, f, table, options.texts);
  const lxw_error result = workbook_close(book);
  if (result != LXW_NO_ERROR) {
    std::remove(temporary.c_str());
    internal::SetError(error, path + ": cannot write the workbook (" + lxw_strerror(result) +
                                  "); nothing was written");
    return false;
  }
  return Publish(temporary, path, error);
}

}  // namespace quorvel::results
