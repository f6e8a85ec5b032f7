#include "results/report/page_text.h"

#include <cstring>

namespace quorvel::results::report {

QString PageText::FigureName(const char* label) {
  if (std::strcmp(label, "Sheets") == 0) return tr("份数");
  if (std::strcmp(label, "Mean") == 0) return tr("平均分");
  if (std::strcmp(label, "Median") == 0) return tr("中位数");
  if (std::strcmp(label, "Standard deviation") == 0) return tr("标准差");
  if (std::strcmp(label, "Highest") == 0) return tr("最高分");
  if (std::strcmp(label, "Lowest") == 0) return tr("最低分");
  return QString::fromLatin1(label);  // KR-20 keeps its name
}

QString PageText::TooFewSheets(int64_t count, int minimum) {
  return tr("只有 %1 份计分的答卷：区分度和点二列要有 %2 "
            "份以上才可靠，所以不列出，也不标出需检查的题。")
      .arg(count)
      .arg(minimum);
}

WorkbookOptions TranslatedWorkbook(const ItemAnalysis& analysis, int minimumSheets) {
  const auto text = [](const QString& s) { return s.toStdString(); };
  WorkbookOptions options;
  options.minimumSheets = minimumSheets;
  WorkbookTexts& w = options.texts;
  w.scoresSheet = text(PageText::tr("成绩"));
  w.itemSheet = text(PageText::tr("题目分析"));
  w.keySheet = text(PageText::tr("答案"));
  w.number = text(PageText::tr("学号"));
  w.name = text(PageText::tr("姓名"));
  w.form = text(PageText::tr("卷型"));
  w.score = text(PageText::tr("分数"));
  w.exam = text(PageText::tr("考试"));
  for (const ExamFigure& figure : ExamFigures(analysis.exam)) {
    w.figureNames.push_back(text(PageText::FigureName(figure.label)));
  }
  w.question = text(PageText::tr("题"));
  w.key = text(PageText::tr("答案"));
  w.right = text(PageText::tr("答对"));
  w.none = text(PageText::tr("未答"));
  w.discrimination = text(PageText::tr("区分度"));
  w.pointBiserial = text(PageText::tr("点二列"));
  w.weak = text(PageText::tr("需检查"));
  w.full = text(PageText::tr("全对"));
  w.partial = text(PageText::tr("部分"));
  w.wrong = text(PageText::tr("错误"));
  w.options = text(PageText::tr("选项数"));
  w.recorded = text(PageText::tr("答案记录于"));
  w.tooFew = text(PageText::TooFewSheets(analysis.exam.count, minimumSheets));
  return options;
}

}  // namespace quorvel::results::report
