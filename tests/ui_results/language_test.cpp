// The results window in each language the program speaks: the records' statuses and counts,
// the analysis tab's note on too few sheets, a roster file's errors and a failing book's messages,
// and the files its exports write (the report, the slips, the key and the workbook) read back as
// the teacher gets them.
#include <sys/resource.h>
#include <sys/stat.h>

#include <SQLiteCpp/Database.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <array>
#include <csignal>
#include <map>

#include "tests/i18n/fit_check.h"
#include "tests/results/pdf_text.h"
#include "tests/results/zip_listing.h"
#include "tests/ui_results/test_support.h"
#include "ui/i18n/language.h"
#include "ui/results/analysis_tab.h"
#include "ui/results/records_tab.h"
#include "ui/results/results_window.h"
#include "ui/results/roster_tab.h"

using namespace quorvel;
using namespace quorvel::ui;
using namespace quorvel::ui::testing;

namespace {

// What the window and its files say in one language, for the book of ThreeRecords.
struct Words {
  Language language;
  const char* name;
  QString counted, replaced, count, exported, tooFew;
  QString rosterHead, noNumber, givenBefore;
  std::vector<std::string> report, slips, key;
  std::string itemSheet;
};

enum BookFailureCase { kBusyBook, kFullDisk, kDamagedRecord };

const Words kChinese{
    Language::kChinese,
    "Chinese",
    "计分",
    "不计",
    "3 条记录，2 份计分",
    "已导出到 %1",
    "只有 2 份",
    "名单 bad.csv 有错，没有导入：",
    "第 3 行：学号（id）是空的",
    "第 4 行：学号 1001 在第 2 行已经出现过",
    {"成绩报告：期中测验", "题目分析", "学号 姓名 班级 分数", "只有 2 份计分的答卷"},
    {"成绩条", "学号 1001", "作答"},
    {"答案：期中测验", "全对"},
    "题目分析"};
const Words kEnglish{
    Language::kEnglish,
    "English",
    "counts",
    "replaced",
    "3 records, 2 counted",
    "Exported to %1",
    "Only 2 ",
    "The roster bad.csv has errors and was not imported:",
    "Line 3: the student number (id) is empty",
    "Line 4: the student number 1001 was given before, on line 2",
    {"Results: 期中测验", "Item analysis", "Number Name Class Score", "Only 2 counted sheets"},
    {"Result slip", "Number 1001", "Answer"},
    {"Answer key: 期中测验", "Full"},
    "Item analysis"};

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

std::string AllPages(const QString& path) {
  std::string all;
  for (const std::string& page : results::testing::PdfPages(path.toStdString())) all += page + " ";
  return all;
}

}  // namespace

class LanguageTest : public MessageCatchingTest {
  Q_OBJECT

  // One row per language: "which" 0 for Chinese, 1 for English.
  static void LanguageRows() {
    QTest::addColumn<int>("which");
    QTest::newRow("Chinese") << 0;
    QTest::newRow("English") << 1;
  }

  // The words of the row's language ("which"), made the window's language.
  static const Words& UseRowsLanguage() {
    QFETCH(int, which);
    const Words& words = which == 0 ? kChinese : kEnglish;
    if (!UseLanguage(words.language)) qFatal("the English translation is missing");
    return words;
  }

  // Puts the window's language back to Chinese, what the other suites start with.
  struct Restorer {
    ~Restorer() { UseLanguage(Language::kChinese); }
  };

