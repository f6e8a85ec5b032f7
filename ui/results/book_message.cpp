#include "ui/results/book_message.h"

#include <cerrno>

#include "results/schema.h"
#include "template/answer_key_forms.h"

namespace quorvel::ui {

namespace {

QString Text(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

QString BookMessage::Describe(const results::BookFailure& f) {
  using results::BookProblem;
  using results::BookTask;
  const QString path = Text(f.path);
  QString doing;
  switch (f.work.task) {
    case BookTask::kOpening:
      doing = tr("打开成绩册");
      break;
    case BookTask::kChecking:
      doing = tr("检查成绩册");
      break;
    case BookTask::kCopying:
      doing = tr("把成绩册复制到 %1").arg(Text(f.work.subject));
      break;
    case BookTask::kSavingSheet:
      doing = tr("保存卷子");
      break;
    case BookTask::kKeepingForLook:
      doing = tr("保存待确认的卷子");
      break;
    case BookTask::kRemovingSheet:
      doing = tr("删除第 %1 号记录").arg(f.work.id);
      break;
    case BookTask::kReadingSheets:
      doing = tr("读取卷子的记录");
      break;
    case BookTask::kReadingSheet:
      doing = tr("读取第 %1 号记录").arg(f.work.id);
      break;
    case BookTask::kSavingCorrection:
      doing = tr("保存改正");
      break;
    case BookTask::kRegrading:
      doing = tr("重新评分");
      break;
    case BookTask::kReadingExamKeys:
      doing = tr("读取考试的答案");
      break;
    case BookTask::kImportingRoster:
      doing = tr("导入名单");
      break;
    case BookTask::kReadingRoster:
      doing = tr("读取名单");
      break;
    case BookTask::kReadingWaiting:
      doing = tr("读取待确认的卷子");
      break;
    case BookTask::kChangingWaiting:
      doing = tr("修改待确认的卷子");
      break;
    case BookTask::kDroppingWaiting:
      doing = tr("删除待确认的卷子");
      break;
    case BookTask::kLookingUpRecord:
      doing = tr("查找学生的记录");
      break;
    case BookTask::kOpeningExam:
      doing = tr("打开考试“%1”").arg(Text(f.work.subject));
      break;
    case BookTask::kRenamingExam:
      doing = tr("把考试改名为“%1”").arg(Text(f.work.subject));
      break;
    case BookTask::kLookingUpExam:
      doing = tr("查找考试“%1”").arg(Text(f.work.subject));
      break;
    case BookTask::kListingExams:
      doing = tr("列出考试");
      break;
    case BookTask::kSavingKey:
      doing = tr("保存答案");
      break;
    case BookTask::kReadingKey:
    case BookTask::kReadingKeys:
      doing = tr("读取答案");
      break;
  }
  // The system's reason, in the window's language for the usual ones.
  auto reason = [](int e) -> QString {
    switch (e) {
      case 0:
        return tr("原因不明");
      case ENOENT:
        return tr("文件或文件夹不存在");
      case EACCES:
      case EPERM:
        return tr("没有权限");
      case EROFS:
        return tr("磁盘是只读的");
      case ENOSPC:
        return tr("磁盘没有空间了");
      case EIO:
        return tr("磁盘读写出错");
      case ENOTDIR:
        return tr("路径里有一项不是文件夹");
      default:
        return tr("系统错误 %1").arg(e);
    }
  };
  switch (f.problem) {
    case BookProblem::kNone:
    case BookProblem::kOther:
      break;
    case BookProblem::kNoRoom:
      return tr("%1：%2时磁盘没有空间了（或者超过了文件大小的上限），什么也没有存下。"
                "请腾出一些空间，再做一次。")
          .arg(path, doing);
    case BookProblem::kReadOnly:
      return tr("%1：%2时成绩册不能写入（文件的权限，或者只读的磁盘），什么也没有存下。"
                "请让文件和它的文件夹可以写入，或者换一个成绩册。")
          .arg(path, doing);
    case BookProblem::kBusy:
      return tr("%1：%2时另一个程序占用成绩册超过了 %3 秒，什么也没有存下。请等它用完再试一次。")
          .arg(path, doing)
          .arg(results::kBusyTimeoutMs / 1000);
    case BookProblem::kDamaged:
      return tr("%1：%2时发现成绩册已经损坏。文件原样保留着：请留一份副本，"
                "把成绩记到新的成绩册里。")
          .arg(path, doing);
    case BookProblem::kNotABook:
      return tr("%1：这个文件不是成绩册（%2时发现）。文件原样保留着：请换一个成绩册。")
          .arg(path, doing);
    case BookProblem::kCannotOpen:
      return tr("%1：%2时打不开成绩册（%3）。请检查它的名字，以及它的文件夹是否存在、能否读取。")
          .arg(path, doing, reason(f.systemErrno));
    case BookProblem::kDiskFailed:
      return tr("%1：%2时磁盘出错（%3），什么也没有存下。").arg(path, doing, reason(f.systemErrno));
    case BookProblem::kNoMemory:
      return tr("%1：%2时内存不够，什么也没有存下。").arg(path, doing);
    case BookProblem::kNewerBook:
      return tr("%1：这个成绩册是更新版本的程序写的（成绩册版本 %2），这个版本只能读到版本 %3 "
                "的成绩册。请用写它的版本或者更新的版本打开它。成绩册原样保留着。")
          .arg(path)
          .arg(f.version)
          .arg(results::kBookVersion);
    case BookProblem::kNeedsUpgrade:
      return tr("%1：这个成绩册是早先的版本写的，要先升级，而升级需要写入它。"
                "请让它可以写入一次，或者用一份可以写入的副本。")
          .arg(path);
    case BookProblem::kNoBookNamed:
      return tr("没有指定成绩册（也没有主文件夹来放默认的成绩册）");
    case BookProblem::kNoBookHere:
      return tr("%1：这里没有成绩册；第一张卷子评分时才会建立它（请检查成绩册的名字）").arg(path);
    case BookProblem::kIsFolder:
      return tr("%1：这是一个文件夹；请指定成绩册的文件").arg(path);
    case BookProblem::kNoFolder:
      return tr("%1：没有文件夹 %2；请检查成绩册的名字（新的成绩册只会建在已有的文件夹里）")
          .arg(path, Text(f.subject));
    case BookProblem::kNoSuchSheet:
      return tr("%1：没有第 %2 号记录（可能已在别处删除）").arg(path).arg(f.sheet);
    case BookProblem::kSheetReplaced:
      return tr("%1：第 %2 号记录已被第 %3 号记录取代，请先删除那一条。什么也没有删除。")
          .arg(path)
          .arg(f.sheet)
          .arg(f.other);
    case BookProblem::kWaitingSheetGone:
      return tr("%1：待确认的第 %2 号卷子已经不在了（已在别处记下或删除）").arg(path).arg(f.sheet);
    case BookProblem::kNoKeyToRegrade:
      return tr("%1：这次考试还没有答案，不能重新评分").arg(path);
    case BookProblem::kRegradeMismatch:
      return tr("%1：第 %2 号记录有 %3 道题，而新的答案有 %4 道；什么也没有重新评分")
          .arg(path)
          .arg(f.sheet)
          .arg(f.other)
          .arg(f.count);
    case BookProblem::kOtherTemplate:
      return tr("%1：考试“%2”是用另一份内容的模板 %3 评分的；请给这些卷子另起一个考试名，"
                "或者用那份模板评分")
          .arg(path, Text(f.subject), Text(f.detail));
    case BookProblem::kNoExamKey:
      return f.form == 0 ? tr("%1：这次考试还没有答案").arg(path)
                         : tr("%1：这次考试还没有卷型 %2 的答案")
                               .arg(path)
                               .arg(QChar::fromLatin1(KeyFormLetter(f.form)));
    case BookProblem::kCannotMakeFolder:
      return tr("%1：不能建立放成绩册的文件夹（%2）").arg(Text(f.subject), reason(f.systemErrno));
  }
  // What the database itself said, which has no wording here.
  return tr("%1：%2时出错：%3").arg(path, doing, Text(f.detail));
}

QString BookMessage::Of(const results::Book& book, const std::string& error) {
  return Of(book.failure(), error);
}

QString BookMessage::Of(const results::BookFailure& failure, const std::string& error) {
  const results::BookFailure* behind = results::FailureBehind(failure, error);
  return behind ? Describe(*behind) : Text(error);
}

}  // namespace quorvel::ui
