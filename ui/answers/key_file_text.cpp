#include "ui/answers/key_file_text.h"

#include <algorithm>
#include <cerrno>

#include "template/answer_letters.h"

namespace {

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

QString KeyFileText::Describe(const QString& fileName, const quorvel::KeyFileError& e) {
  using quorvel::KeyFileProblem;
  const QString columns[] = {tr("全对分"), tr("部分分"), tr("错误分")};
  const QString column = columns[std::clamp(e.column, 0, 2)];
  QString problem;
  switch (e.problem) {
    case KeyFileProblem::kNone:
      break;
    case KeyFileProblem::kCannotOpen:
      problem = e.systemCode == ENOENT   ? tr("打不开答案文件：文件不存在")
                : e.systemCode == EACCES ? tr("打不开答案文件：没有读取它的权限")
                                         : tr("打不开答案文件");
      break;
    case KeyFileProblem::kCannotRead:
      problem = tr("读不出答案文件");
      break;
    case KeyFileProblem::kNotLetters:
      problem = tr("“%1”不是答案：请用字母 A 到 %2，或用 %3 表示没有答案")
                    .arg(Text(e.text))
                    .arg(QChar::fromLatin1(quorvel::OptionLetter(quorvel::kKeyOptionCount - 1)))
                    .arg(QString::fromLatin1(quorvel::kNoLetters));
      break;
    case KeyFileProblem::kLetterTwice:
      problem = tr("“%1”里的字母 %2 出现了两次").arg(Text(e.text)).arg(QChar::fromLatin1(e.letter));
      break;
    case KeyFileProblem::kPointsNotNumber:
      problem = tr("%1“%2”不是数字，请写成 2、1.5 或 0.0 这样").arg(column, Text(e.text));
      break;
    case KeyFileProblem::kPointsNegative:
      problem = tr("%1“%2”是负数；请用 0 或更大的数").arg(column, Text(e.text));
      break;
    case KeyFileProblem::kFieldCount:
      problem = tr("应有答案字母和三个分数（全对、部分、错误），如“AC 2.0 1.0 0.0”，却有 %1 项")
                    .arg(e.count);
      break;
    case KeyFileProblem::kForms:  // said in English by the reader of the forms
      problem = tr("卷型写法有误：%1").arg(Text(e.text));
      break;
    case KeyFileProblem::kLineCount:
      problem = tr("答案文件有 %1 行答案，而模板有 %2 道题；请按模板的顺序每题写一行")
                    .arg(e.count)
                    .arg(e.questions);
      break;
  }
  return e.line > 0 ? tr("%1 第 %2 行：%3").arg(fileName).arg(e.line).arg(problem)
                    : tr("%1：%2").arg(fileName, problem);
}