 private slots:
  void statusesAndNotesFollowTheLanguage_data() { LanguageRows(); }
  void statusesAndNotesFollowTheLanguage() {
    QFETCH(int, which);
    const Words& words = which == 0 ? kChinese : kEnglish;
    Restorer restore;
    QVERIFY(UseLanguage(words.language));
    TestBook b;
    b.Add("1001", {"A", "-", "-", "-"});
    b.Add("1001", {"A", "B", "-", "-"});  // graded again: this one counts
    b.Add("1002", {"A", "B", "C", "-"});
    ResultsWindow w(b.book());
    w.resize(1100, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QTableWidget* table = w.records()->table();
    QCOMPARE(table->rowCount(), 3);
    // Newest first: 1002 and the second 1001 count, the first 1001 was replaced.
    QCOMPARE(table->item(0, kStatusColumn)->text(), words.counted);
    QCOMPARE(table->item(1, kStatusColumn)->text(), words.counted);
    QCOMPARE(table->item(2, kStatusColumn)->text(), words.replaced);
    QCOMPARE(w.records()->countLabel()->text(), words.count);
    QVERIFY2(w.analysis()->weak()->text().startsWith(words.tooFew),
             qPrintable(w.analysis()->weak()->text()));
    if (words.language == Language::kEnglish) {
      // Only the exams' names and the book's own letters stay Chinese in the English window.
      QStringList left;
      for (const QString& line : quorvel::testing::ChineseTexts(w)) {
        if (!line.contains(QStringLiteral("期中测验")) &&
            !line.contains(QStringLiteral("上学期测验")))
          left << line;
      }
      QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
    }
    // Every tab's texts fit their controls, each measured while its tab is shown.
    for (int t = 0; t < w.tabs()->count(); ++t) {
      w.tabs()->setCurrentIndex(t);
      QCoreApplication::processEvents();
      const QStringList cut = quorvel::testing::CutTexts(*w.tabs()->currentWidget());
      QVERIFY2(cut.isEmpty(), qPrintable(w.tabs()->tabText(t) + ": " + cut.join('\n')));
    }
  }

  // A roster file with errors is refused in a message box that speaks one language throughout,
  // whatever the problem; the first lines are checked word for word.
  void rosterErrorsSpeakTheWindowsLanguage_data() { LanguageRows(); }
  void rosterErrorsSpeakTheWindowsLanguage() {
    QFETCH(int, which);
    const Words& words = which == 0 ? kChinese : kEnglish;
    Restorer restore;
    QVERIFY(UseLanguage(words.language));
    TestBook b;
    ScriptedHooks hooks;
    hooks.file = b.Path("bad.csv");
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    struct File {
      QByteArray text;
      int problems;
    };
    // Every problem a roster line can have: the first file holds those of single lines, the
    // others those that stop the reading.
    const File files[] = {
        {"id,name\n1001,张三\n,无号\n1001,重复\n10?3,问号\n1004,\n1005,甲,乙\n1006,\"未完\n"
         "1007,\"甲\"乙\n1008,甲\"乙\n",
         8},
        {"1001,张三\n", 1},
        {"", 1},
        {"id,name\n1,\xD5\xC5\n", 1},
    };
    for (const File& f : files) {
      messages_.clear();
      Write(hooks.file, f.text);
      QTest::mouseClick(w.roster()->importButton(), Qt::LeftButton);
      QCOMPARE(messages_.size(), 1);
      const QStringList lines = messages_[0].split('\n');
      QCOMPARE(lines.size(), 1 + f.problems);
      QCOMPARE(lines[0], words.rosterHead);
      for (const QString& line : lines) {
        if (words.language == Language::kChinese) {
          // Only the file's name and the names of its columns and format stay Latin.
          const QStringList allowed{"id", "name", "class", "UTF", "CSV", "GBK", "bad", "csv"};
          QVERIFY2(quorvel::testing::LatinWords(line, allowed).isEmpty(), qPrintable(line));
        } else {
          QVERIFY2(!quorvel::testing::HasChinese(line), qPrintable(line));
        }
      }
      if (f.problems == 8) {
        QCOMPARE(lines[1], words.noNumber);
        QCOMPARE(lines[2], words.givenBefore);
      }
    }
  }

  // A roster file that cannot be opened says why in the window's language (Qt's own reason is
  // English in both).
  void unopenedRosterFileSaysWhyInTheWindowsLanguage_data() { LanguageRows(); }
  void unopenedRosterFileSaysWhyInTheWindowsLanguage() {
    Restorer restore;
    const int which = UseRowsLanguage().language == Language::kChinese ? 0 : 1;
    TestBook b;
    QVERIFY(QDir().mkpath(b.Path("folder.csv")));
    ScriptedHooks hooks;
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    const std::pair<const char*, std::array<const char*, 2>> cases[] = {
        {"missing.csv", {"打不开 %1：文件不存在", "Cannot open %1: the file does not exist"}},
        {"folder.csv", {"打不开 %1：这是一个文件夹", "Cannot open %1: this is a folder"}},
    };
    for (const auto& [file, told] : cases) {
      messages_.clear();
      hooks.file = b.Path(QString::fromUtf8(file));
      QTest::mouseClick(w.roster()->importButton(), Qt::LeftButton);
      QCOMPARE(messages_, QStringList{QString::fromUtf8(told[which]).arg(hooks.file)});
    }
  }

  // An export that cannot be written says why in the window's language, whatever stands in
  // the way; the path itself is the only text of another script.
  void failedExportSaysWhyInTheWindowsLanguage_data() { LanguageRows(); }
  void failedExportSaysWhyInTheWindowsLanguage() {
    QFETCH(int, which);
    const Words& words = which == 0 ? kChinese : kEnglish;
    Restorer restore;
    QVERIFY(UseLanguage(words.language));
    TestBook b;
    b.Add("1001", {"A", "B", "C", "D"});
    QVERIFY(QDir().mkpath(b.Path("folder.csv")));
    QVERIFY(::mkfifo(b.Path("pipe.csv").toLocal8Bit().constData(), 0644) == 0);
    QVERIFY(QFile::link(b.Path("nowhere.csv"), b.Path("dangling.csv")));
    ScriptedHooks hooks;
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    struct Case {
      const char* file;
      const char* chinese;  // what follows the head, %1 the path
      const char* english;
    };
    const Case cases[] = {
        {"no folder/scores.csv", "文件夹 %1 不存在", "the folder %1 does not exist"},
        {"folder.csv", "%1 是一个文件夹；请给一个文件名", "%1 is a folder; name a file"},
        {"pipe.csv", "%1 不是普通文件（是设备、管道或套接字），没有动它；请给一个文件名",
         "%1 is not a regular file (a device, a pipe or a socket) and was left as it is; name a "
         "file"},
        {"dangling.csv", "%1 是指向一个不存在的文件的链接；请给一个文件名",
         "%1 is a link to a file that does not exist; name a file"},
    };
    for (const Case& c : cases) {
      messages_.clear();
      hooks.file = b.Path(QString::fromUtf8(c.file));
      QTest::mouseClick(w.analysis()->exportButton(AnalysisTab::Export::kCsv), Qt::LeftButton);
      QCOMPARE(messages_.size(), 1);
      const QString shown = hooks.file.startsWith(b.Path("no folder"))
                                ? QFileInfo(hooks.file).absolutePath()
                                : hooks.file;
      const QString why =
          QString::fromUtf8(words.language == Language::kChinese ? c.chinese : c.english);
      QCOMPARE(messages_[0],
               (words.language == Language::kChinese ? QStringLiteral("没有导出：")
                                                     : QStringLiteral("Not exported: ")) +
                   why.arg(shown));
    }
  }

  // A book that fails under the window (another program holds it, its disk is full, its records
  // are damaged) is told in the window's language throughout: the book's path is the only text of
  // another script in it.
  void bookFailuresSpeakTheWindowsLanguage_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("failure");
    for (const auto& [name, failure] : {std::pair{"busy", kBusyBook},
                                        {"full disk", kFullDisk},
                                        {"damaged record", kDamagedRecord}}) {
      QTest::newRow((std::string(name) + ", Chinese").c_str()) << 0 << int(failure);
      QTest::newRow((std::string(name) + ", English").c_str()) << 1 << int(failure);
    }
  }
  void bookFailuresSpeakTheWindowsLanguage() {
    QFETCH(int, failure);
    Restorer restore;
    const Words& words = UseRowsLanguage();
    TestBook b;
    b.Add("1001", {"A", "B", "C", "D"});
    const std::string path = b.book().path();
    ScriptedHooks hooks;
    hooks.typed = QStringLiteral("期末测验");
    SQLite::Database other(path, SQLite::OPEN_READWRITE);
    std::unique_ptr<ResultsWindow> w;
    struct Expected {
      QString chinese, english;
    };
    Expected expected;
    switch (failure) {
      case kBusyBook: {
        w = std::make_unique<ResultsWindow>(b.book());
        w->SetHooks(hooks.Hooks());
        other.exec("BEGIN EXCLUSIVE");  // beyond the window's wait
        QTest::mouseClick(w->renameButton(), Qt::LeftButton);
        other.exec("ROLLBACK");
        expected = {
            "没有改名：%1：把考试改名为“期末测验”时另一个程序占用成绩册超过了 5 秒，"
            "什么也没有存下。请等它用完再试一次。",
            "Not renamed: %1: another program kept the book busy for more than 5 s while "
            "renaming the exam to '期末测验'; nothing of it was saved. Try again when it "
            "has finished."};
        break;
      }
      case kFullDisk: {
        w = std::make_unique<ResultsWindow>(b.book());
        w->SetHooks(hooks.Hooks());
        // The log emptied, then no file may grow: the rename's first page cannot be written.
        other.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &old) == 0);
        const rlimit full{1, old.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &full) == 0);
        QTest::mouseClick(w->renameButton(), Qt::LeftButton);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
        expected = {
            "没有改名：%1：把考试改名为“期末测验”时磁盘没有空间了（或者超过了文件大小的上限），"
            "什么也没有存下。请腾出一些空间，再做一次。",
            "Not renamed: %1: no room left on the disk (or over the file size limit) while "
            "renaming the exam to '期末测验'; nothing of it was saved. Free some space, "
            "then do it again."};
        break;
      }
      case kDamagedRecord:
        // A review the program never writes, as a hand edit of the file would leave.
        other.exec("UPDATE sheet SET review = 9");
        w = std::make_unique<ResultsWindow>(b.book());
        expected = {
            "读不出成绩册：%1：读取卷子的记录时发现成绩册已经损坏。文件原样保留着：请留一份"
            "副本，把成绩记到新的成绩册里。",
            "Cannot read the results book: %1: the results book was found damaged while "
            "reading the sheets. It was left exactly as it is: keep a copy, and grade into "
            "a new book."};
        break;
    }
    QVERIFY(!messages_.isEmpty());
    const QString shown = QString::fromStdString(path);
    QCOMPARE(
        messages_[0],
        (words.language == Language::kChinese ? expected.chinese : expected.english).arg(shown));
    for (const QString& message : messages_) {
      QString rest = message;
      rest.remove(shown).remove(QStringLiteral("期末测验"));
      if (words.language == Language::kChinese) {
        QVERIFY2(quorvel::testing::LatinWords(rest).isEmpty(), qPrintable(message));
      } else {
        QVERIFY2(!quorvel::testing::HasChinese(rest), qPrintable(message));
      }
    }
    // Nothing of the failed rename was saved.
    results::Exam exam;
    std::string error;
    QCOMPARE(results::FindExam(b.book(), "期中测验", exam, &error), results::Found::kYes);
  }

  // The report, the slips, the key and the workbook written from the window are in its language.
  void exportsAreInTheWindowsLanguage_data() { LanguageRows(); }
  void exportsAreInTheWindowsLanguage() {
    QFETCH(int, which);
    const Words& words = which == 0 ? kChinese : kEnglish;
    const Words& other = which == 0 ? kEnglish : kChinese;
    Restorer restore;
    QVERIFY(UseLanguage(words.language));
    TestBook b;
    b.Add("1001", {"A", "B", "C", "D"});
    b.Add("1002", {"A", "-", "C", "-"});
    ScriptedHooks hooks;
    ResultsWindow w(b.book());
    w.SetHooks(hooks.Hooks());
    AnalysisTab* tab = w.analysis();
    struct Export {
      AnalysisTab::Export what;
      const char* file;
      const std::vector<std::string>* has;
      const std::vector<std::string>* hasNot;
    };
    const Export exports[] = {
        {AnalysisTab::Export::kPdf, "report.pdf", &words.report, &other.report},
        {AnalysisTab::Export::kSlips, "slips.pdf", &words.slips, &other.slips},
        {AnalysisTab::Export::kKey, "key.pdf", &words.key, &other.key},
    };
    for (const Export& e : exports) {
      hooks.file = b.Path(QString::fromUtf8(e.file));
      QTest::mouseClick(tab->exportButton(e.what), Qt::LeftButton);
      QCOMPARE(tab->status()->text(), words.exported.arg(hooks.file));
      const std::string text = AllPages(hooks.file);
      for (const std::string& part : *e.has) {
        QVERIFY2(text.find(part) != std::string::npos,
                 qPrintable(QString::fromStdString(part + " in: " + text)));
      }
      for (const std::string& part : *e.hasNot) {
        if (part.find("期中测验") != std::string::npos) continue;  // the exam's name is in both
        QVERIFY2(text.find(part) == std::string::npos,
                 qPrintable(QString::fromStdString(part + " in: " + text)));
      }
    }
    hooks.file = b.Path(QStringLiteral("scores.xlsx"));
    QTest::mouseClick(tab->exportButton(AnalysisTab::Export::kXlsx), Qt::LeftButton);
    std::map<std::string, std::string> zip;
    QFile xlsx(hooks.file);
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    QVERIFY(results::testing::ReadZip(xlsx.readAll().toStdString(), zip));
    QVERIFY2(zip["xl/workbook.xml"].find("name=\"" + words.itemSheet + "\"") != std::string::npos,
             zip["xl/workbook.xml"].c_str());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
  }
};

int RunLanguageTest(int argc, char** argv) {
  LanguageTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "language_test.moc"
