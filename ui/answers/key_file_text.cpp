#include "ui/answers/key_file_text.h"

#include <algorithm>
#include <cerrno>

#include "template/answer_letters.h"

namespace {

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

QString KeyFileText::FormsText(const quorvel::KeyFileError& e) {
  using quorvel::FormsProblem;
  const QChar letter = QChar::fromLatin1(e.letter);
  switch (e.forms) {
    case FormsProblem::kNone:
      break;
    case FormsProblem::kBadHeader:
      return tr("卷型的标题要写成“[form B]”，字母是 A 到 %1 中的一个").arg(letter);
    case FormsProblem::kFormATwice:
      return tr("卷型 A 出现了两次：第一个标题之前的行就是卷型 A");
    case FormsProblem::kFormANotFirst:
      return tr("卷型 A 要写在最前面，在其他卷型之前");
    case FormsProblem::kFormTwice:
      return tr("卷型 %1 出现了两次").arg(letter);
    case FormsProblem::kOrderUnderFormA:
      return tr(
          "其他卷型都按卷型 A 的顺序给出；map 或 options 行要写在另一个卷型的标题下面，"
          "如“[form B]”");
    case FormsProblem::kMapNotQuestion:
      return tr("map 里的“%1”不是题号（1、2……）").arg(Text(e.item));
    case FormsProblem::kOptionsLine:
      return tr("options 行要写成“options 题号 字母”，如“options 3 BADC”");
    case FormsProblem::kOptionsNotQuestion:
      return tr("“%1”不是题号（1、2……）").arg(Text(e.item));
    case FormsProblem::kOptionsLetters:
      return tr("选项“%1”不是 A 到 %2 每个字母各一次（按这个卷型印出卷型 A 的选项的顺序）")
          .arg(Text(e.item))
          .arg(letter);
    case FormsProblem::kOptionsTwice:
      return tr("第 %1 题的选项在第 %2 行已经给过了").arg(e.question).arg(e.otherLine);
    case FormsProblem::kFormAEmpty:
      return tr("卷型 A 没有答案行；其他卷型都是相对卷型 A 给出的");
    case FormsProblem::kLineCountOfForm:
      return tr("卷型 %1 有 %2 行答案，而卷型 A 有 %3 行；每个卷型的题数一样")
          .arg(letter)
          .arg(e.count)
          .arg(e.questions);
    case FormsProblem::kMapCount:
      return tr("卷型 %1 的 map 列了 %2 道题，而卷型 A 有 %3 道")
          .arg(letter)
          .arg(e.count)
          .arg(e.questions);
    case FormsProblem::kMapBeyond:
      return tr("卷型 %1 的 map 列了第 %2 题，而卷型 A 只有 %3 道题")
          .arg(letter)
          .arg(e.question)
          .arg(e.questions);
    case FormsProblem::kMapTwice:
      return tr("卷型 %1 的 map 把第 %2 题列了两次；卷型 A 的每道题只列一次")
          .arg(letter)
          .arg(e.question);
    case FormsProblem::kOptionsBeyond:
      return tr("第 %1 题不是卷型 %2 的 %3 道题之一").arg(e.question).arg(letter).arg(e.questions);
  }
  return Text(e.text);
}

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
    case KeyFileProblem::kForms:
      problem = tr("卷型写法有误：%1").arg(FormsText(e));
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
