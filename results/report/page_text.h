// The texts of the printed pages (report, slips, key) and the names of the exam's figures, in
// the language the application translates to: the Chinese written here, or English when the
// program installed its English translation (ui/i18n). The window and quorvel-results choose the
// language before they draw.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdint>

#include "results/item_analysis.h"
#include "results/xlsx_export.h"

namespace quorvel::results::report {

class PageText {
  Q_DECLARE_TR_FUNCTIONS(PageText)

 public:
  // The name of an exam figure (ExamFigures' labels) as the teacher reads it.
  static QString FigureName(const char* label);
  // Why D, r and weak marks are left out: only `count` counted sheets of the `minimum` needed.
  static QString TooFewSheets(int64_t count, int minimum);
};

// The workbook's words in the application's language, and the sheets D and r need.
WorkbookOptions TranslatedWorkbook(const ItemAnalysis& analysis, int minimumSheets);

}  // namespace quorvel::results::report
